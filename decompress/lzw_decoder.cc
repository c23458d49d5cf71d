#include "lzw_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bit_reading.h"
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

inline void store64(unsigned char* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// Strings longer than this are copied from where they last appeared when
// that is still in the window; shorter ones are built from the table.
constexpr std::uint32_t kCopyFrom = 32;

}  // namespace

bool LzwDecoder::prepare_tables(int max_bits) {
  std::size_t entries = std::size_t{1} << max_bits;
  if (table_entries_ >= entries) return true;
  try {
    table_.reset();
    seen_.reset();
    table_ = std::make_unique_for_overwrite<Entry[]>(entries);
    seen_ = std::make_unique_for_overwrite<std::uint64_t[]>(entries);
    if (!window_) window_ = std::make_unique_for_overwrite<unsigned char[]>(kOutputLimit + kOverrun);
  } catch (const std::bad_alloc&) {
    table_.reset();
    seen_.reset();
    table_entries_ = 0;
    return false;
  }
  for (std::uint64_t b = 0; b < 256; ++b) table_[b] = Entry{b, b << kFirstShift | 1};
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

inline LzwDecoder::Entry LzwDecoder::define(Entry* table, std::uint64_t* seen, unsigned code, const Entry& p,
                                            unsigned prefix_code, unsigned byte, std::uint64_t position) {
  Entry n;
  n.meta = p.meta + 1;  // one byte longer, same first byte
  std::uint32_t length = static_cast<std::uint32_t>(n.meta);
  if (unsigned held = (length - 1) & 7; held != 0) {  // the prefix's tail has room
    n.tail = p.tail | std::uint64_t{byte} << (8 * held);
  } else {
    n.tail = byte;
    n.meta = (n.meta & ~(std::uint64_t{0xFFFF} << kPrefixShift)) | std::uint64_t{prefix_code} << kPrefixShift;
  }
  table[code] = n;
  if (length > kCopyFrom) seen[code] = position;
  return n;
}

int LzwDecoder::decode_chunk() {
  unsigned char* const base = window_.get();
  Entry* const table = table_.get();
  std::uint64_t* const seen = seen_.get();
  const std::uint64_t window_start = window_position_;
  // The hot state lives in locals so that byte stores cannot force it
  // back to memory.
  Codes c = codes_;
  std::size_t out = out_;
  unsigned free_code = free_code_;
  const unsigned last_code = last_code_;
  const bool block_mode = block_mode_;
  // Tables up to 12 bits stay in the cache: no look-ahead for them.
  const bool wide = last_code >= (1u << 13);
  unsigned previous = previous_;
  std::uint64_t previous_position = previous_position_;
  int result = 0;
  InputSource& input = *input_;
  auto end_of_codes = [&] {
    ended_ = true;
    // A read error is not the end of the data.
    if (input.failed()) result = kUnexpectedEnd;
  };

  bool going = out < kOutputLimit;
  if (going && first_code_) {
    // The first code of a stream can only be a byte.
    long next = next_code(c, free_code);
    going = false;
    if (next < 0) {
      end_of_codes();
    } else if (next > 255) {
      result = kCorrupt;
    } else {
      first_code_ = false;
      base[out] = static_cast<unsigned char>(next);
      previous = static_cast<unsigned>(next);
      previous_position = window_start + out;
      ++out;
      going = true;
    }
  }
  // The entry of the previous code, carried so that defining the next one
  // does not wait for a load of what was just stored.
  Entry previous_entry = table[previous];

  while (going && out < kOutputLimit) {
    if (c.bit_count < c.bits && (input.available() >= 8 || (input.refill() && input.available() >= 8))) {
      c.bit_buffer |= load64(input.next()) << c.bit_count;
      input.advance((63 - c.bit_count) >> 3);
      c.bit_count |= 56;
      c.bit_buffer &= (1ull << c.bit_count) - 1;
    }
    long next;
    // The width stays while the next free code fits it (or is 0: full);
    // a pending clear fits nothing.
    if (c.bit_count >= c.bits && free_code <= c.max_code) {
      next = static_cast<long>(c.bit_buffer & ((1u << c.bits) - 1));
      c.bit_buffer >>= c.bits;
      c.bit_count -= c.bits;
      c.group_codes = (c.group_codes + 1) % kGroupCodes;
    } else {
      next = next_code(c, free_code);
      if (next < 0) {
        end_of_codes();
        break;
      }
    }
    unsigned code = static_cast<unsigned>(next);
    // The next codes are usually in the bit buffer already: the entry of
    // the one after the next starts loading while this one is written.
    if (wide) __builtin_prefetch(table + ((c.bit_buffer >> c.bits) & ((1u << c.bits) - 1)));
    unsigned char* dst = base + out;
    std::uint64_t position = window_start + out;

    if (block_mode && code == kClearCode) {
      c.clear_pending = true;
      c.max_code = 0;  // takes the next code through next_code
      free_code = kClearCode;
      continue;
    }

    Entry e;
    if (free_code == 0 || code < free_code) {
      e = table[code];
      if (free_code != 0) {
        define(table, seen, free_code, previous_entry, previous, static_cast<unsigned>(e.meta >> kFirstShift),
               previous_position);
        free_code = free_code == last_code ? 0 : free_code + 1;
      }
    } else if (code == free_code) {
      // The code being defined: the previous string and its own first byte.
      e = define(table, seen, free_code, previous_entry, previous,
                 static_cast<unsigned>(previous_entry.meta >> kFirstShift), previous_position);
      free_code = free_code == last_code ? 0 : free_code + 1;
    } else {
      result = kCorrupt;
      break;
    }

    std::uint32_t length = static_cast<std::uint32_t>(e.meta);
    if (length <= 8) {
      store64(dst, e.tail);
    } else if (length > kCopyFrom && seen[code] >= window_start) {
      copy_match(dst, length, static_cast<std::size_t>(position - seen[code]));
      seen[code] = position;
    } else {
      // The tail first, then the 8-byte pieces of the rest from the end.
      unsigned char* p = dst + ((length - 1) & ~7u);
      store64(p, e.tail);
      for (unsigned k = static_cast<std::uint16_t>(e.meta >> kPrefixShift); p != dst;
           k = static_cast<std::uint16_t>(table[k].meta >> kPrefixShift)) {
        p -= 8;
        store64(p, table[k].tail);
      }
      if (length > kCopyFrom) seen[code] = position;
    }
    previous = code;
    previous_entry = e;
    previous_position = position;
    out += length;
  }

  codes_ = c;
  out_ = out;
  free_code_ = free_code;
  previous_ = previous;
  previous_position_ = previous_position;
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
