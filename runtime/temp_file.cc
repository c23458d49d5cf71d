/*
 * Finds a usable directory, then tries generated names in it until one is free. The directory is
 * settled once per request, and format_name turns the process tag and a running counter into each
 * name. make_temp_name only looks for a free name, while create_temp_file opens the file and hands
 * its descriptor to the caller. The counter belongs to the namer and moves on with every try, so
 * later requests continue after the names already tried.
 */
#include "temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "file_system.h"
#include "root_path.h"

namespace rt {
namespace {

// Creating an entry needs write and search permission; read permission is not asked for.
bool usable_directory(const char* directory) {
  if (directory == nullptr || *directory == '\0') return false;
  struct stat info {};
  if (stat_file(directory, info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return access_file(directory, W_OK | X_OK) == 0;
}

}  // namespace

std::optional<std::string> TempNamer::choose_directory(const char* directory) {
  return choose_directory(directory, root_map());
}

std::optional<std::string> TempNamer::choose_directory(const char* directory, RootMap& roots) {
  if (usable_directory(directory)) return std::string(directory);
  const char* tmpdir = std::getenv("TMPDIR");
  if (usable_directory(tmpdir)) return std::string(tmpdir);
  std::string mapped = roots.map_root_path("/tmp");
  if (usable_directory(mapped.c_str())) return mapped;
  if (usable_directory(".")) return std::string(".");
  // Replaces whatever the last probe left in errno, so callers see one code for this case.
  errno = ENOENT;
  return std::nullopt;
}

std::string TempNamer::format_name(std::string_view directory, std::string_view prefix,
                                   unsigned process_tag, unsigned counter) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  name.reserve(directory.size() + 14);
  for (char c : directory) name += c == '\\' ? '/' : c;
  if (name.empty() || name.back() != '/') name += '/';
  name.append(prefix.substr(0, kPrefixLength));
  for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(process_tag >> shift) & 0xF];
  name += '.';
  // Base-26 digits, highest first: counter 27 gives 0, 1, 1 and so "abb". The remainder on the
  // first digit wraps 17576 back to "aaa".
  name += static_cast<char>('a' + (counter / 676) % 26);
  name += static_cast<char>('a' + (counter / 26) % 26);
  name += static_cast<char>('a' + counter % 26);
  return name;
}

unsigned TempNamer::process_tag() { return static_cast<unsigned>(::getpid()) & 0xFFFFu; }

// The shared map is looked up at the time of use, so a default namer holds no pointer to it.
RootMap& TempNamer::roots() const { return roots_ != nullptr ? *roots_ : root_map(); }

std::optional<std::string> TempNamer::make_temp_name(const char* directory,
                                                     std::string_view prefix) {
  auto chosen = choose_directory(directory, roots());
  if (!chosen) return std::nullopt;
  unsigned tag = process_tag();
  for (unsigned tried = 0; tried < kNameCount; ++tried) {
    std::string name = format_name(*chosen, prefix, tag, counter_++);
    struct stat info {};
    if (lstat_file(name, info) == 0) continue;
    if (errno == ENOENT) return name;
    // Any other failure (a name too long, an I/O error) is the same for
    // every name of the directory.
    return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

std::optional<TempNamer::Created> TempNamer::create_temp_file(const char* directory,
                                                              std::string_view prefix) {
  auto chosen = choose_directory(directory, roots());
  if (!chosen) return std::nullopt;
  unsigned tag = process_tag();
  for (unsigned tried = 0; tried < kNameCount; ++tried) {
    std::string name = format_name(*chosen, prefix, tag, counter_++);
    // O_EXCL makes the existence test and the creation one step, so of two processes trying the
    // same name only one gets it.
    int fd = open_file(name, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) return Created{std::move(name), fd};
    if (errno != EEXIST) return std::nullopt;
  }
  errno = EEXIST;
  return std::nullopt;
}

TempNamer& temp_namer() {
  static TempNamer namer;
  return namer;
}

}  // namespace rt
