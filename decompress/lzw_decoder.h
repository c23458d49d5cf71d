#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "input_source.h"

namespace decompress {

// Decoder of the LZW format of the Unix compress program (".Z"): codes of
// 9 up to the stream's maximum width packed least significant bit first in
// groups of 8 codes, with the table cleared by code 256 in block mode.
//
// Each table entry holds its string's length, first byte and last 1 to 8
// bytes, with the code of the rest (a multiple of 8 bytes long), so that a
// short string, which most are at every width and on incompressible data,
// is written with one 8-byte store, and a longer one 8 bytes per step. A
// long string is copied from the place in the recent output where it
// last appeared when that place is still held.
class LzwDecoder {
 public:
  // Output kept for copying strings, and the output decoded per chunk.
  static constexpr std::size_t kHistory = 1024 * 1024;
  static constexpr std::size_t kChunk = 256 * 1024;

  // Makes the tables hold every code of `max_bits` (reusing tables that are
  // large enough). False when memory runs out.
  bool prepare_tables(int max_bits);

  // Starts a stream whose header has been read.
  void start(std::unique_ptr<InputSource> input, bool block_mode, int max_bits);

  // Up to `count` bytes; 0 at the end of the data; -1 with `error` set.
  long read(unsigned char* buffer, std::size_t count, int& error);

  // Lets go of the input at close; the tables stay.
  void release_input() { input_.reset(); }

  bool at_end() const { return ended_ && taken_ == out_ && error_ == 0; }

 private:
  // The code reader: bit buffer (whole bytes only; nothing above
  // bit_count), codes taken from the current group, width.
  struct Codes {
    std::uint64_t bit_buffer = 0;
    unsigned bit_count = 0;
    unsigned group_codes = 0;
    unsigned bits = 9;        // current width
    // Largest code of the current width; 0 while a clear is pending, so
    // that the quick path of the decoding loop leaves the next code to
    // next_code.
    unsigned max_code = 0;
    bool clear_pending = true;
  };
  int decode_chunk();
  // The next code, or -1 when the data has ended.
  long next_code(Codes& c, unsigned free_code);
  bool skip_rest_of_group(Codes& c);
  void slide_window();
  struct Entry;
  // Defines `code` as the string of `prefix_code` (whose entry is `prefix`)
  // and one more byte, a string that lies at `position` in the output.
  static Entry define(Entry* table, std::uint64_t* seen, unsigned code, const Entry& prefix,
                      unsigned prefix_code, unsigned byte, std::uint64_t position);

  // Two words, loaded and stored whole: the string's last
  // ((length - 1) % 8) + 1 bytes, first byte lowest; and its length (bits
  // 0-31), the code of the string without its tail, a multiple of 8 bytes
  // long (bits 32-47), and its first byte (bits 48-55).
  struct Entry {
    std::uint64_t tail;
    std::uint64_t meta;
  };
  static constexpr unsigned kPrefixShift = 32;
  static constexpr unsigned kFirstShift = 48;
  // The tables and the window are not cleared: an entry is written when
  // its code is defined, before any read, so a small stream touches only
  // the pages it reaches.
  std::unique_ptr<Entry[]> table_;
  // Absolute output position where a long string was last written.
  std::unique_ptr<std::uint64_t[]> seen_;
  std::size_t table_entries_ = 0;

  std::unique_ptr<InputSource> input_;
  Codes codes_;

  bool block_mode_ = true;
  unsigned last_code_ = 0;     // largest code of the maximum width
  unsigned free_code_ = 257;   // 0 once the table is full
  bool first_code_ = true;
  unsigned previous_ = 0;
  std::uint64_t previous_position_ = 0;  // absolute position of its string

  std::unique_ptr<unsigned char[]> window_;
  std::uint64_t window_position_ = 0;  // absolute position of window_[0]
  std::size_t out_ = 0;
  std::size_t taken_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

}  // namespace decompress
