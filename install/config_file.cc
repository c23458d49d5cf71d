/*
 * Finds install.cfg on a drive, reads it and hands the text to the configuration table. The search
 * starts at the current installation drive and stores the drive that worked back into the session,
 * so later source paths are built from it. Other code can read any file whole through the same
 * reading helper.
 */
#include "install/config_file.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>

#include "install/diskette_path.h"
#include "install/messages.h"
#include "install/termination.h"
#include "runtime/file_system.h"

namespace install {
namespace {

int open_on(char drive, std::string& path) {
  path = diskette_path(kConfigName, std::string(1, drive));
  return rt::open_file(path, O_RDONLY);
}

// Opens install.cfg, asking for the drive until it opens or the user stops.
int open_config(Session& session) {
  // The session must already hold a drive letter here, since the first character is taken
  // unchecked.
  char drive = session.state.install_drive[0];
  std::string path;
  for (;;) {
    int fd = open_on(drive, path);
    // The fallback letters leave the preferred drive alone until one of them opens, so the
    // question and messages still concern the drive that was asked for.
    for (char other : {'a', 'b', 'c', 'd'}) {
      if (fd >= 0) break;
      fd = open_on(other, path);
      if (fd >= 0) drive = other;
    }
    if (fd < 0) {
      std::string answer =
          session.ui.question("Which drive is your installation diskette in?", "", 1);
      // Only the first character counts, so "B:" selects drive b; an empty answer tries the same
      // drive again.
      if (!answer.empty()) drive = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
      fd = open_on(drive, path);
    }
    if (fd >= 0) {
      session.state.install_drive = std::string(1, drive);
      return fd;
    }
    // Both the error and the path come from the last attempt, on the drive just answered. Saying
    // yes starts the whole search over from that drive.
    int error = errno;
    int again = error == ENOENT
                    ? session.ui.yesno(format("There does not appear to be an installation "
                                              "diskette in drive %c.\nDo you want to try again?",
                                              drive),
                                       1)
                    : session.ui.yesno(unable_to_open(path, error, "Do you wish to continue?"), 0);
    if (again != 1) terminate(session, 1);
  }
}

// Reads to the end and closes; false with errno set after a read error.
bool read_and_close(int fd, std::string& text) {
  char chunk[8192];
  long got;
  while ((got = rt::read_fd(fd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<std::size_t>(got));
  // Closing may change errno, so the read's value is kept for the caller.
  int error = errno;
  rt::close_fd(fd);
  errno = error;
  return got == 0;
}

}  // namespace

std::optional<std::string> read_whole_file(std::string_view path) {
  int fd = rt::open_file(path, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string text;
  if (!read_and_close(fd, text)) return std::nullopt;
  return text;
}

void read_config(Session& session) {
  int fd = open_config(session);
  std::string text;
  read_and_close(fd, text);  // a read error keeps the lines read before it
  session.config.read_text(text);
  if (!session.config.is_set(Key::product) || !session.config.is_set(Key::nfloppy))
    terminate(session, 1, "Incorrect configuration file format\n");
}

}  // namespace install
