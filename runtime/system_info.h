#pragma once
#include <string>

namespace rt {

struct DosVersion {
  int major = 0;
  int minor = 0;
};
// DOSVERSION ("major.minor") when set and readable, else the kernel's
// release numbers.
DosVersion dos_version();

// The letter in BOOTDRIVE (lower-case) when set, else 'c'.
char boot_drive();

// 86, 186, ... 486, or 0 when the family is not determined.
int processor_family();

constexpr std::size_t kIdentityFieldLength = 8;

// Five fields of at most 8 characters each.
struct SystemIdentity {
  std::string sysname;   // "DOS"
  std::string nodename;  // host name, at most 8, dots left out, lower-case
  std::string release;   // minor version
  std::string version;   // major version (0 counts as 1)
  std::string machine;   // "iAPX486", "NEC V%d" or "UNKNOWN"
};
int system_identity(SystemIdentity& identity);

// Processors this process may run on (at least 1).
unsigned usable_processors();

// The parts of system_identity, for tests.
std::string node_name_from(const std::string& host_name);
std::string machine_name_for(int family);
// "major.minor" read strictly; false for anything else.
bool parse_version(const char* text, DosVersion& version);

}  // namespace rt
