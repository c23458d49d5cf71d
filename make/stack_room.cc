#include "make/stack_room.h"

#include <pthread.h>

#include <cstdint>

namespace mk {
namespace {

// The lowest address of this thread's stack (stacks grow down), 0 when
// unknown; learnt once per thread.
std::uintptr_t stack_low() {
  thread_local std::uintptr_t low = [] {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t{0};
    void* address = nullptr;
    std::size_t size = 0;
    int got = pthread_attr_getstack(&attributes, &address, &size);
    pthread_attr_destroy(&attributes);
    return got == 0 ? reinterpret_cast<std::uintptr_t>(address) : std::uintptr_t{0};
  }();
  return low;
}

}  // namespace

bool stack_nearly_full(std::size_t reserve) {
  std::uintptr_t low = stack_low();
  if (low == 0) return false;
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < low + reserve;
}

}  // namespace mk
