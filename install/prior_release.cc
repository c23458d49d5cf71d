/*
 * Compares the product records under the root with the release that install.cfg describes, and
 * rewrites those records for the new installation. The check walks the current record file, asks
 * about a matching product and can go on to delete the files named in the file list. The write
 * reads the records afresh, from the older layout's file as well, so the two passes share nothing
 * but the session's configuration and root. Both end the run through terminate, and the code after
 * those calls counts on it not returning.
 */
#include "install/prior_release.h"

#include <cerrno>
#include <ctime>

#include "install/config_file.h"
#include "install/messages.h"
#include "install/path_names.h"
#include "install/product_record.h"
#include "install/termination.h"
#include "install/text_lines.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"
#include "runtime/local_time.h"

namespace install {
namespace {

// No separator is put between the two parts, so the path has to bring its own, as "/etc" does.
std::string under_root(const Session& session, std::string_view path) {
  return session.state.root + std::string(path);
}

// The records of a file; a line that is no record is passed over so that
// the records after it are kept.
std::vector<ProductRecord> records_in(std::string_view path, bool& found) {
  auto records = read_product_records(path, kInstallMissingFourthField, UnreadableLine::kSkip);
  // Keeps a file that gave no result apart from one that was read but holds no records; both come
  // back as an empty list.
  found = records.has_value();
  return records ? std::move(*records) : std::vector<ProductRecord>{};
}

void ask_about_release(Session& session, const ProductRecord& installed) {
  const Config& config = session.config;
  // A negative order means the installed release is the older one. State stays 0 when the
  // installed release is newer than this one, which is the case the initial warning text is for.
  int order = compare_releases(installed.major, installed.minor, config.value(Key::major),
                               config.value(Key::minor));
  int state = 0;
  const char* text = "WARNING: You are installing an older release!";
  if (order < 0) {
    state = 1;
    text = "You are installing a newer release.";
  } else if (order == 0) {
    state = 2;
    text = "You are re-installing the same release.";
  }
  std::string question = format(
      "There is already a copy of this product under this directory.\n"
      "It is release %s.%s.  This is release %s.%s.\n%s\n%s",
      installed.major.c_str(), installed.minor.c_str(), config.value(Key::major).c_str(),
      config.value(Key::minor).c_str(), text, std::string(kIsThisCorrect).c_str());
  // Any answer but 1 stops the run before a file is touched. The newer and the same release pass 1
  // to the question, the older one passes 0.
  if (session.ui.yesno(question, state > 0 ? 1 : 0) != 1) terminate(session, 1);
  // Without a file list nothing tells which files belong to the other release, so there is no
  // deletion to offer.
  if (!config.is_set(Key::filelist)) return;
  if (session.ui.yesno("Would you like to delete the files\nfrom the other release?", 0) == 1)
    delete_prior_files(session);
  else
    session.ui.alert(
        "Ok, I won't delete them.  But this means that\nyou may have some of your old files left "
        "around\nif they don't have corresponding new files.",
        0);
}

}  // namespace

std::string install_date(std::int64_t seconds_since_epoch) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  rt::CalendarTime t = rt::TimeZone::from_environment().local_time(seconds_since_epoch);
  // Months count from 1, so adding 11 modulo 12 gives the table index: 1 becomes 0 (Jan) and 12
  // becomes 11 (Dec). The day is padded with a space to two places.
  return format("%s %s %2d %02d:%02d:%02d %d", kDays[t.weekday % 7], kMonths[(t.month + 11) % 12],
                t.day, t.hour, t.minute, t.second, t.year);
}

void check_prior_release(Session& session) {
  const Config& config = session.config;
  bool found = false;
  bool depend_found = false;
  for (const ProductRecord& record : records_in(under_root(session, kRecordFilePath), found)) {
    if (record.product == config.value(Key::product)) ask_about_release(session, record);
    if (config.is_set(Key::depend) && record.product == config.value(Key::depend))
      depend_found = true;
  }
  // Judged only after the loop, since the record of the needed product may stand anywhere in the
  // file.
  if (config.is_set(Key::depend) && !depend_found) {
    session.ui.alert("This product depends on the installation of the product\n\n" +
                         config.value(Key::depend) + "\n\n",
                     0);
    terminate(session, 1);
  }
}

void delete_prior_files(Session& session) {
  Ui& ui = session.ui;
  // Refusing here ends the whole installation, whereas giving up on an unreadable list further
  // down only skips the deletion and lets the installation go on.
  if (ui.yesno("WARNING\nLast chance before deleting prior files.\nOK to proceed?", 1) != 1)
    terminate(session, 1);
  const std::string& list = session.config.value(Key::filelist);
  // The line views below point into this text, so it has to outlive the loop that deletes the
  // files.
  std::optional<std::string> text;
  while (!(text = read_whole_file(list))) {
    // The message takes errno from the failed read, so no other call may come between the two.
    if (ui.yesno(unable_to_open(list, errno, kDoYouWantToRetry), 1) != 1) {
      ui.alert("File \"" + list + "\":\nPrior release files not deleted!", 0);
      return;
    }
  }
  for (std::string_view rest = *text; !rest.empty();) {
    std::string_view line = take_line(rest);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // Only what follows the first run of tabs is the path: a line of "x", two tabs and "bin/pg"
    // gives "bin/pg". A line without a tab is taken whole.
    if (std::size_t tab = line.find('\t'); tab != std::string_view::npos) {
      line.remove_prefix(tab);
      while (!line.empty() && line.front() == '\t') line.remove_prefix(1);
    }
    // The list may name itself; it is passed over here and removed after the loop, so that a run
    // broken off halfway still has it.
    if (line == list || line.empty()) continue;
    std::string path(line);
    // A file that is already gone counts as deleted. Other failures are shown and the loop goes on
    // with the next line.
    if (rt::remove_file(path) != 0 && errno != ENOENT)
      ui.alert("ERROR\nDeleting file \"" + path + "\":\n" + rt::host_error_text(errno) +
                   "\n** DELETE FAILED **",
               0);
  }
  rt::remove_file(list);
}

void write_product_records(Session& session) {
  const Config& config = session.config;
  const std::string& product = config.value(Key::product);
  std::string old_layout = under_root(session, kOldRecordFilePath);
  std::string current = under_root(session, kRecordFilePath);
  std::string fresh = under_root(session, kNewRecordFilePath);

  std::vector<ProductRecord> records;
  bool old_found = false, current_found = false;
  // The loop runs over addresses so that the body can tell which file it reads and set the
  // matching flag. This product's earlier records are dropped from both files, so a
  // re-installation leaves one record for it, added at the end.
  for (auto* from : {&old_layout, &current}) {
    for (ProductRecord& record : records_in(*from, from == &old_layout ? old_found : current_found))
      if (record.product != product) records.push_back(std::move(record));
  }
  // A release field must not be empty, or the record could not be read back.
  auto release_field = [&config](Key key) {
    // With major "3" and an empty minor the record says 3 and 0.
    return config.value(key).empty() ? std::string(kUnknownRelease) : config.value(key);
  };
  records.push_back({release_field(Key::major), release_field(Key::minor), product,
                     install_date(std::time(nullptr)), std::string(kInstalledFourthField)});

  // A product need not install anything under etc/ itself: the records'
  // directory is made when missing (when it cannot be, creating the new
  // file fails and says why).
  rt::make_directory(host_path(under_root(session, "/etc")), 0777);
  WriteOutcome outcome = replace_record_file(fresh, current, records);
  if (outcome == WriteOutcome::kCreateFailed || outcome == WriteOutcome::kWriteFailed) {
    session.ui.alert("ERROR\nUnable to " +
                         std::string(outcome == WriteOutcome::kCreateFailed ? "create" : "write") +
                         " file \"" + fresh + "\":\n" + rt::host_error_text(errno) +
                         "\n** INSTALLATION TERMINATED **",
                     0);
    // Ending here leaves the older layout's file in place, so its records are not lost with the
    // failed write.
    terminate(session, 1);
  }
  // The older layout's records now live in the current file; it goes only
  // once that file is in place.
  if (outcome == WriteOutcome::kWritten && old_found) rt::remove_file(old_layout);
}

}  // namespace install
