// symrestore: appends the public symbols and line numbers of a linker map
// to a stripped DOS executable.
#include <string>
#include <vector>

#include "tools/symrestore/symrestore.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return symrestore::run(args);
}
