#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "input_source.h"

namespace decompress {

// Decoder of deflate data (RFC 1951): stored, fixed and dynamic Huffman
// blocks into a window that keeps the 32 KB of history that matches may
// reach back into. It decodes a chunk at a time, so a block can be left
// when the chunk is full and resumed later.
class Inflater {
 public:
  static constexpr std::size_t kHistory = 32768;
  static constexpr std::size_t kChunk = 256 * 1024;

  explicit Inflater(InputSource& input);

  // Prepares for a new deflate stream (a new gzip member): no history.
  void start_stream();

  // Forgets all output and buffered bits, for input that starts afresh.
  void reset();

  // Decodes until a chunk of output is ready or the final block has ended.
  // Returns 0, or an error code. Call only when all output has been taken.
  int decode_chunk();

  // True once the final block has been decoded.
  bool finished() const { return state_ == State::kFinished; }

  // Decoded bytes not yet taken.
  const unsigned char* output() const { return window_.get() + taken_; }
  std::size_t output_size() const { return out_ - taken_; }
  void take(std::size_t n) { taken_ += n; }

  // CRC-32 and byte count of the stream decoded so far (mod 2^32).
  std::uint32_t crc() const { return crc_; }
  std::uint32_t size() const { return size_; }

  // After the final block: drops the bits up to the next byte boundary and
  // returns the next whole byte, from the bit buffer first, then from the
  // input; -1 at the end of the input.
  int next_byte();

  // After the final block and its trailer: hands the whole bytes still in
  // the bit buffer back to the input, so that the input's next() is the
  // stream's next byte.
  void return_buffered_bytes();

 private:
  enum class State { kBlockHeader, kStored, kHuffman, kFinished };

  int read_block_header();
  int read_dynamic_tables();
  int copy_stored();
  int decode_huffman();
  int decode_symbol_carefully(unsigned char*& out);
  void slide_window();

  // Bit buffer helpers for the careful path: the bits above bit_count_
  // are always zero there.
  bool need_bits(unsigned n);
  void fill_bits();
  unsigned take_bits(unsigned n) {
    unsigned v = static_cast<unsigned>(bit_buffer_ & ((1ull << n) - 1));
    bit_buffer_ >>= n;
    bit_count_ -= n;
    return v;
  }
  // One symbol through a table, with the extra bits of a length or
  // distance: returns its entry and sets `value` (the literal, length or
  // distance); sets `error` on failure.
  std::uint32_t decode_symbol(const std::vector<std::uint32_t>& table, unsigned main_bits, unsigned& value,
                              int& error);

  InputSource& input_;
  std::uint64_t bit_buffer_ = 0;
  unsigned bit_count_ = 0;

  // Written before it is read: only the pages the output reaches are touched.
  std::unique_ptr<unsigned char[]> window_;
  std::size_t out_ = 0;     // where the next byte goes
  std::size_t taken_ = 0;   // next byte to hand out
  std::size_t floor_ = 0;   // first byte that belongs to this stream

  State state_ = State::kBlockHeader;
  bool final_block_ = false;
  std::size_t stored_left_ = 0;

  std::vector<std::uint32_t> literal_table_;
  std::vector<std::uint32_t> distance_table_;
  std::vector<std::uint32_t> code_length_table_;
  std::vector<std::uint32_t> fixed_literal_table_;
  std::vector<std::uint32_t> fixed_distance_table_;
  bool fixed_tables_loaded_ = false;
  // The tables of the current block.
  const std::vector<std::uint32_t>* literal_ = &literal_table_;
  const std::vector<std::uint32_t>* distance_ = &distance_table_;

  std::uint32_t crc_ = 0;
  std::uint32_t size_ = 0;
};

}  // namespace decompress
