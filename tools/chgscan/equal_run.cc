#include "equal_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "input_error.h"

namespace chgscan {
namespace {

// As large as the comparison's own reads; the four in use stay in the cache.
constexpr std::size_t kPiece = std::size_t{1} << 18;
// What one thread takes at a time: the most either does past the end.
constexpr std::int64_t kStretch = std::int64_t{1} << 20;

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

// Where the run ends, as far as the threads have found: the earliest of
// the differences, short reads and failed reads met.
struct RunEnd {
  std::mutex mutex;
  std::atomic<std::int64_t> at;
  int error = 0;  // errno of a failed read at `at`
  const std::string* failed = nullptr;

  explicit RunEnd(std::int64_t length) : at(length) {}
  void found(std::int64_t position, int error_number, const std::string* name) {
    std::lock_guard lock(mutex);
    if (position >= at.load()) return;
    at = position;
    error = error_number;
    failed = name;
  }
};

// Compares the stretches it takes until there are none left before the
// end found so far.
void compare_stretches(const RunInput& a, const RunInput& b, std::int64_t length, std::atomic<std::int64_t>& next,
                       RunEnd& end, unsigned char* piece_a, unsigned char* piece_b) {
  for (;;) {
    std::int64_t from = next.fetch_add(kStretch);
    std::int64_t to = std::min(from + kStretch, length);
    for (std::int64_t at = from; at < to; at += static_cast<std::int64_t>(kPiece)) {
      if (at >= end.at.load(std::memory_order_relaxed)) return;
      std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kPiece, to - at));
      long got_a = read_at(a.fd, piece_a, n, a.offset + at);
      long got_b = got_a < 0 ? 0 : read_at(b.fd, piece_b, n, b.offset + at);
      if (got_a < 0 || got_b < 0) {
        end.found(at, errno, got_a < 0 ? &a.name : &b.name);
        return;
      }
      std::size_t both = std::min(static_cast<std::size_t>(got_a), static_cast<std::size_t>(got_b));
      std::size_t same = first_mismatch(piece_a, piece_b, both);
      if (same < n) {
        end.found(at + static_cast<std::int64_t>(same), 0, nullptr);
        return;
      }
    }
    if (to >= length) return;
  }
}

}  // namespace

std::int64_t equal_run(const RunInput& first, const RunInput& second, std::int64_t length) {
  RunEnd end(length);
  std::atomic<std::int64_t> next{0};
  try {
    std::vector<unsigned char> pieces(4 * kPiece);
    unsigned char* p = pieces.data();
    std::thread helper(
        [&] { compare_stretches(first, second, length, next, end, p + 2 * kPiece, p + 3 * kPiece); });
    compare_stretches(first, second, length, next, end, p, p + kPiece);
    helper.join();
  } catch (const std::system_error&) {
    return -1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (end.failed != nullptr) throw InputError{*end.failed, end.error, false};
  return end.at.load();
}

}  // namespace chgscan
