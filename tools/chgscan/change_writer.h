#pragma once
// Writes one change: in the listing as a header line and the bytes of both
// sides, or as edit-script commands that turn the first file into the second.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "byte_source.h"
#include "escape_blocks.h"
#include "output_sink.h"

namespace chgscan {

// Listing lines of bytes read back are broken before they reach this column.
constexpr int kLineBreakColumn = 2048;

struct Change {
  std::int64_t first_start = 0;  // 1-based position in the first file
  std::int64_t first_count = 0;
  std::int64_t second_start = 0;
  std::int64_t second_count = 0;
};

// How each pair of bytes is listed, as the two escapes one after the other,
// looked up by the pair read as a 16-bit number.
struct PairEscapes {
  std::uint64_t text[65536];
  unsigned char length[65536];
};

class ChangeWriter {
 public:
  // `vector_escapes`: list with escape_blocks() (which the processor must
  // have) or not; unset, the processor is asked when a listing first needs it.
  ChangeWriter(OutputSink& out, bool edit_script, std::optional<bool> vector_escapes = std::nullopt)
      : out_(out), edit_script_(edit_script), vector_escapes_(vector_escapes) {}

  // Both counts must be held by the files from their starts on; a file
  // that no longer has them throws InputError (shrank).
  void write(const Change& change, ByteSource& first, ByteSource& second);

 private:
  void write_header(const Change& change);
  void write_commands(const Change& change);
  // Copies bytes of a file to the output, listed (with a prefix) or raw.
  void copy_run(ByteSource& file, std::int64_t start, std::int64_t count, const char* prefix);
  void list_bytes(std::span<const unsigned char> bytes, const char* prefix);
  const PairEscapes& pair_escapes();
  bool use_vector_escapes();

  OutputSink& out_;
  bool edit_script_;
  std::optional<bool> vector_escapes_;
  int column_ = 0;
  bool line_open_ = false;   // the current listing line has its prefix
  std::uint64_t listed_ = 0;             // bytes listed so far
  std::unique_ptr<PairEscapes> pairs_;    // made once many were listed
};

}  // namespace chgscan
