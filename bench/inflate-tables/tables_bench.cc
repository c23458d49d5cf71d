// The table builder on the codes of a typical dynamic block: those of
// the first block of a compressed manual page (13 KB), as the many small
// members of a file of manual pages pay for one build of each per block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "decompress/huffman_loop.h"
#include "decompress/huffman_table.h"

namespace {

using decompress::build_huffman_table;

// Deflate code length for each of the 19 code-length symbols, indexed by symbol; 0 marks a symbol
// without a code. The set is complete: five codes of 3 bits, five of 4, one each of 5 and 6 and
// two of 7 fill 80+40+4+2+2 = 128 of 128 seven-bit patterns.
const std::vector<std::uint8_t> kCodeLengthLengths = {
    3, 0, 0, 0, 4, 4, 3, 4, 3, 4, 3, 3, 4, 6, 0, 0, 5, 7, 7};

// Indexed by literal or length symbol. A space (32) has 5 bits, while the end-of-block symbol
// (256), which occurs once in a block, has 13, the longest here.
const std::vector<std::uint8_t> kLiteralLengths = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 9, 11, 11, 0, 0, 10, 9, 9, 0, 0, 8, 8, 7, 8,
    10, 9, 9, 10, 10, 10, 11, 13, 11, 0, 10, 0, 12, 11, 12, 0, 0, 8, 10, 8, 9, 8, 10, 10,
    10, 8, 12, 11, 9, 9, 9, 9, 8, 0, 9, 8, 8, 9, 10, 10, 12, 11, 11, 11, 8, 11, 0, 6,
    0, 6, 7, 7, 6, 5, 7, 7, 7, 6, 10, 8, 6, 7, 6, 6, 6, 11, 6, 5, 6, 6, 8, 8,
    9, 7, 10, 11, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 4, 4, 4, 4, 4, 5, 5,
    6, 5, 6, 6, 6, 6, 7, 8, 6, 6, 6, 8, 9, 9, 9, 11, 10, 11, 0, 12};

// Also a complete set, with lengths from 4 to 12, so changing one length alone would leave it
// over- or undersubscribed.
const std::vector<std::uint8_t> kDistanceLengths = {
    12, 0, 12, 12, 12, 10, 8, 9, 7, 6, 5, 5, 4, 5, 4, 5, 5, 5, 4, 5, 4, 4, 4, 4,
    4, 5, 4, 5, 4, 4};

void build(benchmark::State& state, const std::vector<std::uint8_t>& lengths, const std::uint32_t* entries,
           unsigned main_bits) {
  // Declared outside the loop so that storage from one build can serve the next.
  std::vector<std::uint32_t> table;
  for (auto _ : state) {
    auto result = build_huffman_table(lengths.data(), static_cast<unsigned>(lengths.size()), entries, main_bits, table);
    // These calls keep the optimizer from dropping a build whose table nobody reads.
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(table.data());
    benchmark::ClobberMemory();
  }
}

void BM_LiteralLengthTable(benchmark::State& state) {
  build(state, kLiteralLengths, decompress::literal_length_entries(), decompress::kLiteralBits);
}
void BM_DistanceTable(benchmark::State& state) {
  build(state, kDistanceLengths, decompress::distance_entries(), decompress::kDistanceBits);
}
void BM_CodeLengthTable(benchmark::State& state) {
  // 7 is the longest length in kCodeLengthLengths, so seven bits of input cover any of its codes.
  build(state, kCodeLengthLengths, decompress::code_length_entries(), 7);
}
BENCHMARK(BM_LiteralLengthTable);
BENCHMARK(BM_DistanceTable);
BENCHMARK(BM_CodeLengthTable);

}  // namespace

BENCHMARK_MAIN();
