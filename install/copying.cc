#include "install/copying.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "install/diskette_path.h"
#include "install/directories.h"
#include "install/messages.h"
#include "runtime/file_system.h"

namespace install {
namespace {

bool has_drive_or_root(std::string_view path) {
  return (path.size() >= 2 && path[1] == ':') ||
         (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

bool copy_bytes(int from, int to) {
  char buffer[20480];
  for (;;) {
    long got = rt::read_fd(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0 || rt::write_fd(to, buffer, static_cast<std::size_t>(got)) != got) return false;
  }
}

}  // namespace

SplitPath split_list_path(Session& session, std::string_view list_path) {
  std::size_t equals = list_path.find('=');
  std::string_view source = list_path.substr(0, equals);
  std::string_view destination =
      equals == std::string_view::npos ? list_path : list_path.substr(equals + 1);
  SplitPath split{diskette_path(source, session.state.install_drive), std::string(destination)};
  if (!has_drive_or_root(destination)) split.destination = session.state.root + "/" + split.destination;
  return split;
}

bool copy_set(Session&, char) { return true; }

void ask_diskette(Session& session, int number) {
  session.ui.alert(format("Please insert diskette #%d\n", number), 0);
  session.state.diskette = number;
}

bool copy_file(Session& session, std::string_view source, const CopyFlags&,
               const std::optional<std::string>& destination) {
  SplitPath split = destination ? SplitPath{std::string(source), *destination}
                                : split_list_path(session, source);
  session.ui.message_line("Copying \"" + split.source + "\" to \"" + split.destination + "\".");
  bool copied = false;
  struct stat existing {};
  if (rt::stat_file(split.destination, existing) == 0) {
    // Until copying asks before it overwrites, an existing file is kept.
    session.ui.failure_line("File \"" + split.destination + "\" was *not* overwritten.");
    return false;
  }
  int from = rt::open_file(split.source, O_RDONLY);
  if (from >= 0) {
    struct stat info {};
    rt::stat_fd(from, info);
    int to = open_making_directories(session, split.destination, O_WRONLY | O_CREAT | O_EXCL);
    if (to >= 0) {
      copied = copy_bytes(from, to);
      if (copied) rt::copy_file_times(to, info);
      copied = rt::close_fd(to) == 0 && copied;
      if (!copied) rt::remove_file(split.destination);  // no half-written file stays
    }
    rt::close_fd(from);
  }
  if (!copied) {
    std::size_t slash = split.destination.rfind('/');
    std::string directory = slash == std::string::npos ? "." : split.destination.substr(0, slash);
    std::string file = split.destination.substr(slash == std::string::npos ? 0 : slash + 1);
    session.ui.failure_line("FAILED to copy file \"" + split.source + "\" to \"" + directory + "/" +
                            file + "\".");
  }
  return copied;
}

}  // namespace install
