/*
 * Turns host errno values into DOS-style error numbers and the wording printed for them.
 * host_error_text joins the two halves: it looks the errno up in one constant table, takes the
 * text for the number found from the other, and falls back to the host's wording when there is no
 * row.
 */
#include "error_text.h"

#include <cerrno>
#include <cstring>

namespace rt {
namespace {

// The index is the DOS number, so order matters: entry 15 is the text for kInvalidDrive. Fillers
// such as "error 14" hold their place; dropping one would shift every text after it.
constexpr const char* kTexts[] = {
    "error 0",
    "invalid function number",
    "no such file or directory",
    "not a directory or path not found",
    "too many open files",
    "access denied",
    "invalid handle",
    "memory control blocks destroyed",
    "insufficient memory",
    "invalid memory block address",
    "invalid environment",
    "invalid format",
    "invalid access code",
    "invalid data",
    "error 14",
    "invalid drive specified",
    "attempt to remove the current directory",
    "not the same device",
    "no more files",
    "write protected disk",
    "unknown unit",
    "drive not ready",
    "unknown command",
    "CRC error",
    "bad request structure length",
    "seek error",
    "unknown media type",
    "sector not found",
    "printer out of paper",
    "write fault",
    "read fault",
    "general failure",
    "sharing violation",
    "argument too large",
    "result too large",
    "no such process",
    "no space left on device",
    "directory not empty",
};

struct ErrnoRow {
  int host;
  int dos;
};

// Several errnos may share a number: EACCES, EPERM and EISDIR all become kAccessDenied, so the
// mapping cannot be reversed.
constexpr ErrnoRow kErrnoRows[] = {
    {ENOENT, kNoSuchFile},      {ENOTDIR, kPathNotFound},     {EMFILE, kTooManyOpenFiles},
    {EACCES, kAccessDenied},    {EPERM, kAccessDenied},       {EISDIR, kAccessDenied},
    {EBADF, kInvalidHandle},    {ENOMEM, kInsufficientMemory}, {E2BIG, kInvalidEnvironment},
    {ENOEXEC, kInvalidFormat},  {EINVAL, kInvalidData},       {EXDEV, kNotSameDevice},
    {EROFS, kWriteProtected},   {EIO, kGeneralFailure},       {EBUSY, kSharingViolation},
    {ETXTBSY, kSharingViolation}, {EDOM, kArgumentTooLarge},  {ERANGE, kResultTooLarge},
    {ESRCH, kNoSuchProcess},    {ENOSPC, kNoSpace},           {ENOTEMPTY, kDirectoryNotEmpty},
    {EEXIST, kAlreadyExists},   {ENAMETOOLONG, kNameTooLong}, {kInvalidDriveErrno, kInvalidDrive},
};

}  // namespace

const char* error_text(int number) {
  // The negative numbers cannot index the table, so they are answered before the range check.
  switch (number) {
    case kUnknownError: return "unknown error";
    case kAlreadyExists: return "already exists";
    case kNameTooLong: return "name too long";
    default: break;
  }
  if (number >= 0 && number < static_cast<int>(std::size(kTexts))) return kTexts[number];
  return "unknown error";
}

int dos_error_number(int host_errno) {
  for (const ErrnoRow& row : kErrnoRows)
    if (row.host == host_errno) return row.dos;
  // No row maps to 0, so 0 can mean "not found". Negative results are real matches; callers must
  // compare with 0, not test the sign.
  return 0;
}

std::string host_error_text(int host_errno) {
  if (host_errno == 0) return error_text(0);
  int dos = dos_error_number(host_errno);
  if (dos != 0) return error_text(dos);
  return std::strerror(host_errno);
}

}  // namespace rt
