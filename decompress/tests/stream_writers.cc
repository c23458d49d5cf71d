#include "stream_writers.h"

#include <algorithm>
#include <vector>

namespace decompress::testing {

void BitWriter::put(std::uint32_t value, unsigned bits) {
  acc_ |= static_cast<std::uint64_t>(value & ((1ull << bits) - 1)) << count_;
  count_ += bits;
  while (count_ >= 8) {
    bytes_ += static_cast<char>(acc_ & 0xFF);
    acc_ >>= 8;
    count_ -= 8;
  }
}

void BitWriter::put_code(std::uint32_t code, unsigned length) {
  for (unsigned i = length; i-- > 0;) put((code >> i) & 1, 1);
}

void BitWriter::align() {
  if (count_ > 0) put(0, 8 - count_);
}

const std::string& BitWriter::bytes() {
  align();
  return bytes_;
}

std::string lzw_compress(const std::string& input, const LzwOptions& options) {
  const unsigned last_code = (1u << options.max_bits) - 1;
  const unsigned first_free = options.block_mode ? 257 : 256;
  std::string out = {'\x1f', '\x9d',
                     static_cast<char>((options.block_mode ? 0x80 : 0) |
                                       (options.stated_bits ? options.stated_bits : options.max_bits))};

  // The writer follows the decoder's view of the width: before each code
  // it changes width when the decoder's next free code outgrows it (or a
  // clear was sent), padding the current group to its full size.
  BitWriter group;
  unsigned in_group = 0, bits = 9, max_code = 511;
  unsigned decoder_free = first_free;
  bool clear_pending = false, first = true;
  auto flush_group = [&] {
    std::string g = group.bytes();
    if (in_group > 0) g.resize(bits, '\0');
    out += g;
    group = BitWriter();
    in_group = 0;
  };
  auto emit = [&](unsigned code) {
    if (clear_pending || (decoder_free != 0 && decoder_free > max_code)) {
      flush_group();
      if (decoder_free > max_code) max_code = (1u << ++bits) - 1;
      if (clear_pending) bits = 9, max_code = 511, clear_pending = false;
    }
    group.put(code, bits);
    if (++in_group == 8) {
      out += group.bytes();
      group = BitWriter();
      in_group = 0;
    }
    if (options.block_mode && code == 256) {
      clear_pending = true;
      decoder_free = 256;
    } else if (!first && decoder_free != 0) {
      decoder_free = decoder_free == last_code ? 0 : decoder_free + 1;
    }
    first = false;
  };

  // dict[w * 256 + c]: the code of string w followed by byte c, 0 if none.
  std::vector<std::uint32_t> dict(std::size_t{last_code + 1} * 256, 0);
  unsigned next_entry = first_free;
  bool have = false;
  unsigned w = 0;
  for (unsigned char c : input) {
    if (!have) {
      w = c;
      have = true;
      continue;
    }
    std::uint32_t& known = dict[std::size_t{w} * 256 + c];
    if (known != 0) {
      w = known;
      continue;
    }
    emit(w);
    if (next_entry <= last_code) {
      known = next_entry++;
    } else if (options.clear_when_full && options.block_mode) {
      emit(256);
      std::fill(dict.begin(), dict.end(), 0);
      next_entry = 257;
    }
    w = c;
  }
  if (have) emit(w);
  // The last group is cut to the bytes that hold its codes.
  out += group.bytes();
  return out;
}

}  // namespace decompress::testing
