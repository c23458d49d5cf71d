#pragma once
#include <string>

namespace rt {

// DOS-style error numbers as the tools report them: DOS extended codes 1-32,
// library codes 33-37 and three negative values of this layer.
enum ErrorNumber : int {
  kUnknownError = -1,
  kAlreadyExists = -2,
  kNameTooLong = -3,
  kInvalidFunction = 1,
  kNoSuchFile = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kInvalidEnvironment = 10,
  kInvalidFormat = 11,
  kInvalidData = 13,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kWriteProtected = 19,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kArgumentTooLarge = 33,
  kResultTooLarge = 34,
  kNoSuchProcess = 35,
  kNoSpace = 36,
  kDirectoryNotEmpty = 37,
};

// The fixed text of a DOS error number; "unknown error" outside the table.
const char* error_text(int number);

// The DOS number for a host errno value, or 0 when the table has no row.
int dos_error_number(int host_errno);

// What a report prints for a host errno: the DOS text when the errno has a
// row, else the host's own text so that nothing is lost.
std::string host_error_text(int host_errno);

// The host errno this layer uses for "invalid drive specified" (an unmapped
// drive letter), which the host has no name for.
constexpr int kInvalidDriveErrno = 19;  // ENODEV

}  // namespace rt
