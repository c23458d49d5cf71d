/*
 * Pins down the runtime's error numbers and their texts. A host errno is first mapped to a
 * DOS-style number by dos_error_number, and error_text turns such a number into a message;
 * host_error_text joins the two steps and falls back on the host's own wording where the mapping
 * has no entry.
 */
#include "runtime/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The table covers -3 to 37, and numbers just outside it, such as -4 and 38, give "unknown error".
// Within it 0 and 14 have no wording of their own and show the number instead.
TEST(ErrorText, EveryRowOfTheTable) {
  struct Row {
    int number;
    const char* text;
  };
  const Row rows[] = {
      {-1, "unknown error"},
      {-2, "already exists"},
      {-3, "name too long"},
      {0, "error 0"},
      {1, "invalid function number"},
      {2, "no such file or directory"},
      {3, "not a directory or path not found"},
      {4, "too many open files"},
      {5, "access denied"},
      {6, "invalid handle"},
      {7, "memory control blocks destroyed"},
      {8, "insufficient memory"},
      {9, "invalid memory block address"},
      {10, "invalid environment"},
      {11, "invalid format"},
      {12, "invalid access code"},
      {13, "invalid data"},
      {14, "error 14"},
      {15, "invalid drive specified"},
      {16, "attempt to remove the current directory"},
      {17, "not the same device"},
      {18, "no more files"},
      {19, "write protected disk"},
      {20, "unknown unit"},
      {21, "drive not ready"},
      {22, "unknown command"},
      {23, "CRC error"},
      {24, "bad request structure length"},
      {25, "seek error"},
      {26, "unknown media type"},
      {27, "sector not found"},
      {28, "printer out of paper"},
      {29, "write fault"},
      {30, "read fault"},
      {31, "general failure"},
      {32, "sharing violation"},
      {33, "argument too large"},
      {34, "result too large"},
      {35, "no such process"},
      {36, "no space left on device"},
      {37, "directory not empty"},
      {38, "unknown error"},
      {-4, "unknown error"},
      {1000, "unknown error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_STREQ(rt::error_text(row.number), row.text);
  }
}

// Several host errors may share a number: EACCES, EPERM and EISDIR all become 5, EBUSY and ETXTBSY
// both become 32. Going back from the number to the errno is therefore not possible. An errno
// without an entry, like ECONNREFUSED, gives 0, the same as no error.
TEST(ErrorText, HostErrorsMapToDosNumbers) {
  struct Row {
    int host;
    int dos;
  };
  const Row rows[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EMFILE, 4},  {EACCES, 5},  {EPERM, 5},   {EISDIR, 5},
      {EBADF, 6},   {ENOMEM, 8},  {E2BIG, 10},  {ENOEXEC, 11}, {EINVAL, 13}, {EXDEV, 17},
      {EROFS, 19},  {EIO, 31},    {EBUSY, 32},  {ETXTBSY, 32}, {EDOM, 33},  {ERANGE, 34},
      {ESRCH, 35},  {ENOSPC, 36}, {ENOTEMPTY, 37}, {EEXIST, -2}, {ENAMETOOLONG, -3},
      {rt::kInvalidDriveErrno, 15}, {ECONNREFUSED, 0},  {0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.host);
    EXPECT_EQ(rt::dos_error_number(row.host), row.dos);
  }
}

// ECONNREFUSED maps to 0, whose table text would be "error 0"; the host's message is used in its
// place.
TEST(ErrorText, HostErrorWithoutRowKeepsHostText) {
  EXPECT_EQ(rt::host_error_text(ENOENT), "no such file or directory");
  EXPECT_EQ(rt::host_error_text(ECONNREFUSED), "Connection refused");
}

}  // namespace
