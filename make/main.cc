// make: reads the makefiles and brings the goals up to date.
#include <iostream>
#include <string>
#include <vector>

#include "make/make_state.h"
#include "make/run_flow.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  mk::MakeState state;
  int status;
  try {
    status = mk::run_make(state, std::vector<std::string>(argv, argv + argc));
  } catch (const mk::MakeExit& exit) {
    status = exit.status;
  }
  std::cout.flush();
  std::cerr.flush();
  return status;
}
