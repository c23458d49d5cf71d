#pragma once
// The inner loop of deflate decoding: literals and matches of one Huffman
// block while input and output have room enough that no symbol needs a
// bounds check of its own.
#include <cstddef>
#include <cstdint>

namespace decompress {

// Main table widths of the literal/length and distance codes.
constexpr unsigned kLiteralBits = 10;
constexpr unsigned kDistanceBits = 8;

// Input bytes the loop needs before it starts a symbol, and room the
// output needs past `out_end` for the symbols begun before it.
constexpr std::size_t kLoopInput = 16;
constexpr std::size_t kLoopOverrun = 2 + 258 + 32;

// What the loop works on; it hands it back advanced. Bits above `count`
// in `bits` are zero or the stream's next bits.
struct HuffmanLoop {
  std::uint64_t bits;
  unsigned count;
  const unsigned char* in;
  const unsigned char* in_end;
  unsigned char* out;
  unsigned char* out_end;
  const unsigned char* floor;  // the first byte a match may reach back to
  const std::uint32_t* literals;
  const std::uint32_t* distances;
};

enum class LoopStop { kRoom, kEndOfBlock, kCorrupt };

// Decodes until fewer than kLoopInput input bytes are left, `out` reaches
// `out_end` (kRoom), the block ends, or the data is found corrupt (an
// undefined code, a distance before `floor`).
LoopStop run_huffman_loop(HuffmanLoop& state);

}  // namespace decompress
