// The host side of the start-up values; kept apart so that tests which give
// their own facts do not need the run-time services behind it.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "make/installed_root.h"
#include "make/predefined_macros.h"
#include "runtime/file_system.h"
#include "runtime/root_path.h"
#include "runtime/system_info.h"

namespace mk {

StartupFacts host_startup_facts() {
  StartupFacts facts;
  facts.current_directory = rt::current_directory();
  facts.default_shell = rt::system_path(rt::kDefaultShell);
  facts.startup_file = rt::map_root_path("/etc/startup.mk");
  // Without ROOTDIR a make unpacked or installed in a folder of its own
  // (/opt/maketools/bin/make) reads that folder's start-up file, so it
  // works from PATH alone; a system-wide /etc/startup.mk still wins.
  std::error_code error;
  if (std::getenv("ROOTDIR") == nullptr && !std::filesystem::exists(facts.startup_file, error)) {
    if (std::optional<std::string> own = installed_startup_file()) facts.startup_file = *own;
  }
  facts.switch_character = rt::kSwitchCharacter;
  rt::DosVersion version = rt::dos_version();
  facts.os_major = version.major;
  facts.os_minor = version.minor;
  return facts;
}

void init_special_macros(MakeState& state) { init_special_macros(state, host_startup_facts()); }

}  // namespace mk
