#pragma once
// How much of the running thread's stack is left. Function calls of the
// expander recurse through the text they expand; a makefile can nest them
// (or recurse through $(call)) deeper than any stack holds, and must get
// an error rather than a crash.
#include <cstddef>

namespace mk {

// Below this much room left, make stops nesting calls. One more level of
// a function call with its arguments and the plain references inside them
// fits in it many times over, also with the sanitizers' larger frames.
constexpr std::size_t kStackReserve = std::size_t{1} << 20;

// True when the thread's stack has less than reserve bytes left below the
// caller; false when the stack's bounds cannot be learnt.
bool stack_nearly_full(std::size_t reserve = kStackReserve);

}  // namespace mk
