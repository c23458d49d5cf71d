#include "install/custom_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>

#include "install/config_file.h"
#include "install/directories.h"
#include "install/messages.h"
#include "install/template_expand.h"
#include "install/termination.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"

namespace install {
namespace {

constexpr std::string_view kTempName = "$$tmp$$";
constexpr std::string_view kCustomizingFailed = "**CUSTOMIZING RC FILE FAILED**";

// Where the new content is written and which name it takes at the end.
struct Output {
  std::string temp;   // "$$tmp$$" in the directory the file ends up in
  std::string final;  // the name the rename gives it
  bool same_file = false;
};

bool is_directory(std::string_view path) {
  struct stat info {};
  return rt::stat_file(path, info) == 0 && S_ISDIR(info.st_mode);
}

// The part of a path before its file name: up to its last separator, else
// the drive, else nothing.
std::string directory_prefix(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut != std::string_view::npos) return std::string(path.substr(0, cut + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return "";
}

// The destination's directory exists, or was made on request. NO shows the
// warning and gives false; a directory that cannot be made ends the
// installer.
bool directory_ready(Session& session, const std::string& destination) {
  std::size_t cut = destination.find_last_of("/\\");
  if (cut == std::string::npos || cut == 0) return true;
  std::string directory = destination.substr(0, cut);
  if (is_directory(directory)) return true;
  if (session.ui.yesno(
          "Since you have chosen to install this package\nin a non-standard location, a "
          "file must be created\nin the default location to point to it.\n\"" +
              directory +
              "\" does not exist or is not a directory.\nDo you want to try to create it?",
          1) != 1) {
    session.ui.alert("WARNING\n\"" + destination +
                         "\"\nHas not been created or customized.\nSee the documentation for more "
                         "information.",
                     0);
    return false;
  }
  if (!make_directories(session, directory)) terminate(session, 1);
  return true;
}

Output choose_output(const std::string& source, const std::string& destination) {
  std::optional<std::string> real_source = rt::canonical_name(source);
  std::optional<std::string> real_destination = rt::canonical_name(destination);
  if (real_source && real_destination && *real_source == *real_destination)
    return {std::string(kTempName), source, true};
  // A destination that is a link is replaced where the link points, so
  // that it stays a link; other names keep the form the messages show.
  struct stat info {};
  bool is_link = rt::lstat_file(destination, info) == 0 && S_ISLNK(info.st_mode);
  std::string final = is_link && real_destination ? *real_destination : destination;
  return {directory_prefix(final) + std::string(kTempName), final, false};
}

// "File ... already exists ... Overwrite?"; true when there is nothing to
// overwrite or the user agrees.
bool may_overwrite(Session& session, const std::string& destination) {
  struct stat info {};
  if (rt::stat_file(destination, info) != 0) return true;
  const char* read_only = (info.st_mode & S_IWUSR) ? "" : " and is read-only.";
  return session.ui.yesno(
             "File \"" + destination + "\" already exists" + read_only + "\nOverwrite?", 1) == 1;
}

// The source's text, asking to retry while it cannot be read; giving up
// takes the unfinished output away and ends the installer.
std::string read_source(Session& session, const std::string& source, const Output& output, int fd) {
  for (;;) {
    if (std::optional<std::string> text = read_whole_file(source)) return *text;
    if (session.ui.yesno(unable_to_open(source, errno, kDoYouWantToRetry), 1) == 1) continue;
    rt::close_fd(fd);
    rt::remove_file(output.temp);
    session.ui.alert("File \"" + source + "\":\nCan't read file to customize", 0);
    terminate(session, 1);
  }
}

// Each line, its line feed included, with the template codes expanded.
std::string expand_lines(Session& session, std::string_view text) {
  std::string out;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::size_t length = nl == std::string_view::npos ? text.size() : nl + 1;
    out += expand_value(session, text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

// Writes and closes the output; false with errno set when any byte was
// lost.
bool write_output(int fd, const std::string& content, const std::string& replaced) {
  struct stat info {};
  if (rt::stat_file(replaced, info) == 0) rt::copy_permission_bits(fd, info);
  bool written =
      rt::write_fd(fd, content.data(), content.size()) == static_cast<long>(content.size());
  int error = errno;
  bool closed = rt::close_fd(fd) == 0;
  if (!written) errno = error;
  return written && closed;
}

}  // namespace

void copy_custom_file(Session& session, std::string_view value, bool raw) {
  std::size_t tab = value.find('\t');
  if (tab == std::string_view::npos) return;
  std::string_view destination_text = value.substr(tab + 1);
  while (!destination_text.empty() && (destination_text[0] == ' ' || destination_text[0] == '\t'))
    destination_text.remove_prefix(1);
  std::string source = expand_value(session, value.substr(0, tab));
  std::string destination = expand_value(session, destination_text);
  if (!directory_ready(session, destination)) return;
  Output output = choose_output(source, destination);
  if (!output.same_file && !may_overwrite(session, destination)) return;
  Ui& ui = session.ui;
  ui.alert("Copying customized file...", 2);

  // A "$$tmp$$" left over is removed and the name created anew, exclusively,
  // so that nothing someone placed under it is written through.
  if (rt::remove_file(output.temp) != 0 && errno != ENOENT) {
    ui.alert("ERROR\nDeleting file \"" + output.temp + "\":\n" + rt::host_error_text(errno) + "\n" +
                 std::string(kCustomizingFailed),
             0);
    ++session.state.failed_copies;
    return;
  }
  int fd = rt::open_file(output.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) {
    ui.alert(unable_to_open(output.temp, errno, kCustomizingFailed), 0);
    ++session.state.failed_copies;
    return;
  }
  std::string text = read_source(session, source, output, fd);
  if (!write_output(fd, raw ? text : expand_lines(session, text), output.final)) {
    ui.alert(unable_to_write(output.temp, errno, kCustomizingFailed), 0);
    rt::remove_file(output.temp);
    ++session.state.failed_copies;
    return;
  }
  if (rt::rename_file(output.temp, output.final) == 0) return;
  int error = errno;
  rt::remove_file(output.temp);
  const std::string& shown = output.same_file ? source : destination;
  ui.alert("ERROR\nRename \"" + output.temp + "\" to \"" + shown + "\" failed:\n" +
               rt::host_error_text(error) + "\n" +
               std::string(output.same_file ? std::string_view() : kCustomizingFailed),
           0);
  // Rewriting a file in place that cannot be completed ends the installer;
  // a new copy that failed leaves the old destination and goes on.
  if (output.same_file) terminate(session, 1);
  ++session.state.failed_copies;
}

}  // namespace install
