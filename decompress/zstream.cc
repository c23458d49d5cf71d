/*
 * Gives LZW and gzip streams one set of open, read, close and error calls. Opening looks at the
 * first bytes: the LZW magic selects the LZW decoder held in the Decompressor, and anything else
 * goes to the gzstream functions. Later calls choose their path by which kind is open, so a stream
 * must be closed before the next open. Functions without a Decompressor argument use one shared by
 * the whole process.
 */
#include "zstream.h"

#include <cstdio>
#include <new>

#include "gzip_reader.h"
#include "gzstream.h"
#include "lzw_decoder.h"

namespace decompress {
namespace {

constexpr unsigned char kLzwMagic1 = 0x1F;
constexpr unsigned char kLzwMagic2 = 0x9D;
constexpr unsigned kBlockModeFlag = 0x80;
constexpr unsigned kWidthMask = 0x1F;
// A stated maximum of 9 bits is what the encoder writes for 10.
constexpr int kStatedNine = 9;

}  // namespace

Decompressor::Decompressor() = default;
Decompressor::~Decompressor() = default;

// Built on the first call. All users of the short overloads share it, so only one of them can have
// a stream open at a time.
Decompressor& default_decompressor() {
  static Decompressor z;
  return z;
}

int zstream_open(Decompressor& z, InputCallback input) {
  if (z.lzw_open || z.gzip) {
    z.error = kNotClosed;
    return -1;
  }
  z.lzw_finished = false;
  // The first three bytes; those not delivered count as 0.
  unsigned char header[3] = {0, 0, 0};
  std::size_t got = 0;
  // The callback may deliver less than asked, so it is called until three bytes are there. An end,
  // an error and an empty callback all just stop the loop.
  while (got < 3 && input) {
    long n = input(header + got, 3 - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The bytes already taken cannot be put back into the callback, so they are passed on together
  // with their count.
  if (got < 2 || header[0] != kLzwMagic1 || header[1] != kLzwMagic2)
    return gzstream_open(z, header, std::move(input), got);

  // 0x90 gives 16 bits in block mode. If the third byte was not delivered it counts as 0, which
  // means no block mode and, further down, 9 bits.
  int max_bits = header[2] & kWidthMask;
  bool block_mode = (header[2] & kBlockModeFlag) != 0;
  if (max_bits == kStatedNine) max_bits = 10;
  if (max_bits > kMaxLzwBits) {
    char text[80];
    std::snprintf(text, sizeof text, "compressed with %d bits, can only handle %d bits", max_bits,
                  kMaxLzwBits);
    z.error_text = text;
    z.error = kTooManyBits;
    return -1;
  }
  // Below 9 bits the codes could not hold the bytes; read them as 9.
  if (max_bits < 9) max_bits = 9;
  try {
    // A decoder kept by the last close is used again.
    if (!z.lzw) z.lzw = std::make_unique<LzwDecoder>();
    if (!z.lzw->prepare_tables(max_bits)) {
      z.error = kNoTableSpace;
      return -1;
    }
    z.lzw->start(std::make_unique<InputSource>(std::move(input)), block_mode, max_bits);
  } catch (const std::bad_alloc&) {
    // Drops a decoder that may be only half set up, so the next open starts with a new one.
    z.lzw.reset();
    z.error = kNoTableSpace;
    return -1;
  }
  // Set only after every step has succeeded; a failed open leaves nothing to close.
  z.lzw_open = true;
  z.lzw_finished = false;
  z.error = kNoError;
  return 1;
}

long zstream_read(Decompressor& z, void* buffer, std::size_t count) {
  if (z.gzip) return gzstream_read(z, buffer, count);
  if (!z.lzw_open) {
    // Further reads after an LZW stream was read to its end and closed report the end again, not
    // an error.
    if (z.lzw_finished) return 0;
    z.error = kNotInitialized;
    return -1;
  }
  int error = 0;
  long n = z.lzw->read(static_cast<unsigned char*>(buffer), count, error);
  if (n < 0) z.error = error;
  return n;
}

// For gzip streams `keep` has no effect.
int zstream_close(Decompressor& z, int keep) {
  if (z.gzip) return gzstream_close(z);
  if (!z.lzw_open) {
    z.error = kNotInitialized;
    return -1;
  }
  // Asked first, because the decoder may be destroyed below.
  z.lzw_finished = z.lzw->at_end();
  z.lzw->release_input();
  z.lzw_open = false;
  if (!keep) z.lzw.reset();
  return 0;
}

const char* zstream_error(Decompressor& z) {
  switch (z.error) {
    case kNoError:
      return nullptr;
    case kNotInitialized:
      return "not initialized";
    case kNotCompressed:
      return "not in compressed format";
    case kTooManyBits:
      // This text belongs to z, so the pointer must not be used after z is gone or its text has
      // changed.
      return z.error_text.c_str();
    case kNoTableSpace:
      return "no space for decompress tables";
    case kCorrupt:
      return "compressed file is corrupt";
    case kNotClosed:
      return "not closed";
    default:
      return gzstream_error(z);
  }
}

int zstream_open(InputCallback input) { return zstream_open(default_decompressor(), std::move(input)); }
long zstream_read(void* buffer, std::size_t count) {
  return zstream_read(default_decompressor(), buffer, count);
}
int zstream_close(int keep) { return zstream_close(default_decompressor(), keep); }
const char* zstream_error() { return zstream_error(default_decompressor()); }

}  // namespace decompress
