/*
 * Settles where the product and its temporary files go and which drive the system boots from, and
 * creates missing directories. The answers are kept in the session's RunState, and the functions
 * that settle them return early once an answer is there, so a settled question is not put again.
 * Settling the temporary directory or the boot drive may first ask for the root. Typed directories
 * go through one question loop, which leaves both creating a path and reporting a failure to
 * make_directories.
 */
#include "install/directories.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "install/messages.h"
#include "install/path_names.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"
#include "runtime/system_info.h"

namespace install {
namespace {

constexpr std::string_view kFullDirectoryName =
    "Please specify a full directory name,\nincluding drive letter, colon and\nleading backslash.";

bool is_directory(std::string_view path) {
  struct stat info {};
  return rt::stat_file(path, info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(std::string_view path) {
  struct stat info {};
  return rt::stat_file(path, info) == 0 && S_ISREG(info.st_mode);
}

// Asks until the answer is an existing directory (or one made on request).
// `acceptable` tells a well-formed answer; `trim` removes one trailing
// separator from it.
template <typename Acceptable>
std::string ask_directory(Session& session, const std::string& prompt, std::string answer,
                          Acceptable acceptable, bool trim) {
  for (;;) {
    // The last answer becomes the next default, so a mistyped path can be corrected instead of
    // typed again.
    answer = session.ui.question(prompt, answer, 0);
    if (!acceptable(answer)) {
      session.ui.alert(std::string(kFullDirectoryName), 0);
      continue;
    }
    if (trim && !answer.empty() && is_separator(answer.back())) answer.pop_back();
    if (is_directory(answer)) return answer;
    // When make_directories fails it has already shown why, so the loop just asks again.
    if (session.ui.yesno(answer + "\nThis directory does not exist.\nDo you want to create it?", 1) ==
            1 &&
        make_directories(session, answer))
      return answer;
  }
}

}  // namespace

const std::string& ask_root(Session& session) {
  RunState& state = session.state;
  if (!state.root.empty()) return state.root;
  std::string beginning, fallback;
  if (const char* rootdir = std::getenv("ROOTDIR")) {
    fallback = rootdir;
    if (!fallback.empty() && is_separator(fallback.back())) fallback.pop_back();
    beginning = "You currently have a ROOTDIR environment variable set.\n";
  } else {
    beginning = "In which directory would you like to install this product?\n";
    if (is_regular_file("c:/autoexec.bat")) fallback = "c:";
  }
  std::string prompt = beginning;
  if (!fallback.empty())
    prompt = beginning + "By default, this package will install and use " + fallback +
             ".\nTo continue to use this path, press ENTER.\nIf not, specify a new directory.";
  auto acceptable = [](const std::string& answer) {
    // Accepts "c:" and "c:/app" but not "c:app", which DOS would resolve against that drive's
    // current directory.
    return has_drive(answer) && (answer.size() == 2 || is_separator(answer[2]));
  };
  state.root = ask_directory(session, prompt, fallback, acceptable, true);
  // Trimming turns an answer of "c:/" into "c:", so home gets the separator back to name the
  // drive's top directory; "c:/app" is the same in both.
  state.home = state.root.size() == 2 ? state.root + "/" : state.root;
  state.root_chosen = true;
  return state.root;
}

const std::string& ask_temp(Session& session) {
  RunState& state = session.state;
  if (!state.temp.empty()) return state.temp;
  const char* tmpdir = std::getenv("TMPDIR");
  // The root is needed, and perhaps asked for, only when TMPDIR is unset; a root of "c:" then
  // gives "c:/tmp".
  std::string fallback = tmpdir ? std::string(tmpdir) : ask_root(session) + "/tmp";
  std::string prompt = std::string(tmpdir ? "You currently have a TMPDIR environment variable set."
                                          : "In which directory would you like to store temporary files?") +
                       "\nBy default, this package will use " + fallback +
                       ".\nTo continue using this path, press ENTER.\nIf not, specify a new directory.";
  auto acceptable = [](const std::string& answer) {
    // Unlike for the root, a bare "c:" is refused.
    return has_drive(answer) && answer.size() > 2 && is_separator(answer[2]);
  };
  state.temp = ask_directory(session, prompt, fallback, acceptable, false);
  state.temp_chosen = true;
  return state.temp;
}

void find_boot_drive(Session& session, std::string_view file_name) {
  RunState& state = session.state;
  if (state.boot_known) return;
  char letter = 0;
  if (rt::dos_version().major >= 4) {
    letter = rt::boot_drive();
  } else {
    std::string root = ask_root(session);
    // Below DOS 4 the root's drive is tried first: root "d:/app" and name "autoexec.bat" look for
    // "d:/autoexec.bat", and a hit settles the letter without a question.
    std::string candidate = root.substr(0, 1) + ":/" + std::string(file_name);
    if (is_regular_file(candidate)) letter = root[0];
    while (letter == 0) {
      std::string answer = session.ui.question("Please specify the drive that you boot from.", "c", 1);
      if (!answer.empty() && std::isalpha(static_cast<unsigned char>(answer[0])))
        letter = answer[0];
      else
        session.ui.alert("The boot drive must be a letter.", 2);
    }
  }
  state.boot = std::string(1, letter) + ":";
  state.boot_known = true;
}

bool make_directories(Session& session, std::string_view path) {
  std::string host = host_path(path);
  struct stat info {};
  if (rt::stat_file(host, info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    session.ui.alert("ERROR\n\"" + std::string(path) + "\" is not a directory.", 0);
    return false;
  }
  int result = rt::make_directory(host, 0777);
  // These errors can mean a missing parent. For "c:/a/b" without "c:/a", the inner call makes
  // "c:/a" and then "c:/a/b" is tried again. Each inner call gets a shorter path, so the recursion
  // ends.
  if (result != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    // The last separator of either kind, so that mixed paths work too.
    std::size_t cut = path.find_last_of("/\\");
    if (cut != std::string_view::npos && cut > 0) {
      if (!make_directories(session, path.substr(0, cut))) return false;
      result = rt::make_directory(host, 0777);
    }
  }
  if (result == 0) return true;
  session.ui.alert("ERROR\nUnable to create directory \"" + std::string(path) + "\":\n" +
                       rt::host_error_text(errno),
                   0);
  return false;
}

int open_making_directories(Session& session, const std::string& path, int flags) {
  int fd = rt::open_file(path, flags, 0666);
  std::size_t slash = path.rfind('/');
  // Any failed open comes here; when the directories already exist, make_directories returns true
  // at once and the second open decides.
  if (fd < 0 && slash != std::string::npos && slash > 0 &&
      make_directories(session, path.substr(0, slash)))
    fd = rt::open_file(path, flags, 0666);
  return fd;
}

}  // namespace install
