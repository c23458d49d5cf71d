/*
 * Reads an install script into memory whole and sets the position and line number for a run from
 * its start. load() checks and reads the file, then hands the content to assign(), so a failed
 * load leaves the previous script untouched.
 */
#include "install/script.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "runtime/file_system.h"

namespace install {

bool Script::load(std::string_view path) {
  int fd = rt::open_file(path, O_RDONLY);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = rt::stat_fd(fd, info) == 0;
  // A file of 10239 bytes passes, one of 10240 does not; the check comes before the buffer is
  // sized.
  if (ok && static_cast<std::size_t>(info.st_size) >= kScriptSizeLimit) {
    errno = EFBIG;
    ok = false;
  }
  std::string content;
  if (ok) {
    content.resize(static_cast<std::size_t>(info.st_size));
    std::size_t have = 0;
    long got = 1;
    // One read may return less than asked, so the loop goes on until the size is reached.
    while (have < content.size() && (got = rt::read_fd(fd, content.data() + have, content.size() - have)) > 0)
      have += static_cast<std::size_t>(got);
    if (have != content.size()) {
      if (got >= 0) errno = EIO;  // a short read: the file shrank under us
      ok = false;
    }
  }
  // Closing may change errno, so the cause of a failure is kept across it.
  int error = errno;
  rt::close_fd(fd);
  errno = error;
  if (!ok) return false;
  assign(std::move(content), path);
  return true;
}

void Script::assign(std::string script_text, std::string_view script_name) {
  // The text ends at its first NUL, as the terminated text always did.
  if (std::size_t nul = script_text.find('\0'); nul != std::string::npos) script_text.resize(nul);
  text = std::move(script_text);
  name = std::string(script_name.substr(0, kScriptNameLength));
  pos = 0;
  line = 1;
}

void Script::release() {
  text.clear();
  // clear() alone may keep the memory; name and line stay as they are.
  text.shrink_to_fit();
  pos = 0;
}

}  // namespace install
