#include "inflater.h"

#include <algorithm>
#include <cstring>

#include "bit_reading.h"
#include "crc32.h"
#include "error_code.h"
#include "huffman_loop.h"
#include "huffman_table.h"
#include "match_copy.h"

namespace decompress {
namespace {

constexpr unsigned kCodeLengthBits = 7;
constexpr unsigned kMaxCodeLength = 15;
// Decoding stops at or slightly past this offset. A match that starts one byte before it can end
// 257 bytes beyond, which the overrun area absorbs.
constexpr std::size_t kOutputLimit = Inflater::kHistory + Inflater::kChunk;

// The 5-bit count fields can express up to 288 and 32, but the last two symbols of each alphabet
// are reserved.
constexpr unsigned kMaxLiteralCodes = 286;
constexpr unsigned kMaxDistanceCodes = 30;

// Order of the code length code lengths (RFC 1951 3.2.7).
constexpr unsigned char kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};

inline std::uint32_t resolve(const std::uint32_t* table, std::uint32_t e, std::uint64_t bits, unsigned main_bits) {
  if (e & entry::kSubtable)
    e = table[entry::value(e) + low_bits(bits >> main_bits, entry::subtable_bits(e))];
  return e;
}


}  // namespace

Inflater::Inflater(InputSource& input)
    : input_(input), window_(std::make_unique_for_overwrite<unsigned char[]>(kOutputLimit + kLoopOverrun)) {}

// The bit buffer is deliberately left as it is: it may already hold the first bytes of the new
// stream. Setting floor_ to out_ keeps matches from reaching into the previous stream's output,
// which stays in the window.
void Inflater::start_stream() {
  state_ = State::kBlockHeader;
  final_block_ = false;
  floor_ = out_;
  crc_ = 0;
  size_ = 0;
}

void Inflater::reset() {
  bit_buffer_ = 0;
  bit_count_ = 0;
  out_ = taken_ = 0;
  start_stream();
}

// Moves the last 32 KB to the front once the window is full. With out_ at 294912 the shift is
// 262144 and out_ becomes 32768. A floor_ older than the shift becomes 0, as everything kept then
// belongs to this stream.
void Inflater::slide_window() {
  if (out_ < kOutputLimit) return;
  std::size_t shift = out_ - kHistory;
  std::memmove(window_.get(), window_.get() + shift, kHistory);
  out_ -= shift;
  taken_ -= shift;
  floor_ = floor_ > shift ? floor_ - shift : 0;
}

void Inflater::fill_bits() {
  if (input_.available() >= 8) {
    // Whole bytes up to 56 bits or more with one load; the bits of the byte
    // that does not fit are dropped again.
    std::size_t n = (63 - bit_count_) >> 3;
    bit_buffer_ = low_bits(bit_buffer_ | (load64(input_.next()) << bit_count_), bit_count_ + 8 * n);
    bit_count_ += 8 * static_cast<unsigned>(n);
    input_.advance(n);
    return;
  }
  while (bit_count_ <= 56) {
    int b = input_.next_byte();
    if (b < 0) return;
    bit_buffer_ |= static_cast<std::uint64_t>(b) << bit_count_;
    bit_count_ += 8;
  }
}

bool Inflater::need_bits(unsigned n) {
  if (bit_count_ < n) fill_bits();
  while (bit_count_ < n) {
    int b = input_.next_byte();
    if (b < 0) return false;
    bit_buffer_ |= static_cast<std::uint64_t>(b) << bit_count_;
    bit_count_ += 8;
  }
  return true;
}

int Inflater::next_byte() {
  // Drops nothing once the buffer is byte-aligned, so repeated calls return consecutive bytes.
  take_bits(bit_count_ & 7);
  if (bit_count_ >= 8) return static_cast<int>(take_bits(8));
  return input_.next_byte();
}

// The bytes in the bit buffer are the last ones taken from the input.
void Inflater::return_buffered_bytes() {
  take_bits(bit_count_ & 7);
  input_.unread(bit_count_ >> 3);
  bit_buffer_ = 0;
  bit_count_ = 0;
}

std::uint32_t Inflater::decode_symbol(const std::vector<std::uint32_t>& table, unsigned main_bits,
                                     unsigned& value, int& error) {
  if (bit_count_ < 32) fill_bits();
  std::uint32_t e = resolve(table.data(), table[low_bits(bit_buffer_, main_bits)], bit_buffer_, main_bits);
  if (e & entry::kInvalid) {
    // Missing bits read as zeros may point at no codeword.
    error = (input_.ended() && bit_count_ < kMaxCodeLength) ? kUnexpectedEnd : kCorrupt;
    return e;
  }
  unsigned n = entry::bits(e);
  if (n > bit_count_) {
    error = kUnexpectedEnd;
    return e;
  }
  value = entry::value(e) + static_cast<unsigned>(low_bits(bit_buffer_, n) >> entry::length(e));
  take_bits(n);
  return e;
}

// A block interrupted by a full window keeps its state and resumes on the next call. If the final
// block ends exactly at the limit, finished() becomes true only after another call, which may add
// no output.
int Inflater::decode_chunk() {
  slide_window();
  std::size_t start = out_;
  int error = 0;
  while (error == 0 && out_ < kOutputLimit && state_ != State::kFinished) {
    switch (state_) {
      case State::kBlockHeader:
        error = read_block_header();
        break;
      case State::kStored:
        error = copy_stored();
        break;
      case State::kHuffman:
        error = decode_huffman();
        break;
      case State::kFinished:
        break;
    }
  }
  // Runs after an error too, so the bytes decoded before it are counted and can still be taken.
  crc_ = crc32_update(crc_, window_.get() + start, out_ - start);
  size_ += static_cast<std::uint32_t>(out_ - start);
  return error;
}

int Inflater::read_block_header() {
  // The final block has just ended, as this state is entered only between blocks.
  if (final_block_) {
    state_ = State::kFinished;
    return 0;
  }
  if (!need_bits(3)) return kUnexpectedEnd;
  final_block_ = take_bits(1) != 0;
  switch (take_bits(2)) {
    case 0: {
      take_bits(bit_count_ & 7);
      unsigned char header[4];
      for (unsigned char& b : header) {
        int v = next_byte();
        if (v < 0) return kUnexpectedEnd;
        b = static_cast<unsigned char>(v);
      }
      unsigned length = header[0] | (header[1] << 8);
      unsigned complement = header[2] | (header[3] << 8);
      // The length is followed by its one's complement: a length of 5 arrives as bytes 05 00 FA
      // FF.
      if ((length ^ 0xFFFF) != complement) return kCorrupt;
      stored_left_ = length;
      state_ = State::kStored;
      return 0;
    }
    case 1:
      // Built on first use and kept for later blocks and streams, since the fixed code does not
      // change.
      if (!fixed_tables_loaded_) {
        // The fixed code of RFC 1951 3.2.6.
        std::uint8_t lengths[288 + 32];
        std::fill(lengths, lengths + 144, 8);
        std::fill(lengths + 144, lengths + 256, 9);
        std::fill(lengths + 256, lengths + 280, 7);
        std::fill(lengths + 280, lengths + 288, 8);
        std::fill(lengths + 288, lengths + 320, 5);
        // All 288 and 32 symbols are passed, reserved ones included, because their codewords are
        // needed to make the codes complete.
        build_huffman_table(lengths, 288, literal_length_entries(), kLiteralBits, fixed_literal_table_);
        build_huffman_table(lengths + 288, 32, distance_entries(), kDistanceBits, fixed_distance_table_);
        fixed_tables_loaded_ = true;
      }
      literal_ = &fixed_literal_table_;
      distance_ = &fixed_distance_table_;
      state_ = State::kHuffman;
      return 0;
    case 2: {
      // The table pointers and state_ change only after both tables were built successfully.
      int error = read_dynamic_tables();
      if (error != 0) return error;
      literal_ = &literal_table_;
      distance_ = &distance_table_;
      state_ = State::kHuffman;
      return error;
    }
    default:
      return kCorrupt;  // reserved block type
  }
}

int Inflater::read_dynamic_tables() {
  if (!need_bits(14)) return kUnexpectedEnd;
  unsigned literal_count = take_bits(5) + 257;
  unsigned distance_count = take_bits(5) + 1;
  unsigned code_length_count = take_bits(4) + 4;
  if (literal_count > kMaxLiteralCodes || distance_count > kMaxDistanceCodes) return kCorrupt;

  std::uint8_t code_lengths[19] = {};
  // Sixteen at a time: 48 bits, which the buffer holds however full.
  for (unsigned i = 0; i < code_length_count;) {
    unsigned n = std::min(code_length_count - i, 16u);
    if (!need_bits(3 * n)) return kUnexpectedEnd;
    for (unsigned end = i + n; i < end; ++i)
      code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(take_bits(3));
  }
  switch (build_huffman_table(code_lengths, 19, code_length_entries(), kCodeLengthBits, code_length_table_)) {
    case BuildResult::kOverSubscribed:
      return kMoreCodesThanBits;
    case BuildResult::kIncomplete:
      return kIncompleteHuffman;
    case BuildResult::kComplete:
      break;
  }

  // Every entry up to `total` is written before it is read.
  std::uint8_t lengths[kMaxLiteralCodes + kMaxDistanceCodes];
  const unsigned total = literal_count + distance_count;
  constexpr unsigned kRepeatBits[3] = {2, 3, 7};
  constexpr unsigned kRepeatBase[3] = {3, 3, 11};
  unsigned i = 0;
  // A length, or a run of them; false if the run has nothing to repeat or
  // goes past the lengths.
  auto place = [&](unsigned symbol, unsigned extra) {
    if (symbol < 16) {
      lengths[i++] = static_cast<std::uint8_t>(symbol);
      return true;
    }
    std::uint8_t value = 0;
    if (symbol == 16) {
      if (i == 0) return false;
      value = lengths[i - 1];
    }
    unsigned repeat = kRepeatBase[symbol - 16] + extra;
    if (i + repeat > total) return false;
    std::fill(lengths + i, lengths + i + repeat, value);
    i += repeat;
    return true;
  };

  // While the input has eight bytes for a load, one refill gives 56 bits
  // or more: three symbols' worth, as a codeword of this code (complete,
  // so every entry is one) takes 7 bits at most and a repeat count 7. The
  // buffer and the input's place are kept in locals, which the stores of
  // the lengths, being bytes, would otherwise make the compiler reload;
  // bits above `count` may be the stream's next ones.
  {
    const std::uint32_t* const table = code_length_table_.data();
    std::uint64_t bits = bit_buffer_;
    unsigned count = bit_count_;
    const unsigned char* in = input_.next();
    const unsigned char* const in_end = input_.end();
    auto symbol = [&] {
      std::uint32_t e = table[low_bits(bits, kCodeLengthBits)];
      bits >>= entry::bits(e);
      count -= entry::bits(e);
      unsigned s = entry::value(e), extra = 0;
      if (s >= 16) {
        unsigned n = kRepeatBits[s - 16];
        extra = static_cast<unsigned>(low_bits(bits, n));
        bits >>= n;
        count -= n;
      }
      return place(s, extra);
    };
    bool good = true;
    while (i < total && in_end - in >= 8) {
      bits |= load64(in) << count;
      unsigned n = (63 - count) >> 3;
      in += n;
      count += 8 * n;
      if (!(good = symbol())) break;
      if (i < total && !(good = symbol())) break;
      if (i < total && !(good = symbol())) break;
    }
    input_.advance(static_cast<std::size_t>(in - input_.next()));
    bit_buffer_ = low_bits(bits, count);
    bit_count_ = count;
    if (!good) return kCorrupt;
  }
  // The last bytes of the input: every bit checked for.
  while (i < total) {
    int error = 0;
    unsigned symbol = 0, extra = 0;
    decode_symbol(code_length_table_, kCodeLengthBits, symbol, error);
    if (error != 0) return error;
    if (symbol >= 16) {
      if (symbol == 16 && i == 0) return kCorrupt;  // nothing to repeat
      if (!need_bits(kRepeatBits[symbol - 16])) return kUnexpectedEnd;
      extra = take_bits(kRepeatBits[symbol - 16]);
    }
    if (!place(symbol, extra)) return kCorrupt;
  }
  if (lengths[256] == 0) return kCorrupt;  // no end-of-block code

  auto literal = build_huffman_table(lengths, literal_count, literal_length_entries(), kLiteralBits, literal_table_);
  if (literal == BuildResult::kOverSubscribed) return kMoreCodesThanBits;
  auto single_code = [](const std::uint8_t* l, unsigned n) {
    unsigned used = 0, ones = 0;
    for (unsigned i = 0; i < n; ++i) {
      used += l[i] != 0;
      ones += l[i] == 1;
    }
    return used == 1 && ones == 1;
  };
  // One codeword of one bit is how a code of a single symbol is sent.
  if (literal == BuildResult::kIncomplete && !single_code(lengths, literal_count)) return kIncompleteLiteral;

  const std::uint8_t* distance_lengths = lengths + literal_count;
  auto distance = build_huffman_table(distance_lengths, distance_count, distance_entries(), kDistanceBits, distance_table_);
  if (distance == BuildResult::kOverSubscribed) return kMoreCodesThanBits;
  if (distance == BuildResult::kIncomplete) {
    // No distance code at all (literals only) or a single one of one bit.
    bool none = std::all_of(distance_lengths, distance_lengths + distance_count, [](std::uint8_t l) { return l == 0; });
    if (!none && !single_code(distance_lengths, distance_count)) return kIncompleteDistance;
  }
  return 0;
}

int Inflater::copy_stored() {
  unsigned char* out = window_.get() + out_;
  unsigned char* limit = window_.get() + kOutputLimit;
  // Whole bytes still in the bit buffer come first.
  while (stored_left_ > 0 && bit_count_ >= 8 && out < limit) {
    *out++ = static_cast<unsigned char>(take_bits(8));
    --stored_left_;
  }
  while (stored_left_ > 0 && out < limit) {
    // Refills only when the buffer is empty, so the stored data is copied straight from it without
    // passing through the bit buffer.
    if (input_.available() == 0 && !input_.refill()) {
      out_ = static_cast<std::size_t>(out - window_.get());
      return kUnexpectedEnd;
    }
    std::size_t n = std::min({stored_left_, input_.available(), static_cast<std::size_t>(limit - out)});
    std::memcpy(out, input_.next(), n);
    input_.advance(n);
    out += n;
    stored_left_ -= n;
  }
  out_ = static_cast<std::size_t>(out - window_.get());
  // If the window filled up first, the state stays kStored and stored_left_ carries the rest to
  // the next chunk.
  if (stored_left_ == 0) state_ = State::kBlockHeader;
  return 0;
}

int Inflater::decode_huffman() {
  unsigned char* const base = window_.get();
  unsigned char* out = base + out_;
  unsigned char* const limit = base + kOutputLimit;
  int error = 0;
  while (error == 0 && state_ == State::kHuffman && out < limit) {
    if (input_.available() < kLoopInput) input_.refill();
    if (input_.available() < kLoopInput) {
      // The last bytes of the input, or a callback that delivers little
      // at a time.
      error = decode_symbol_carefully(out);
      continue;
    }
    HuffmanLoop loop{bit_buffer_, bit_count_, input_.next(), input_.end(), out, limit, base + floor_,
                     literal_->data(), distance_->data()};
    LoopStop stop = run_huffman_loop(loop);
    // Hand the state back in the careful form: no stray bits above the count.
    input_.advance(static_cast<std::size_t>(loop.in - input_.next()));
    bit_buffer_ = low_bits(loop.bits, loop.count);
    bit_count_ = loop.count;
    out = loop.out;
    if (stop == LoopStop::kCorrupt) error = kCorrupt;
    if (stop == LoopStop::kEndOfBlock) state_ = State::kBlockHeader;
  }
  out_ = static_cast<std::size_t>(out - base);
  return error;
}

// One literal, match or end of block, with every bit checked for.
int Inflater::decode_symbol_carefully(unsigned char*& out) {
  int error = 0;
  unsigned value = 0;
  std::uint32_t e = decode_symbol(*literal_, kLiteralBits, value, error);
  if (error != 0) return error;
  if (e & entry::kLiteral) {
    *out++ = static_cast<unsigned char>(value);
    return 0;
  }
  if (e & entry::kEndOfBlock) {
    state_ = State::kBlockHeader;
    return 0;
  }
  unsigned length = value;
  decode_symbol(*distance_, kDistanceBits, value, error);
  if (error != 0) return error;
  if (value > static_cast<std::size_t>(out - (window_.get() + floor_))) return kCorrupt;
  out = copy_match(out, length, value);
  return 0;
}

}  // namespace decompress
