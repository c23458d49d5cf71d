#include "equal_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "input_error.h"

namespace chgscan {
namespace {

// As large as the comparison's own reads; four of them stay in the cache.
constexpr std::size_t kPiece = std::size_t{1} << 18;

// Up to `size` bytes at `offset`: fewer only at the end of the file; -1
// with errno set when a read fails.
long read_at(int fd, unsigned char* buffer, std::size_t size, std::int64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, buffer + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

struct Half {
  std::int64_t from = 0, to = 0;  // the part of the run it compares
  std::int64_t end = 0;           // first index not known to agree
  int error = 0;                  // errno of a failed read at `end`
  const std::string* failed = nullptr;
};

// Compares the half until it finds where the run ends, or until the other
// half has found an end before this half begins.
void compare_half(const RunInput& a, const RunInput& b, Half& half, const std::atomic<bool>& ended_before,
                  unsigned char* piece_a, unsigned char* piece_b) {
  for (std::int64_t at = half.from; at < half.to;) {
    if (ended_before.load(std::memory_order_relaxed)) break;
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, half.to - at));
    long got_a = read_at(a.fd, piece_a, n, a.offset + at);
    long got_b = got_a < 0 ? 0 : read_at(b.fd, piece_b, n, b.offset + at);
    if (got_a < 0 || got_b < 0) {
      half.error = errno;
      half.failed = got_a < 0 ? &a.name : &b.name;
      half.end = at;
      return;
    }
    std::size_t both = std::min(static_cast<std::size_t>(got_a), static_cast<std::size_t>(got_b));
    std::size_t same = first_mismatch(piece_a, piece_b, both);
    if (same < n) {
      half.end = at + static_cast<std::int64_t>(same);
      return;
    }
    at += static_cast<std::int64_t>(n);
  }
  half.end = half.to;
}

}  // namespace

std::int64_t equal_run(const RunInput& first, const RunInput& second, std::int64_t length) {
  Half front, back;
  front.to = back.from = length / 2;
  back.to = length;
  std::atomic<bool> front_ended{false};
  const std::atomic<bool> never{false};
  try {
    std::vector<unsigned char> pieces(4 * kPiece);
    unsigned char* p = pieces.data();
    std::thread helper([&] { compare_half(first, second, back, front_ended, p + 2 * kPiece, p + 3 * kPiece); });
    compare_half(first, second, front, never, p, p + kPiece);
    if (front.end < front.to) front_ended = true;
    helper.join();
  } catch (const std::system_error&) {
    return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The back half counts only when the front agreed all through.
  const Half& decided = front.end < front.to ? front : back;
  if (decided.failed != nullptr) throw InputError{*decided.failed, decided.error, false};
  return decided.end;
}

}  // namespace chgscan
