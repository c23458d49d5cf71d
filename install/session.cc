/*
 * Turns script letters into variable numbers and gathers the DRIVE_A to DRIVE_Z settings of this
 * process as "NAME=value" strings, leaving out the drives that have none.
 */
#include "install/session.h"

#include <cstdlib>

namespace install {

int Variables::number_of(char letter) {
  if (letter >= 'a' && letter <= 'z') return letter - 'a' + 1;
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  return -1;
}

std::vector<std::string> drive_environment_of_process() {
  std::vector<std::string> strings;
  std::string name = "DRIVE_A";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    name.back() = letter;
    if (const char* value = std::getenv(name.c_str())) strings.push_back(name + "=" + value);
  }
  return strings;
}

}  // namespace install
