#pragma once
// Long runs of equal bytes, where the comparison spends its time when the
// inputs agree: two threads take the run's stretches in turn, each reading
// both inputs into buffers of its own, so that the copies out of the page
// cache run side by side; a stretch past the first difference found is
// not begun.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace chgscan {

// The index of the first differing byte within the first `n` bytes,
// compared a word at a time, or n rounded down to whole words when they agree.
inline std::size_t mismatch_in_words(const unsigned char* a, const unsigned char* b, std::size_t n) {
  std::size_t done = 0;
  while (done + sizeof(std::uint64_t) <= n) {
    std::uint64_t x, y;
    std::memcpy(&x, a + done, sizeof x);
    std::memcpy(&y, b + done, sizeof y);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little)
        return done + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
      while (a[done] == b[done]) ++done;
      return done;
    }
    done += sizeof x;
  }
  return done;
}

// Index of the first differing byte of two equally long runs, or n.
inline std::size_t first_mismatch(const unsigned char* a, const unsigned char* b, std::size_t n) {
  // Differences often come close together: the bytes just ahead are looked
  // at first, before the block compare, which tells only that a block
  // differs, not where.
  constexpr std::size_t kNear = 128;
  constexpr std::size_t kBlock = 4096;
  std::size_t near = std::min(n, kNear);
  std::size_t done = mismatch_in_words(a, b, near);
  if (done < near - near % sizeof(std::uint64_t)) return done;
  while (done + kBlock <= n && std::memcmp(a + done, b + done, kBlock) == 0) done += kBlock;
  done += mismatch_in_words(a + done, b + done, n - done);
  while (done < n && a[done] == b[done]) ++done;
  return done;
}

struct RunInput {
  int fd;
  std::int64_t offset;
  const std::string& name;
};

// How many bytes agree from first.offset and second.offset on, looking at
// no more than `length`: the index of the first difference, or of the
// first byte one of the files does not have (it ended or shrank), or
// `length`. Throws InputError for a read that fails before that point.
// -1 when the second thread or the buffers cannot be had.
std::int64_t equal_run(const RunInput& first, const RunInput& second, std::int64_t length);

}  // namespace chgscan
