/*
 * Answers what the tools ask about the machine: version, boot drive, processor, identity and
 * usable processors. The environment is asked first for the version and the boot drive, with the
 * kernel release or a fixed value behind it. system_identity builds its text fields from the other
 * functions here and cuts them to kIdentityFieldLength. Nothing is cached, so each call looks
 * again.
 */
#include "system_info.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace rt {
namespace {

// Reads a decimal number; false when there is none or it is too large.
bool read_number(std::string_view& text, int& value) {
  std::size_t digits = 0;
  long long accumulated = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
    accumulated = accumulated * 10 + (text[digits] - '0');
    // Checked after every digit, so the long long cannot overflow: 2147483647 is read, 2147483648
    // is refused. On failure neither text nor value has changed.
    if (accumulated > INT_MAX) return false;
    ++digits;
  }
  if (digits == 0) return false;
  value = static_cast<int>(accumulated);
  text.remove_prefix(digits);
  return true;
}

}  // namespace

bool parse_version(const char* text, DosVersion& version) {
  if (text == nullptr) return false;
  std::string_view rest(text);
  DosVersion parsed;
  if (!read_number(rest, parsed.major)) return false;
  if (rest.empty() || rest.front() != '.') return false;
  rest.remove_prefix(1);
  // Nothing may follow the second number: "5.0" is accepted, "5", "5." and "5.0a" are not. The
  // caller's version is written only after the whole text has passed.
  if (!read_number(rest, parsed.minor) || !rest.empty()) return false;
  version = parsed;
  return true;
}

DosVersion dos_version() {
  DosVersion version;
  if (parse_version(std::getenv("DOSVERSION"), version)) return version;
  struct utsname host {};
  if (::uname(&host) == 0) {
    // "6.1.0-18-amd64": the first two numbers.
    std::string_view release(host.release);
    DosVersion kernel;
    if (read_number(release, kernel.major)) {
      if (!release.empty() && release.front() == '.') {
        release.remove_prefix(1);
        // The result may be ignored: without a readable second number, minor keeps its default.
        read_number(release, kernel.minor);
      }
      return kernel;
    }
  }
  return version;
}

char boot_drive() {
  const char* value = std::getenv("BOOTDRIVE");
  if (value != nullptr && std::isalpha(static_cast<unsigned char>(value[0])))
    return static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
  return 'c';
}

int processor_family() {
#if defined(__i386__) || defined(__x86_64__)
  return 486;  // the highest class the tools know
#else
  return 0;
#endif
}

std::string node_name_from(const std::string& host_name) {
  std::string node;
  // The limit counts characters of the host name, so a skipped dot still uses up a place.
  // "My.Host" gives "myhost" when the limit allows.
  for (std::size_t i = 0; i < host_name.size() && i < kIdentityFieldLength; ++i) {
    unsigned char c = static_cast<unsigned char>(host_name[i]);
    if (c == '.') continue;
    node += static_cast<char>(std::tolower(c));
  }
  return node;
}

std::string machine_name_for(int family) {
  // 486 gives "iAPX486", 30 gives "NEC V30", and 0, for other processors, "UNKNOWN".
  if (family > 85) return "iAPX" + std::to_string(family);
  if (family > 0) return "NEC V" + std::to_string(family);
  return "UNKNOWN";
}

int system_identity(SystemIdentity& identity) {
  identity.sysname = "DOS";
  std::string host(HOST_NAME_MAX + 1, '\0');
  identity.nodename =
      ::gethostname(host.data(), host.size() - 1) == 0 ? node_name_from(host.c_str()) : "";
  DosVersion version = dos_version();
  identity.release = std::to_string(version.minor).substr(0, kIdentityFieldLength);
  // A major number of 0 is reported as 1.
  identity.version = std::to_string(version.major == 0 ? 1 : version.major).substr(0, kIdentityFieldLength);
  identity.machine = machine_name_for(processor_family()).substr(0, kIdentityFieldLength);
  return 0;
}

unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts the processors this process may run on, which can be fewer than the
  // machine has. A failed call gives 1, so callers never see 0.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace rt
