#pragma once
// The few host file services unshrink needs beyond the run-time layer:
// carrying a file's permission bits and time stamps (to the nanosecond)
// over to another open file, and letting a write past the file-size limit
// fail with an error instead of ending the program.
#include <sys/stat.h>

namespace unshrink {

// 0, or -1 with errno.
int copy_permission_bits(int fd, const struct stat& from);
int copy_file_times(int fd, const struct stat& from);
void let_oversize_writes_fail();

}  // namespace unshrink
