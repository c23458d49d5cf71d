/*
 * Offers two ways of making `glob` reachable, one after the other: a copy under the root's etc
 * directory and, when that is refused, a `set GLOB=` line for the autoexec file. A copy that fails
 * is reported but does not lead to the second offer.
 */
#include "install/glob_placement.h"

#include <sys/stat.h>

#include <cstdlib>

#include "install/autoexec.h"
#include "install/copying.h"
#include "install/diskette_path.h"
#include "install/template_expand.h"
#include "runtime/file_system.h"

namespace install {
namespace {

// Linux programs carry no ".exe".
constexpr std::string_view kGlobTarget = "$r/etc/glob";

}  // namespace

void offer_glob(Session& session) {
  const std::string& glob = session.config.value(Key::glob);
  if (!session.config.is_set(Key::glob) || session.glob_offered || std::getenv("GLOB")) return;
  std::string target = expand_value(session, kGlobTarget);
  struct stat info {};
  // This return leaves glob_offered unset, so a later package with another root is looked at
  // again; the flag is set only when the question is about to be asked.
  if (rt::stat_file(target, info) == 0) return;
  session.glob_offered = true;
  const std::string autoexec(kAutoexecName);
  if (session.ui.yesno(
          "Pattern matching of command line arguments in this\npackage is handled by a common "
          "command named `glob'.\nIf you are using a shell, such as the VLM KornShell,\nthis "
          "command is not required.  Normally this command\nwould be stored in the \\etc directory "
          "on your root\ndirectory. Alternatively, it may be pointed at by the\nGLOB environment "
          "variable. Would you like to have it\nplaced under \"" +
              target + "\"?",
          1) == 1) {
    session.state.diskette = 1;
    std::string source = diskette_path(glob, session.state.install_drive);
    if (!copy_file(session, source, CopyFlags{}, target))
      session.ui.alert("ERROR\nCould not copy \"" + source + "\" to \"" + target +
                           "\"\n**\"glob\" COMMAND NOT INSTALLED**",
                       0);
    return;
  }
  // With root "c:/prod", separator "/" and `glob` set to "glob" this gives "set
  // GLOB=c:/prod/glob".
  std::string line = "set GLOB=" + session.state.root + session.state.separator + glob;
  if (session.ui.yesno(
          "You must add to your " + autoexec +
              " file a line\nto change the environment variable GLOB so that\nit points "
              "at the \"glob\" command. For example,\n" +
              line + "\nWould you like to have this line appended to\nyour " + autoexec + " file?",
          1) == 1)
    append_autoexec(session, line);
}

}  // namespace install
