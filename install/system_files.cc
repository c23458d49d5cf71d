/*
 * Builds the error box text for a failed write, with the caller's closing line last.
 */
#include "install/system_files.h"

#include "runtime/error_text.h"

namespace install {

std::string unable_to_write(std::string_view path, int error, std::string_view last) {
  return "ERROR\nUnable to write file \"" + std::string(path) + "\":\n" +
         rt::host_error_text(error) + "\n" + std::string(last);
}

}  // namespace install
