#pragma once
#include <string>

namespace chgscan {

// A failure while reading one of the inputs, thrown out of the comparison.
struct InputError {
  std::string name;       // the file name as given on the command line
  int error_number = 0;   // host errno of a failed read or seek
  bool shrank = false;    // bytes seen before were missing when read again
};

}  // namespace chgscan
