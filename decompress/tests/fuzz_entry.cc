/*
 * Expands the same bytes twice, without and with member threads, and aborts when the two outcomes
 * differ. The first input byte sets the piece sizes and the keep flag; the rest is the compressed
 * data.
 */
#include "fuzz_entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decompress/crc32.h"
#include "decompress/zstream.h"

namespace decompress {
namespace {

// What one expansion delivered, in brief.
struct Outcome {
  std::size_t total = 0;
  std::uint32_t crc = 0;
  int error = 0;
  long last_read = 0;
  bool cut = false;  // stopped at the bound below
  bool operator==(const Outcome&) const = default;
};

Outcome expand_once(const std::uint8_t* data, std::size_t size, std::size_t feed, std::size_t read_size,
                    unsigned threads, int keep) {
  Outcome outcome;
  std::size_t at = 0;
  Decompressor z;
  z.member_threads = threads;
  int opened = zstream_open(z, [&](unsigned char* buf, std::size_t n) -> long {
    // Hands out at most `feed` bytes however many are asked for, and 0 once the input is used up.
    std::size_t k = std::min({n, feed, size - at});
    std::memcpy(buf, data + at, k);
    at += k;
    return static_cast<long>(k);
  });
  (void)zstream_error(z);
  outcome.error = z.error;
  if (opened != 1) return outcome;
  std::vector<unsigned char> out(read_size);
  // Bounded: expansion is limited per input byte, so this cannot hang.
  for (;;) {
    long n = outcome.last_read = zstream_read(z, out.data(), out.size());
    if (n <= 0) break;
    // The checksum runs on across reads, so it depends on the bytes delivered and not on how they
    // were split.
    outcome.crc = crc32_update(outcome.crc, out.data(), static_cast<std::size_t>(n));
    outcome.total += static_cast<std::size_t>(n);
    if (outcome.total > (std::size_t{64} << 20)) {
      outcome.cut = true;
      break;
    }
  }
  (void)zstream_error(z);
  outcome.error = z.error;
  zstream_close(z, keep);
  return outcome;
}

}  // namespace

// A first byte of 0x21 gives feed 1, read size 2 * 97 = 194 and keep 1; 0x30 gives feed 4096, read
// size 291 and keep 0. A one-byte input still runs, with empty data.
void fuzz_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  std::size_t feed = (data[0] & 0x0F) == 0 ? 4096 : (data[0] & 0x0F);
  std::size_t read_size = (data[0] >> 4) == 0 ? 65536 : (data[0] >> 4) * 97;
  int keep = data[0] & 1;
  ++data;
  --size;
  Outcome alone = expand_once(data, size, feed, read_size, 0, keep);
  // Members decoded ahead must change nothing that is delivered.
  Outcome ahead = expand_once(data, size, feed, read_size, 2, keep);
  // A run stopped at the bound has no final result, so outcomes are compared only when both ran to
  // their end.
  if (!alone.cut && !ahead.cut && !(alone == ahead)) std::abort();
}

}  // namespace decompress
