/*
 * Wraps host calls that act on an open descriptor or on the whole process.
 */
#include "host_file.h"

#include <fcntl.h>
#include <signal.h>

namespace unshrink {

// The mask drops the file type and keeps the setuid, setgid and sticky bits.
int copy_permission_bits(int fd, const struct stat& from) { return ::fchmod(fd, from.st_mode & 07777); }

int copy_file_times(int fd, const struct stat& from) {
  struct timespec times[2] = {from.st_atim, from.st_mtim};
  return ::futimens(fd, times);
}

void let_oversize_writes_fail() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace unshrink
