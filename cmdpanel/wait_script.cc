/*
 * Composes the text of a wait script, stores it under a rotating one-digit name and builds the
 * shell's parameters for it. write_wait_script turns the stored TempNum into an order of digits,
 * then takes them through open_script and write_all, first creating new files and then reusing old
 * ones. The first script written and closed without error ends the search and becomes the new
 * TempNum.
 */
#include "cmdpanel/wait_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cmdpanel/quoting.h"

namespace cmdpanel {

std::string wait_script_text(const ScriptRequest& r) {
  std::string text;
  if (!r.shell_mode) text += "echo off\ncls\n";
  text += r.program + " ";
  text += r.arguments;
  if (r.shell_mode) text += "2>&1 ";
  if (r.pipe_to_more) {
    std::string prompt = single_quoted(r.title, r.shell_mode);
    text += r.command == "man" ? "|more -A -s -P " + prompt : "|more -P " + prompt;
  } else if (r.close_mode == 0) {
    text += r.shell_mode ? std::string("\nread ") + kEnterPrompt : "\npause";
  } else if (r.close_mode == 1) {
    // $? belongs to the command line just before, so no other command may come between the two.
    text += r.shell_mode ? std::string("\nif [ $? -ne 0 ] ; then\nread ") + kEnterPrompt + "\nfi"
                         : "\nif errorlevel 1 pause";
  }
  text += "\n";
  if (r.shell_mode) return text;
  // Line ends are converted last, so the steps above can write a plain LF for either shell.
  std::string dos;
  for (char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return dos;
}

std::string script_directory(const char* tmpdir) {
  if (!tmpdir || !*tmpdir) return "./";
  std::string dir = tmpdir;
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::vector<int> script_digits(int stored) {
  if (stored < 0 || stored > 9) stored = 0;
  std::vector<int> digits;
  // Stopping at 9 leaves out the stored digit itself, so the script written last is not the next
  // one overwritten: 3 gives 4 to 9, then 0, 1, 2.
  for (int i = 1; i <= 9; ++i) digits.push_back((stored + i) % 10);
  return digits;
}

namespace {

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so EIO gives the caller a reason to report.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A name not in use is created exclusively. An existing one is reused only
// when it is a plain file of our own, opened without following a link, so
// that nobody can steer the script into another file.
int open_script(const std::string& path, bool reuse) {
  if (!reuse) return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // O_NONBLOCK keeps the open from hanging on a FIFO without a reader. O_TRUNC is left out because
  // the file must pass the checks below before its contents go.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  // The checks use the open descriptor, not the path, so the file examined is the one written.
  // ftruncate comes last, after the others have passed.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A stored TempNum of anything but one digit counts as 0.
int stored_digit(const ProfileSection& settings) {
  std::string t = settings.get_text("TempNum");
  return t.size() == 1 && t[0] >= '0' && t[0] <= '9' ? t[0] - '0' : 0;
}

}  // namespace

WrittenScript write_wait_script(const std::string& directory, bool shell_mode, const std::string& text,
                                ProfileSection& settings) {
  std::vector<int> digits = script_digits(stored_digit(settings));
  const char* suffix = shell_mode ? ".ksh" : ".bat";
  // A name in use is no reason to give; anything else met on the first
  // pass (no such directory, no room, no permission) is.
  std::string problem;
  for (bool reuse : {false, true}) {
    for (int digit : digits) {
      std::string path = directory + "cpn" + std::to_string(digit) + suffix;
      int fd = open_script(path, reuse);
      if (fd < 0) {
        if (!reuse && errno != EEXIST && problem.empty())
          problem = "No wait script could be written in " + directory + ": " + std::strerror(errno);
        continue;
      }
      bool written = write_all(fd, text);
      // close may change errno, so the write's error is saved first. A failing close counts as a
      // failed write, since an error can surface that late.
      int write_error = errno;
      if (::close(fd) != 0 && written) {
        written = false;
        write_error = errno;
      }
      if (!written) {
        if (problem.empty()) problem = "Cannot write " + path + ": " + std::strerror(write_error);
        continue;
      }
      settings.put_integer("TempNum", digit);
      return {path, {}};
    }
  }
  if (problem.empty())
    problem = "No wait script could be written in " + directory + ": every cpnN" + suffix +
              " there is in use by a file cmdpanel does not overwrite";
  return {{}, problem};
}

std::vector<std::string> shell_parameters(bool shell_mode, const std::string& script) {
  // The dot command looks up a name without a slash in PATH, so the "./" from script_directory
  // matters here.
  if (shell_mode) return {"-c", ". " + shell_word(script)};
  return {"/c", script};
}

}  // namespace cmdpanel
