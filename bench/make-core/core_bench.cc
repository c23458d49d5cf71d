// Inner loops of make's front half: expansion, assignment lines and table
// lookups with many names.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "make/expander.h"
#include "make/hash_tables.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/predefined_macros.h"
#include "make/text_routines.h"
#include "make/token_scanner.h"

namespace {

// A fresh make state for each benchmark, so macros and cells left by one cannot affect another.
struct Make {
  // sink is declared before state and therefore destroyed after it; state holds pointers to it, so
  // keep that order.
  Make() : state(std::vector<std::string>{}) {
    state.out = &sink;
    state.err = &sink;
    mk::StartupFacts facts;
    facts.current_directory = "/bench";
    mk::init_special_macros(state, facts);
  }
  std::ostringstream sink;
  mk::MakeState state;
};

void BM_ExpandRecipeLine(benchmark::State& st) {
  Make m;
  mk::macro_line(m.state, "CC = gcc");
  // CFLAGS names INC and DEFS before they are defined, and the recipe line reaches them through
  // $(CFLAGS), so nested references are part of the expansion being timed.
  mk::macro_line(m.state, "CFLAGS = -O2 -Wall -I$(INC) $(DEFS)");
  mk::macro_line(m.state, "INC = include");
  mk::macro_line(m.state, "DEFS = -DNDEBUG -DVERSION=3");
  mk::macro_line(m.state, "SRC = src/main.c");
  std::string line = "$(CC) $(CFLAGS) -c $(SRC) -o $(SRC:b:+\".o\") $(SRC:d)";
  for (auto _ : st) benchmark::DoNotOptimize(mk::text_expand(m.state, line));
}
BENCHMARK(BM_ExpandRecipeLine);

// One macro of 150 file names, each given a new suffix per iteration.
void BM_ExpandLongSubstitution(benchmark::State& st) {
  Make m;
  std::string value = "SRCS =";
  for (int i = 0; i < 150; ++i) value += " dir/f" + std::to_string(i) + ".c";
  mk::macro_line(m.state, value);
  for (auto _ : st) benchmark::DoNotOptimize(mk::text_expand(m.state, "$(SRCS:.c=.o)"));
  // Counts input bytes, with the leading "SRCS =" included: 6 + 150 * 8 + 340 digits = 1546 per
  // iteration.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_ExpandLongSubstitution);

void BM_MacroLine(benchmark::State& st) {
  Make m;
  int i = 0;
  for (auto _ : st) {
    // The first 5000 iterations use new names; after that the names repeat, so long runs mostly
    // time redefinition. Building the line is timed too.
    mk::macro_line(m.state, "NAME" + std::to_string(i++ % 5000) + " = some value $(X)");
  }
}
BENCHMARK(BM_MacroLine);

void BM_LookupAmong100k(benchmark::State& st) {
  Make m;
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) names.push_back("obj/file" + std::to_string(i) + ".o");
  // All the cells are made before timing starts; the timed lookups don't pass kCreate.
  for (const std::string& n : names) mk::cell_lookup(m.state, n, mk::kCreate);
  std::size_t k = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(mk::cell_lookup(m.state, names[k]));
    // 7919 shares no factor with 100000, so k visits every name once before repeating, in
    // scattered order: 0, 7919, ... 95028, 2947.
    k = (k + 7919) % names.size();
  }
}
BENCHMARK(BM_LookupAmong100k);

}  // namespace

// The tokens of a rule line's hundred prerequisites, as the rule-line
// parser takes them.
void BM_TokensOfALongLine(benchmark::State& st) {
  Make m;
  std::string line;
  for (int i = 0; i < 100; ++i) line += " o" + std::to_string(i) + ".o";
  std::string text;
  for (auto _ : st) {
    // Each pass starts from a full copy and a new cursor, whatever the last one left in text; the
    // copy is part of the measured time.
    text = line;
    mk::token_cursor cursor(text);
    std::size_t tokens = 0;
    while (!mk::Get_token(m.state, cursor, "", false).empty()) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
}
BENCHMARK(BM_TokensOfALongLine);

// The file-name part, which every new cell and inference candidate asks
// for, under the default separators.
void BM_FileNamePart(benchmark::State& st) {
  Make m;
  const std::string name = "obj/sub/file12345.o";
  for (auto _ : st) benchmark::DoNotOptimize(mk::file_name_part(m.state, name));
}
BENCHMARK(BM_FileNamePart);

BENCHMARK_MAIN();
