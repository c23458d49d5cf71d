#pragma once
// The one place where the tools touch the host's file system. Every name
// may carry a drive letter ("c:/src/x.c"); the letter X names the directory
// in the environment variable DRIVE_X. An unmapped drive fails with
// errno = kInvalidDriveErrno ("invalid drive specified"). Functions keep the
// POSIX conventions: -1 and errno on failure.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

constexpr char kSwitchCharacter = '-';

// The drive letter of a path ('a'..'z'), or 0 when it has none.
char drive_letter(std::string_view path);

// The host path for a name: the drive's directory put in place of "X:",
// with the backslashes of the rest written as "/" ("c:\\src\\x.c" and
// "c:src/x.c" both give $DRIVE_C/src/x.c); names without a drive letter are
// host paths and stay as they are.
std::optional<std::string> resolve_path(std::string_view path);

int open_file(std::string_view path, int flags, mode_t mode = 0666);
int stat_file(std::string_view path, struct stat& info);
int lstat_file(std::string_view path, struct stat& info);
int access_file(std::string_view path, int mode);
int remove_file(std::string_view path);
int remove_directory(std::string_view path);
int make_directory(std::string_view path, mode_t mode = 0777);
int change_directory(std::string_view path);
// Sets access and modification times (seconds); -1 for "now".
int set_file_times(std::string_view path, std::int64_t access_time, std::int64_t modify_time);
// Names on two different drive letters fail with EXDEV ("not the same
// device"); a name without a letter is a host path and may pair with any
// drive. An existing target is replaced.
int rename_file(std::string_view from, std::string_view to);
// Names in a directory, without "." and "..", in the order the host gives.
std::optional<std::vector<std::string>> list_directory(std::string_view path);

// Descriptor operations, so that callers need no POSIX header of their own.
long read_fd(int fd, void* buffer, std::size_t size);
// Writes everything or fails; a short write after an error returns -1.
long write_fd(int fd, const void* buffer, std::size_t size);
int close_fd(int fd);
int sync_fd(int fd);
int stat_fd(int fd, struct stat& info);
std::int64_t seek_fd(int fd, std::int64_t offset, int whence);
int truncate_fd(int fd, std::int64_t length);
bool is_terminal(int fd);
// Lets a pipe hold at least `size` bytes, as far as the host allows, so that
// a writer of large blocks is not woken for every few pages the reader
// takes. The pipe's capacity afterwards; -1 for a descriptor that is not a
// pipe or whose capacity cannot be had.
long widen_pipe(int fd, std::size_t size);
// Carry another file's permission bits and time stamps (to the nanosecond)
// over to an open file.
int copy_permission_bits(int fd, const struct stat& from);
int copy_file_times(int fd, const struct stat& from);

// The current directory as the host reports it.
std::optional<std::string> current_directory();
// realpath of the resolved name.
std::optional<std::string> canonical_name(std::string_view path);

struct DiskSpace {
  std::uint64_t free_bytes = 0;
  std::uint64_t cluster_size = 0;
};
// Free space and cluster size of the file system that holds a directory.
std::optional<DiskSpace> disk_space(std::string_view directory);

}  // namespace rt
