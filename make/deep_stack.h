#pragma once
// Runs a function on a thread with a large stack and waits for it. The
// update engine walks the prerequisite graph recursively; a chain of tens
// of thousands of targets would overflow the ordinary 8 MB stack. The
// caller's thread waits, so nothing runs concurrently; an exception thrown
// by the function is rethrown in the caller.
#include <cstddef>
#include <functional>

namespace mk {

// Room for chains of about a million targets; pages are only used as the
// recursion reaches them.
constexpr std::size_t kDeepStackSize = std::size_t{512} << 20;

// Calls work on the large stack (or directly, when no such thread can be
// started).
void run_on_deep_stack(const std::function<void()>& work);

}  // namespace mk
