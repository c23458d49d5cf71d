#include "install/copying.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "decompress/front_coded_lines.h"
#include "decompress/zstream.h"
#include "install/diskette_path.h"
#include "install/file_list.h"
#include "install/messages.h"
#include "install/open_destination.h"
#include "install/path_names.h"
#include "install/selection_forms.h"
#include "install/termination.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"

namespace install {
namespace {

// Bytes moved per read and write. Larger than the DOS program's buffers
// (20480 for plain files, 2048 from the decompressor): on this host the
// number of system calls, not memory, is what a copy costs.
constexpr std::size_t kCopyBufferSize = 256 * 1024;

// The progress and failure lines also go to the -l log file, opened for
// appending and closed again for each line so that the log survives
// whatever ends the installer.
void log_line(const Session& session, const std::string& text) {
  // Logging is optional: without a log file name, or when the file cannot be opened, the line is
  // dropped and the copy goes on.
  if (session.state.log_file.empty()) return;
  int fd = rt::open_file(session.state.log_file, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return;
  std::string line = text + "\n";
  rt::write_fd(fd, line.data(), line.size());
  rt::close_fd(fd);
}

// The source, opened with the questions that let the user put the right
// diskette in or retry; -1 when the user gives up.
int open_source(Session& session, const std::string& source, bool named_by_list) {
  for (;;) {
    int fd = rt::open_file(source, O_RDONLY);
    if (fd >= 0) return fd;
    int error = errno;
    int number = rt::dos_error_number(error);
    // For a file from the list, a missing name or path is taken as the wrong diskette, so the
    // volume is asked for and the open repeated without a give-up answer. Other errors, and files
    // named directly, get the retry question.
    if (named_by_list && (number == rt::kNoSuchFile || number == rt::kPathNotFound)) {
      session.ui.alert(format("Do you have the correct volume inserted?\nIt should be\n\nVolume %d\n",
                              session.state.diskette),
                       0);
      poll_interrupt(session);
      continue;
    }
    if (session.ui.yesno(unable_to_open(source, error, kDoYouWantToRetry), 1) != 1) return -1;
  }
}

// One copy in progress: the source, the decompressor over it, the line
// expander for "!" entries, and the destination.
class FileCopy {
 public:
  FileCopy(Session& session, SplitPath paths, const CopyFlags& flags)
      : session_(session), paths_(std::move(paths)), flags_(flags) {}
  // The decompressor reads through the source descriptor, so it is closed first. Both checks allow
  // for a copy that stopped before either was opened.
  ~FileCopy() {
    if (compressed_open_) decompress::zstream_close(decompressor_, 0);
    if (source_fd_ >= 0) rt::close_fd(source_fd_);
  }

  bool run(bool named_by_list) {
    source_fd_ = open_source(session_, paths_.source, named_by_list);
    if (source_fd_ < 0) return failed();
    if (flags_.compression != 0) {
      int fd = source_fd_;
      auto input = [fd](unsigned char* buffer, std::size_t size) { return rt::read_fd(fd, buffer, size); };
      if (decompress::zstream_open(decompressor_, input) != 1) return failed();
      compressed_open_ = true;
    }
    struct stat source {};
    rt::stat_fd(source_fd_, source);
    destination_ = open_destination(session_, paths_.destination, source, flags_);
    if (destination_.outcome() == Destination::Outcome::reported_failure) {
      // Already shown in its box; the line puts it in the window and the
      // log with the other files that could not be copied.
      failed();
      return true;
    }
    if (!destination_.is_open()) return destination_.outcome() != Destination::Outcome::refused;
    if (!copy_loop()) return failed();
    if (destination_.commit(source) != 0) {
      write_failure(errno);
      return failed();
    }
    return true;
  }

 private:
  // Fills the buffer from the source; the count, 0 at the end, -1 when
  // the copy is to fail.
  long next_piece() {
    // Only plain reads can be retried by the user. A decompressor error goes straight back as a
    // negative count and ends the copy.
    if (flags_.compression == 0) {
      for (;;) {
        long got = rt::read_fd(source_fd_, buffer_.data(), buffer_.size());
        if (got >= 0) return got;
        std::string text = format("ERROR\nRead failure on \"%s\":\n%s\n%s", paths_.source.c_str(),
                                  rt::host_error_text(errno).c_str(), std::string(kDoYouWantToRetry).c_str());
        if (session_.ui.yesno(text, 1) != 1) return -1;
      }
    }
    return decompress::zstream_read(decompressor_, buffer_.data(), buffer_.size());
  }

  bool write(const void* data, std::size_t size) {
    // A short write counts as a failure too, since the rest of the piece is not written again.
    if (rt::write_fd(destination_.fd(), data, size) == static_cast<long>(size)) return true;
    write_failure(errno);
    return false;
  }

  bool copy_loop() {
    buffer_.resize(kCopyBufferSize);
    decompress::FrontCodedLines expander;
    std::string lines;
    bool first_piece = true;
    for (;;) {
      // Between buffers, so that Control-C in a large file is asked about
      // at once; YES ends the installer and the destination is abandoned.
      poll_interrupt(session_);
      long got = next_piece();
      if (got < 0) return false;
      if (flags_.compression != '!') {
        if (got == 0) return true;
        if (first_piece) mark_program(static_cast<std::size_t>(got));
        first_piece = false;
        if (!write(buffer_.data(), static_cast<std::size_t>(got))) return false;
        continue;
      }
      lines.clear();
      if (got == 0)
        expander.finish(lines);
      else if (!expander.feed(buffer_.data(), static_cast<std::size_t>(got), lines))
        return false;
      if (!lines.empty() && !write(lines.data(), lines.size())) return false;
      if (got == 0) return true;
    }
  }

  // A file that starts as a program does (a "#!" line or an ELF header) is
  // installed executable, also when it was stored compressed and so lost
  // its execute bits.
  void mark_program(std::size_t size) {
    static constexpr std::string_view kScript = "#!", kElf = "\x7f" "ELF";
    std::string_view start(reinterpret_cast<const char*>(buffer_.data()), size);
    if (start.substr(0, kScript.size()) == kScript || start.substr(0, kElf.size()) == kElf)
      destination_.make_executable();
  }

  void write_failure(int error) {
    session_.ui.alert(format("ERROR\nWrite failure on \"%s\":\n%s\n%s", paths_.destination.c_str(),
                             rt::host_error_text(error).c_str(), std::string(kCopyFailed).c_str()),
                      0);
  }

  // The failure report; the destination is left as it was.
  bool failed() {
    destination_.abandon();
    ++session_.state.failed_copies;
    std::string line;
    if (flags_.compression != 0) {
      const char* reason = compressed_open_ || source_fd_ >= 0 ? decompress::zstream_error(decompressor_) : nullptr;
      line = format("FAILED to uncompress \"%s\"%s%s.", paths_.source.c_str(), reason ? ": " : "",
                    reason ? reason : "");
    } else {
      const std::string& to = paths_.destination;
      std::size_t cut = to.find_last_of("/\\");
      std::string directory = cut == std::string::npos ? "." : to.substr(0, cut);
      std::string file = cut == std::string::npos ? to : to.substr(cut + 1);
      line = format("FAILED to copy file \"%s\" to \"%s/%s\".", paths_.source.c_str(), directory.c_str(),
                    file.c_str());
    }
    session_.ui.failure_line(line);
    log_line(session_, line);
    return false;
  }

  Session& session_;
  SplitPath paths_;
  CopyFlags flags_;
  int source_fd_ = -1;
  decompress::Decompressor decompressor_;
  bool compressed_open_ = false;
  Destination destination_;
  std::vector<unsigned char> buffer_;
};

}  // namespace

SplitPath split_list_path(Session& session, std::string_view list_path) {
  std::size_t equals = list_path.find('=');
  std::string_view source = list_path.substr(0, equals);
  std::string_view destination =
      equals == std::string_view::npos ? list_path : list_path.substr(equals + 1);
  SplitPath split{diskette_path(source, session.state.install_drive), std::string(destination)};
  std::string_view binaries = session.config.value(Key::binaries);
  std::size_t dash = binaries.find('-');
  if (dash != std::string_view::npos && same_name(destination.substr(0, dash), binaries.substr(0, dash))) {
    // The file keeps its name in the binaries directory; a name without a
    // directory is put under it, not glued to it.
    std::size_t slash = destination.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? destination : destination.substr(slash + 1);
    split.destination = std::string(binaries.substr(dash + 1)) + "/" + std::string(name);
  } else if (!has_drive_or_root(destination)) {
    split.destination = session.state.root + "/" + split.destination;
  }
  return split;
}

void ask_diskette(Session& session, int number) {
  session.ui.alert(format("Please insert diskette #%d\n", number), 0);
  // The number is recorded without looking at the diskette. If the wrong one is in, open_source
  // finds the file missing and names this volume again.
  session.state.diskette = number;
}

bool copy_file(Session& session, std::string_view source, const CopyFlags& flags,
               const std::optional<std::string>& destination) {
  SplitPath paths = destination ? SplitPath{std::string(source), *destination}
                                : split_list_path(session, source);
  poll_interrupt(session);
  const char* verb = flags.append_mode ? "Appending" : flags.compression != 0 ? "Uncompressing" : "Copying";
  std::string progress = format("%s \"%s\" to \"%s\".", verb, paths.source.c_str(), paths.destination.c_str());
  session.ui.message_line(progress);
  log_line(session, progress);
  FileCopy copy(session, std::move(paths), flags);
  return copy.run(!destination.has_value());
}

bool copy_set(Session& session, char set) {
  const std::string& root = session.state.root;
  long available = static_cast<long>(available_bytes(session));
  set = static_cast<char>(std::tolower(static_cast<unsigned char>(set)));
  long required = static_cast<long>(set_size(session.list, set));
  // The free space is measured once, while the need is recomputed after each selection. With
  // 500000 bytes free and 800000 required, dropping files worth 300000 ends the loop, because an
  // exact fit is enough.
  while (available < required) {
    std::string question = format(
        "You currently have ~!%ld~! bytes available on \"%s\".\nThat is not enough to install the files "
        "from set ~!'%c'~!, which requires\n~!%ld~! bytes.  Do you want to select individual files from "
        "set ~!'%c'~!\nto install?",
        available, root.c_str(), set, required, set);
    if (session.ui.yesno(question, 1) != 1) {
      session.ui.alert(format("Installation terminated.\nPlease make ~!%ld~! bytes available on\n\"%s\" before "
                              "restarting \"install\".\n",
                              required, root.c_str()),
                       0);
      terminate(session, 1);
    }
    files_select(session, set);
    required = static_cast<long>(set_size(session.list, set));
  }

  std::vector<ListEntry>& entries = session.list.entries;
  // Sorting groups the files of one diskette, so diskettes are not swapped back and forth, and it
  // reorders the session's own list. Entries equal in both diskette and path keep their list
  // order.
  std::stable_sort(entries.begin(), entries.end(), [](const ListEntry& a, const ListEntry& b) {
    return a.diskette != b.diskette ? a.diskette < b.diskette : a.path < b.path;
  });
  session.ui.clear_message_window();

  bool all_copied = true;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ListEntry& entry = entries[i];
    if (!selected_in(entry, set) || has_code(entry, '-')) continue;
    // With diskette 1 recorded and entries on 1, 1, 2 and 3, the user is asked only for 2 and 3.
    if (entry.diskette != session.state.diskette) ask_diskette(session, entry.diskette);
    CopyFlags flags{!has_code(entry, '*'), has_code(entry, '+'), compression_mode(entry)};
    std::string path = entry.path;
    // One failed file does not stop the set; the rest are still tried and the result tells the
    // caller that something failed.
    if (!copy_file(session, path, flags)) all_copied = false;
  }
  return all_copied;
}

}  // namespace install
