/*
 * Drives the decompressor through open, read and close on arbitrary bytes, taking the piece sizes
 * from the first byte and the stream from the rest.
 */
#include "fuzz_entry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "decompress/zstream.h"

namespace decompress {

void fuzz_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // A first byte of 0x23 feeds 3 bytes per call and reads 2 * 97 = 194; a zero half picks the
  // large size instead.
  std::size_t feed = (data[0] & 0x0F) == 0 ? 4096 : (data[0] & 0x0F);
  std::size_t read_size = (data[0] >> 4) == 0 ? 65536 : (data[0] >> 4) * 97;
  ++data;
  --size;
  std::size_t at = 0;
  Decompressor z;
  int opened = zstream_open(z, [&](unsigned char* buf, std::size_t n) -> long {
    std::size_t k = std::min({n, feed, size - at});
    std::memcpy(buf, data + at, k);
    at += k;
    return static_cast<long>(k);
  });
  (void)zstream_error(z);
  if (opened != 1) return;
  std::vector<unsigned char> out(read_size);
  // Bounded: expansion is limited per input byte, so this cannot hang.
  std::size_t total = 0;
  for (;;) {
    long n = zstream_read(z, out.data(), out.size());
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
    // Stops after 64 MiB of output.
    if (total > (std::size_t{64} << 20)) break;
  }
  (void)zstream_error(z);
  zstream_close(z, data[0] & 1);
}

}  // namespace decompress
