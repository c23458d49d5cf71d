#pragma once

namespace chgscan {

constexpr int kEqualStatus = 0;
constexpr int kDifferentStatus = 1;
constexpr int kTroubleStatus = 2;
constexpr int kNoMemoryStatus = 1;

// The whole program after the program name is set: returns the exit status.
int run_program(int argc, char* const* argv);

}  // namespace chgscan
