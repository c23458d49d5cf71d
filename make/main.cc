// make: reads the makefiles and brings the goals up to date.
#include <malloc.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "make/diagnostics.h"
#include "make/make_state.h"
#include "make/run_flow.h"

int main(int argc, char** argv) {
  // The goals are made on a second thread only for its large stack; one
  // malloc arena keeps it from holding memory of its own.
  mallopt(M_ARENA_MAX, 1);
  // make keeps its tables until the process ends, and the end of the
  // process frees them at once: freeing a large project's records one by
  // one would only add to every run.
  static mk::MakeState& state = *new mk::MakeState;
  int status = mk::kExitFatal;
  try {
    status = mk::run_make(state, std::vector<std::string>(argv, argv + argc));
  } catch (const mk::MakeExit& exit) {
    status = exit.status;
  } catch (const std::bad_alloc&) {
    try {
      mk::report_out_of_memory(state);
    } catch (const mk::MakeExit& exit) {
      status = exit.status;
    }
  }
  std::cout.flush();
  std::cerr.flush();
  return status;
}
