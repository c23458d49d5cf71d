#include "output_sink.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "runtime/file_system.h"

namespace chgscan {

OutputSink::OutputSink(Flush flush) : flush_(std::move(flush)), buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

OutputSink OutputSink::to_descriptor(int fd) {
  return OutputSink([fd, written = std::size_t{0}](std::string_view bytes) mutable {
    // Only output larger than the buffer is worth a wider pipe; a short
    // listing costs no extra system call.
    if (written < kBufferSize && written + bytes.size() >= kBufferSize) rt::widen_pipe(fd, kPipeCapacity);
    written += bytes.size();
    if (rt::write_fd(fd, bytes.data(), bytes.size()) < 0) throw OutputError{errno};
  });
}

void OutputSink::make_room() {
  flush();
  if (capacity_ < kLargeBufferSize) {
    buffer_ = std::make_unique_for_overwrite<char[]>(kLargeBufferSize);
    capacity_ = kLargeBufferSize;
  }
}

void OutputSink::write(std::string_view text) {
  if (capacity_ - used_ < text.size()) {
    make_room();
    if (text.size() >= capacity_) {
      flush_(text);
      return;
    }
  }
  text.copy(buffer_.get() + used_, text.size());
  used_ += text.size();
}

namespace {

// "00" to "99": numbers are written two digits at a time.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
    pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t power = 1;
  for (auto& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

}  // namespace

char* format_number(char* out, std::int64_t value) {
  // Unsigned, so that the smallest int64 needs no special case.
  std::uint64_t rest = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    rest = 0 - rest;
  }
  // The number of digits from the number of bits: 1233 / 4096 is just
  // above log10(2), so the estimate is the count or one less.
  int estimate = std::bit_width(rest) * 1233 >> 12;
  int length = std::max(1, estimate + (rest >= kPowersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0));
  char* end = out + length;
  char* p = end;
  auto put_pair = [&](unsigned pair) {
    p -= 2;
    std::memcpy(p, &kDigitPairs[2 * pair], 2);
  };
  while (rest > UINT32_MAX) {
    std::uint64_t upper = rest / 100;
    put_pair(static_cast<unsigned>(rest - 100 * upper));
    rest = upper;
  }
  // 32-bit divisions are the cheaper ones, and positions nearly always fit.
  auto low = static_cast<std::uint32_t>(rest);
  while (low >= 100) {
    std::uint32_t upper = low / 100;
    put_pair(low - 100 * upper);
    low = upper;
  }
  rest = low;
  if (rest >= 10)
    std::memcpy(p - 2, &kDigitPairs[2 * rest], 2);
  else
    p[-1] = static_cast<char>('0' + rest);
  return end;
}

void OutputSink::write_number(std::int64_t value) { commit(format_number(reserve(kLongestNumber), value)); }

void OutputSink::flush() {
  if (used_ == 0) return;
  flush_(std::string_view(buffer_.get(), used_));
  // Not reached when the flush function throws; the bytes then stay counted as unwritten.
  used_ = 0;
}

}  // namespace chgscan
