#include "install/autoexec.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "install/config.h"
#include "install/directories.h"
#include "install/messages.h"
#include "install/template_expand.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"

namespace install {
namespace {

constexpr std::string_view kAutoexecFile = "autoexec.bat";
constexpr std::string_view kNotUpdated = "**\"AUTOEXEC.BAT\" FILE NOT UPDATED**";

// The screen is 80 columns wide for the boxes' purposes: the screen
// interface reports no width.
constexpr int kScreenColumns = 80;

int open_flags(BootOpenMode mode) {
  switch (mode) {
    case BootOpenMode::read:
      return O_RDONLY;
    case BootOpenMode::update:
      // Every write goes to the end, whatever was read before it.
      return O_RDWR | O_APPEND;
    case BootOpenMode::create:
      return O_WRONLY | O_APPEND | O_CREAT | O_EXCL;
  }
  return O_RDONLY;
}

// Whether the file is empty or its last character is not a line feed.
bool lacks_final_line_feed(int fd) {
  struct stat info {};
  if (rt::stat_fd(fd, info) != 0 || info.st_size == 0) return true;
  char last = 0;
  if (rt::seek_fd(fd, info.st_size - 1, SEEK_SET) < 0 || rt::read_fd(fd, &last, 1) != 1)
    return true;
  return last != '\n';
}

// Writes the bytes at the end; a failed write is cut off again, so that no
// half line stays in the boot file.
bool append_bytes(int fd, const std::string& bytes) {
  struct stat info {};
  if (rt::stat_fd(fd, info) != 0) return false;
  if (rt::write_fd(fd, bytes.data(), bytes.size()) == static_cast<long>(bytes.size())) return true;
  int error = errno;
  rt::truncate_fd(fd, info.st_size);
  errno = error;
  return false;
}

// Opens AUTOEXEC.BAT for the first line of the run; -1 when it stays shut.
int open_autoexec(Session& session) {
  BootFile file = open_on_boot_drive(session, kAutoexecFile, BootOpenMode::update);
  if (file.fd >= 0) {
    if (lacks_final_line_feed(file.fd) && !append_bytes(file.fd, "\n")) {
      session.ui.alert(unable_to_write(file.path, errno, kNotUpdated), 0);
      rt::close_fd(file.fd);
      return -1;
    }
    return file.fd;
  }
  if (session.ui.yesno(unable_to_open(file.path, errno, "Would you like it created?"), 1) != 1)
    return -1;
  file = open_on_boot_drive(session, kAutoexecFile, BootOpenMode::create);
  if (file.fd < 0)
    session.ui.alert("ERROR\nUnable to create file \"" + file.path + "\":\n" +
                         rt::host_error_text(errno) + "\n" + std::string(kNotUpdated),
                     0);
  return file.fd;
}

// Offers one line in a yes/no box with YES preselected and appends it on YES.
void offer_line(Session& session, const std::string& question, const std::string& line) {
  if (session.ui.yesno(question, 1) == 1) append_autoexec(session, line);
}

bool same_directory(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] == '\\' ? '/' : a[i];
    char y = b[i] == '\\' ? '/' : b[i];
    if (std::tolower(static_cast<unsigned char>(x)) != std::tolower(static_cast<unsigned char>(y)))
      return false;
  }
  return true;
}

// The non-empty items of a list separated by ";".
std::vector<std::string_view> path_items(std::string_view list) {
  std::vector<std::string_view> items;
  while (!list.empty()) {
    std::size_t semicolon = list.find(';');
    std::string_view item = list.substr(0, semicolon);
    if (!item.empty()) items.push_back(item);
    list.remove_prefix(semicolon == std::string_view::npos ? list.size() : semicolon + 1);
  }
  return items;
}

// The directories of the list that the search path lacks, each followed by
// ";".
std::string missing_directories(std::string_view list, std::string_view search_path) {
  std::vector<std::string_view> present = path_items(search_path);
  std::string missing;
  for (std::string_view directory : path_items(list)) {
    bool found = false;
    for (std::string_view element : present) found = found || same_directory(directory, element);
    if (!found) missing.append(directory).append(";");
  }
  return missing;
}

void offer_path_line(Session& session) {
  std::string expanded = expand_value(session, session.config.value(Key::search));
  std::string list = expanded;
  const char* search_path = std::getenv("PATH");
  if (search_path) list = missing_directories(expanded, search_path);
  // An empty list would only repeat the old value.
  if (list.empty()) return;
  if (session.state.separator == '\\')  // the switch character is "/"
    for (char& c : list)
      if (c == '/') c = '\\';
  std::string line = "SET PATH=" + list + (search_path ? search_path : "");
  // The box shows at most a screen line of the list and of the line.
  std::size_t width = static_cast<std::size_t>(kScreenColumns - 4);
  std::string question =
      "The executables for this package are located under\n" + expanded +
      "\nThe following should be added to your search path.\n" + list.substr(0, width) +
      "\nThe search path is defined by the environment variable PATH.  Would\nyou like the "
      "following line added to your " +
      std::string(kAutoexecName) + " to set your PATH?\n" + line.substr(0, width);
  offer_line(session, question, line);
}

}  // namespace

BootFile open_on_boot_drive(Session& session, std::string_view file_name, BootOpenMode mode) {
  for (;;) {
    find_boot_drive(session, file_name);
    BootFile file{session.state.boot + "\\" + std::string(file_name), -1};
    file.fd = rt::open_file(file.path, open_flags(mode), 0666);
    if (file.fd >= 0 || mode != BootOpenMode::read) return file;
    int error = errno;
    if (session.ui.yesno(unable_to_open(file.path, error, kDoYouWantToRetry), 1) != 1) {
      errno = error;
      return file;
    }
  }
}

void append_autoexec(Session& session, const std::string& line) {
  if (session.autoexec_fd < 0) session.autoexec_fd = open_autoexec(session);
  if (session.autoexec_fd < 0) return;
  if (!append_bytes(session.autoexec_fd, line + "\n"))
    session.ui.alert(
        unable_to_write(session.state.boot + "\\" + std::string(kAutoexecFile), errno, kNotUpdated),
        0);
}

void close_autoexec(Session& session) {
  if (session.autoexec_fd < 0) return;
  rt::close_fd(session.autoexec_fd);
  session.autoexec_fd = -1;
}

void offer_env_lines(Session& session) {
  const Config& config = session.config;
  RunState& state = session.state;
  const std::string autoexec(kAutoexecName);
  if (state.root_chosen && !config.is_set(Key::nosetrootdir)) {
    std::string line = "set ROOTDIR=" + state.root;
    offer_line(session,
               "You should have a line setting the environment\nvariable ROOTDIR (such as \"" +
                   line + "\")\nin your " + autoexec +
                   " file.\n\nIf you do not have such a line, you will have\ntrouble invoking this "
                   "package if you are on any\nother drive.  Would you like this line added?\n",
               line);
  }
  state.root_chosen = false;
  if (state.temp_chosen && config.is_set(Key::settmpdir)) {
    std::string line = "set TMPDIR=" + state.temp;
    offer_line(session,
               "This package uses the environment variable TMPDIR to\ndetermine where temporary "
               "files should be located.\n\nYou should have a line (such as \"" +
                   line + "\")\nin your " + autoexec +
                   " file.\n\nWould you like this line added?\n",
               line);
  }
  state.temp_chosen = false;
  if (config.is_set(Key::search)) offer_path_line(session);
}

}  // namespace install
