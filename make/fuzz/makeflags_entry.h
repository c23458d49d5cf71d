#pragma once
#include <cstddef>
#include <cstdint>

namespace mk {

// One fuzz input as a parent's MAKEFLAGS. When its letters are all options
// of this make (so that a run goes on to start children), the value handed
// to the children must read back as the same letters and assignments;
// otherwise the input ends the process (abort), which is the failure.
int fuzz_makeflags_one(const std::uint8_t* data, std::size_t size);

}  // namespace mk
