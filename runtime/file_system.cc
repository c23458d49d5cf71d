/*
 * Wraps the host's POSIX file calls so that names with drive letters work in them. Calls that take
 * a name pass it through resolve_path first, many by way of on_host_path, so an unmapped drive
 * fails with errno set before the host is asked anything. Calls that take a descriptor go straight
 * to the host. No mapping is cached: DRIVE_X is read again for each name with a letter, so a
 * changed environment takes effect at the next call.
 */
#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "error_text.h"

namespace rt {

char drive_letter(std::string_view path) {
  // Only the first two characters decide, so "C:" alone gives 'c'. The cast keeps isalpha defined
  // for bytes above 127.
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    return static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
  return 0;
}

std::optional<std::string> resolve_path(std::string_view path) {
  char drive = drive_letter(path);
  if (drive == 0) return std::string(path);
  char variable[] = "DRIVE_X";
  // Index 6 is the X of "DRIVE_X", so "c:" and "C:" both look up DRIVE_C.
  variable[6] = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  const char* directory = std::getenv(variable);
  // An empty value counts as unmapped, which also means host.back() below has a character to look
  // at.
  if (directory == nullptr || *directory == '\0') {
    errno = kInvalidDriveErrno;
    return std::nullopt;
  }
  // A name on a drive is a DOS name: "\\" separates like "/", and the rest
  // is placed under the drive's directory whether it starts with one or not.
  std::string host(directory);
  // With DRIVE_C=/work, "c:\\src\\x.c" loses the letter and the leading separator and ends as
  // /work/src/x.c; "c:" alone gives /work.
  std::string_view rest = path.substr(2);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  if (rest.empty()) return host;
  // A drive mapped to "/" or to a name ending in "/" gets no second slash.
  if (host.back() != '/') host += '/';
  for (char c : rest) host += c == '\\' ? '/' : c;
  return host;
}

namespace {
// Runs an operation on the host name of a path, or fails as resolve_path did.
template <typename Op>
int on_host_path(std::string_view path, Op op) {
  auto host = resolve_path(path);
  if (!host) return -1;
  // The pointer is valid only while op runs, since host is destroyed on return.
  return op(host->c_str());
}
}  // namespace

int open_file(std::string_view path, int flags, mode_t mode) {
  // O_CLOEXEC keeps the descriptor from leaking into programs started later by exec.
  return on_host_path(path, [&](const char* p) { return ::open(p, flags | O_CLOEXEC, mode); });
}

int stat_file(std::string_view path, struct stat& info) {
  return on_host_path(path, [&](const char* p) { return ::stat(p, &info); });
}

int lstat_file(std::string_view path, struct stat& info) {
  return on_host_path(path, [&](const char* p) { return ::lstat(p, &info); });
}

int access_file(std::string_view path, int mode) {
  return on_host_path(path, [&](const char* p) { return ::access(p, mode); });
}

int remove_file(std::string_view path) {
  return on_host_path(path, [](const char* p) { return ::unlink(p); });
}

int remove_directory(std::string_view path) {
  return on_host_path(path, [](const char* p) { return ::rmdir(p); });
}

int make_directory(std::string_view path, mode_t mode) {
  return on_host_path(path, [&](const char* p) { return ::mkdir(p, mode); });
}

int change_directory(std::string_view path) {
  return on_host_path(path, [](const char* p) { return ::chdir(p); });
}

int set_file_times(std::string_view path, std::int64_t access_time, std::int64_t modify_time) {
  return on_host_path(path, [&](const char* p) {
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(access_time);
    // With UTIME_NOW the host ignores tv_sec, so any negative value means the current time,
    // separately for each of the two stamps.
    times[0].tv_nsec = access_time < 0 ? UTIME_NOW : 0;
    times[1].tv_sec = static_cast<time_t>(modify_time);
    times[1].tv_nsec = modify_time < 0 ? UTIME_NOW : 0;
    return ::utimensat(AT_FDCWD, p, times, 0);
  });
}

int rename_file(std::string_view from, std::string_view to) {
  char from_drive = drive_letter(from);
  char to_drive = drive_letter(to);
  // A name without a letter is a host path, not one on another drive.
  if (from_drive != 0 && to_drive != 0 && from_drive != to_drive) {
    // The letters are compared before they are resolved, so two drives mapped to the same
    // directory still count as different devices.
    errno = EXDEV;
    return -1;
  }
  auto host_from = resolve_path(from);
  if (!host_from) return -1;
  auto host_to = resolve_path(to);
  if (!host_to) return -1;
  return ::rename(host_from->c_str(), host_to->c_str());
}

std::optional<std::vector<std::string>> list_directory(std::string_view path) {
  auto host = resolve_path(path);
  if (!host) return std::nullopt;
  DIR* dir = ::opendir(host->c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

long read_fd(int fd, void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    // A signal that arrives before any data restarts the read; 0 at end of file is returned as it
    // is.
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

long write_fd(int fd, const void* buffer, std::size_t size) {
  const char* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // The host may take only part of the data, as a pipe can, so each round goes on from the first
    // unwritten byte.
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

int close_fd(int fd) { return ::close(fd); }
int sync_fd(int fd) { return ::fsync(fd); }
int stat_fd(int fd, struct stat& info) { return ::fstat(fd, &info); }
std::int64_t seek_fd(int fd, std::int64_t offset, int whence) { return ::lseek(fd, offset, whence); }
int truncate_fd(int fd, std::int64_t length) { return ::ftruncate(fd, length); }
bool is_terminal(int fd) { return ::isatty(fd) == 1; }

long widen_pipe(int fd, std::size_t size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return -1;
  int now = ::fcntl(fd, F_GETPIPE_SZ);
  // The capacity is only ever raised: a pipe already large enough is left alone.
  if (now < 0 || static_cast<std::size_t>(now) >= size) return now;
  // Refused above the host's limit or the user's share of pipe memory: the
  // pipe stays as it was.
  int widened = ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size));
  // The host may round the request up, so its answer is returned and not the requested size.
  return widened < 0 ? now : widened;
}

// The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky bits.
int copy_permission_bits(int fd, const struct stat& from) { return ::fchmod(fd, from.st_mode & 07777); }

int copy_file_times(int fd, const struct stat& from) {
  struct timespec times[2] = {from.st_atim, from.st_mtim};
  return ::futimens(fd, times);
}

std::optional<std::string> current_directory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd fills only part of the buffer, so the string is cut at the NUL.
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    // ERANGE alone means the buffer was too small, and it then doubles (256, 512, 1024); any other
    // error would repeat forever.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> canonical_name(std::string_view path) {
  auto host = resolve_path(path);
  if (!host) return std::nullopt;
  // Given nullptr, realpath allocates the result itself, so it must go back through free once
  // copied.
  char* real = ::realpath(host->c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string result(real);
  std::free(real);
  return result;
}

std::optional<DiskSpace> disk_space(std::string_view directory) {
  auto host = resolve_path(directory);
  if (!host) return std::nullopt;
  struct statvfs info {};
  if (::statvfs(host->c_str(), &info) != 0) return std::nullopt;
  DiskSpace space;
  space.cluster_size = info.f_frsize;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize; widening first keeps
  // the product from overflowing where the host's types are 32 bits.
  space.free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  return space;
}

}  // namespace rt
