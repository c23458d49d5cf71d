#include "lzw_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "error_code.h"
#include "match_copy.h"

namespace decompress {
namespace {

constexpr unsigned kMinBits = 9;
constexpr unsigned kClearCode = 256;
constexpr unsigned kGroupCodes = 8;
// Longest string: one more byte than the table has entries above 255.
constexpr std::size_t kMaxString = 65536 + 1;
constexpr std::size_t kOutputLimit = LzwDecoder::kHistory + LzwDecoder::kChunk;
constexpr std::size_t kOverrun = kMaxString + 32;

inline std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}


}  // namespace

constexpr unsigned kLengthBits = 20;
constexpr std::uint64_t kLengthMask = (1u << kLengthBits) - 1;

bool LzwDecoder::prepare_tables(int max_bits) {
  std::size_t entries = std::size_t{1} << max_bits;
  if (table_entries_ >= entries) return true;
  try {
    link_.reset();
    seen_.reset();
    link_ = std::make_unique_for_overwrite<std::uint32_t[]>(entries);
    seen_ = std::make_unique_for_overwrite<std::uint64_t[]>(entries);
    if (!window_) window_ = std::make_unique_for_overwrite<unsigned char[]>(kOutputLimit + kOverrun);
    // The bytes and the clear code are never defined; the look-ahead may
    // still read their entries.
    std::fill_n(seen_.get(), kClearCode + 1, std::uint64_t{1});
  } catch (const std::bad_alloc&) {
    link_.reset();
    seen_.reset();
    table_entries_ = 0;
    return false;
  }
  table_entries_ = entries;
  return true;
}

void LzwDecoder::start(std::unique_ptr<InputSource> input, bool block_mode, int max_bits) {
  input_ = std::move(input);
  codes_ = Codes{};
  block_mode_ = block_mode;
  last_code_ = (1u << max_bits) - 1;
  free_code_ = block_mode ? kClearCode + 1 : kClearCode;
  first_code_ = true;
  // Positions keep growing from stream to stream, so that no position
  // recorded for an earlier stream can look recent.
  window_position_ += out_ + kOutputLimit;
  out_ = taken_ = 0;
  ended_ = false;
  error_ = 0;
}

void LzwDecoder::slide_window() {
  if (out_ < kOutputLimit) return;
  std::size_t shift = out_ - kHistory;
  std::memmove(window_.get(), window_.get() + shift, kHistory);
  out_ -= shift;
  taken_ -= shift;
  window_position_ += shift;
}

// Codes of one width come in groups of 8; when the width changes the rest
// of the current group is padding.
bool LzwDecoder::skip_rest_of_group(Codes& c) {
  if (c.group_codes == 0) return true;
  unsigned skip = (kGroupCodes - c.group_codes) * c.bits;
  c.group_codes = 0;
  if (c.bit_count >= skip) {
    c.bit_buffer >>= skip;
    c.bit_count -= skip;
    return true;
  }
  // The bit buffer holds whole bytes only, so the rest is whole bytes.
  std::size_t bytes = (skip - c.bit_count) / 8;
  c.bit_buffer = 0;
  c.bit_count = 0;
  while (bytes > 0) {
    if (input_->available() == 0 && !input_->refill()) return false;
    std::size_t n = std::min(bytes, input_->available());
    input_->advance(n);
    bytes -= n;
  }
  return true;
}

long LzwDecoder::next_code(Codes& c, unsigned free_code) {
  if (c.clear_pending || free_code > c.max_code) {
    if (!skip_rest_of_group(c)) return -1;
    if (free_code > c.max_code) {
      ++c.bits;
      c.max_code = (1u << c.bits) - 1;
    }
    if (c.clear_pending) {
      c.bits = kMinBits;
      c.max_code = (1u << kMinBits) - 1;
      c.clear_pending = false;
    }
  }
  if (c.bit_count < c.bits) {
    if (input_->available() >= 8) {
      c.bit_buffer |= load64(input_->next()) << c.bit_count;
      input_->advance((63 - c.bit_count) >> 3);
      c.bit_count |= 56;
      c.bit_buffer &= (1ull << c.bit_count) - 1;
    } else {
      while (c.bit_count < c.bits) {
        int b = input_->next_byte();
        if (b < 0) return -1;  // fewer bits than one code: the data ends
        c.bit_buffer |= static_cast<std::uint64_t>(b) << c.bit_count;
        c.bit_count += 8;
      }
    }
  }
  unsigned code = static_cast<unsigned>(c.bit_buffer & ((1u << c.bits) - 1));
  c.bit_buffer >>= c.bits;
  c.bit_count -= c.bits;
  c.group_codes = (c.group_codes + 1) % kGroupCodes;
  return code;
}

int LzwDecoder::decode_chunk() {
  unsigned char* const base = window_.get();
  std::uint32_t* const link = link_.get();
  std::uint64_t* const seen = seen_.get();
  const std::uint64_t window_start = window_position_;
  // The hot state lives in locals so that byte stores cannot force it
  // back to memory.
  Codes c = codes_;
  std::size_t out = out_;
  unsigned free_code = free_code_;
  unsigned previous = previous_;
  std::uint64_t previous_seen = previous_seen_;
  int result = 0;

  while (out < kOutputLimit) {
    long next;
    // The width stays while the next free code fits it (or is 0: full).
    if (c.bit_count >= c.bits && !c.clear_pending && free_code <= c.max_code) {
      next = static_cast<long>(c.bit_buffer & ((1u << c.bits) - 1));
      c.bit_buffer >>= c.bits;
      c.bit_count -= c.bits;
      c.group_codes = (c.group_codes + 1) % kGroupCodes;
    } else {
      next = next_code(c, free_code);
      if (next < 0) {
        ended_ = true;
        // A read error is not the end of the data.
        if (input_->failed()) result = kUnexpectedEnd;
        break;
      }
    }
    unsigned code = static_cast<unsigned>(next);
    unsigned char* dst = base + out;
    std::uint64_t position = window_start + out;

    if (first_code_) {
      // The first code of a stream can only be a byte.
      if (code > 255) {
        result = kCorrupt;
        break;
      }
      first_code_ = false;
      *dst = static_cast<unsigned char>(code);
      previous = code;
      previous_seen = position << kLengthBits | 1;
      ++out;
      continue;
    }
    if (block_mode_ && code == kClearCode) {
      c.clear_pending = true;
      free_code = kClearCode;
      continue;
    }

    std::uint32_t length;
    if (code < 256) {
      length = 1;
      *dst = static_cast<unsigned char>(code);
    } else if (free_code != 0 && code >= free_code) {
      if (code > free_code) {
        result = kCorrupt;
        break;
      }
      // The code being defined: the previous string and its first byte,
      // which is the string just written, repeated one byte further.
      std::uint32_t previous_length = static_cast<std::uint32_t>(previous_seen & kLengthMask);
      length = previous_length + 1;
      copy_match(dst, length, previous_length);
    } else {
      std::uint64_t s = seen[code];
      length = static_cast<std::uint32_t>(s & kLengthMask);
      std::uint64_t at = s >> kLengthBits;
      if (at >= window_start) {
        copy_match(dst, length, static_cast<std::size_t>(position - at));
      } else {
        unsigned char* p = dst + length - 1;
        unsigned k = code;
        while (k > 255) {
          *p-- = static_cast<unsigned char>(link[k]);
          k = link[k] >> 8;
        }
        *p = static_cast<unsigned char>(k);
      }
    }

    if (free_code != 0) {
      link[free_code] = previous << 8 | *dst;
      seen[free_code] = previous_seen + 1;  // one byte longer, same place
      free_code = free_code == last_code_ ? 0 : free_code + 1;
    }
    std::uint64_t here = position << kLengthBits | length;
    if (code > 255) seen[code] = here;
    // The next code is usually already in the bit buffer: start loading
    // its table entry and the output it will copy while this string is
    // finished (a wrong guess only costs the look-ahead).
    unsigned ahead_code = static_cast<unsigned>(c.bit_buffer & ((1u << c.bits) - 1));
    if (ahead_code < free_code || free_code == 0) {  // a defined entry
      std::uint64_t ahead = seen[ahead_code] >> kLengthBits;
      __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(base) +
                                                       static_cast<std::uintptr_t>(ahead - window_start)));
    }
    previous = code;
    previous_seen = here;
    out += length;
  }

  codes_ = c;
  out_ = out;
  free_code_ = free_code;
  previous_ = previous;
  previous_seen_ = previous_seen;
  return result;
}

long LzwDecoder::read(unsigned char* buffer, std::size_t count, int& error) {
  for (;;) {
    if (std::size_t waiting = out_ - taken_; waiting > 0) {
      std::size_t n = std::min(count, waiting);
      std::memcpy(buffer, window_.get() + taken_, n);
      taken_ += n;
      return static_cast<long>(n);
    }
    if (error_ != 0) {
      error = error_;
      return -1;
    }
    if (ended_) return 0;
    slide_window();
    error_ = decode_chunk();
  }
}

}  // namespace decompress
