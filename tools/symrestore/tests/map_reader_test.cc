/*
 * Runs read_map over maps built in memory and compares the finished block byte by byte with one
 * put together by BlockBuilder, along with the error results. Most inputs sit in one table, each
 * read into a fresh block; two more tests cover carriage returns and records that do not fit.
 * Where bytes are compared, finish must come first, because the expected block ends with the end
 * record.
 */
#include "tools/symrestore/map_reader.h"

#include <gtest/gtest.h>

#include <functional>

#include "fixtures.h"

namespace symrestore {
namespace {

using testing::BlockBuilder;
using testing::MapBuilder;

LineReader reader_over(const std::string& text) {
  // The lambda keeps its own copy of the text, so the reader may outlive the argument. At the end
  // of the text n becomes 0, which ends the input.
  auto pos = std::make_shared<std::size_t>(0);
  return LineReader([text, pos](char* buffer, std::size_t size) -> long {
    std::size_t n = std::min(size, text.size() - *pos);
    text.copy(buffer, n, *pos);
    *pos += n;
    return static_cast<long>(n);
  });
}

// One map and what reading it must give. The records function adds only what follows the module
// record, which the test loop stores itself.
struct Case {
  const char* name;
  std::string map;
  std::function<void(BlockBuilder&)> records;
  bool format_error;
  int immediate_errors;
};

TEST(ReadMap, SectionsRecordsAndFormatErrors) {
  const Case cases[] = {
      {"whole map",
       MapBuilder()
           .segments()
           .publics_by_name()
           .publics_header()
           .line("")
           .public_symbol(0, 0, "__acrtused", true)
           .public_symbol(1, 0x10, "_main")
           .public_symbol(2, 0xABCD, "_data")
           .line("")
           .line_numbers_header("prog")
           .line("")
           .entry_line({{10, 1, 0x10}, {11, 1, 0x14}, {12, 1, 0x1A}, {13, 1, 0x20}})
           .entry_line({{14, 1, 0x2A}})
           .line("")
           .entry_point()
           .text(),
       [](BlockBuilder& b) {
         // The symbol _byname is not expected, as its section is not read. The flag on __acrtused
         // selects type byte 0x84 in place of 0x04.
         b.public_symbol(0, 0, "__acrtused", true).public_symbol(1, 0x10, "_main");
         b.public_symbol(2, 0xABCD, "_data");
         // Two map lines, with four entries and one, give five records in map order.
         b.line(10, 1, 0x10).line(11, 1, 0x14).line(12, 1, 0x1A).line(13, 1, 0x20).line(14, 1, 0x2A);
       },
       false, 0},
      {"no section at all", MapBuilder().segments().publics_by_name().entry_point().text(),
       [](BlockBuilder&) {}, true, 0},
      {"empty file", "", [](BlockBuilder&) {}, true, 0},
      {"publics header without its empty line, last section",
       MapBuilder().publics_header().public_symbol(1, 2, "_lost").line("").text(),
       [](BlockBuilder&) {}, true, 1},
      {"an earlier bad section is reported once; the last one decides the outcome",
       MapBuilder()
           .publics_header()
           .line("junk")
           .line_numbers_header("m")
           .line("")
           .entry_line({{5, 1, 2}})
           .line("")
           .text(),
       [](BlockBuilder& b) { b.line(5, 1, 2); }, false, 1},
      {"line-number header without its empty line",
       MapBuilder().line_numbers_header("m").entry_line({{5, 1, 2}}).line("").text(),
       [](BlockBuilder&) {}, true, 1},
      {"file ends inside the publics",
       MapBuilder().publics_header().line("").public_symbol(1, 2, "_kept").text(),
       [](BlockBuilder& b) { b.public_symbol(1, 2, "_kept"); }, true, 0},
      {"file ends inside the line numbers",
       MapBuilder().line_numbers_header("m").line("").entry_line({{7, 1, 4}}).text(),
       [](BlockBuilder& b) { b.line(7, 1, 4); }, true, 0},
      {"file ends right after a header", MapBuilder().publics_header().text(), [](BlockBuilder&) {},
       true, 0},
      {"segment without colon keeps the entries before it",
       MapBuilder().line_numbers_header("m").line("").line(MapBuilder::entries({{1, 1, 1}}) + "     2 0001").line("").text(),
       [](BlockBuilder& b) { b.line(1, 1, 1); }, true, 1},
      {"line number without a segment",
       MapBuilder().line_numbers_header("m").line("").line("    12 :0001").line("").text(),
       [](BlockBuilder&) {}, true, 1},
      {"colon without an offset",
       MapBuilder().line_numbers_header("m").line("").line("    12 0001: 13 0001:0002").line("").text(),
       [](BlockBuilder&) {}, true, 1},
      {"entry that is not a number",
       MapBuilder().line_numbers_header("m").line("").line("    12 0001:0002  x").line("").text(),
       [](BlockBuilder& b) { b.line(12, 1, 2); }, true, 1},
      {"entries separated by tabs, lower-case hex, trailing blanks",
       MapBuilder().line_numbers_header("m").line("").line("\t3\t00ab:00cd\t4 1:f   ").line("").text(),
       [](BlockBuilder& b) { b.line(3, 0xAB, 0xCD).line(4, 1, 0xF); }, false, 0},
      {"entry point ends a line-number section",
       MapBuilder().line_numbers_header("m").line("").entry_line({{1, 1, 0}}).entry_point().text(),
       [](BlockBuilder& b) { b.line(1, 1, 0); }, false, 0},
      {"next line-number header ends a section and is read as one",
       MapBuilder()
           .line_numbers_header("a")
           .line("")
           .entry_line({{1, 1, 0}})
           .line_numbers_header("b")
           .line("")
           .entry_line({{2, 1, 8}})
           .line("")
           .text(),
       [](BlockBuilder& b) { b.line(1, 1, 0).line(2, 1, 8); }, false, 0},
      {"publics lines of other shapes are skipped",
       MapBuilder()
           .publics_header()
           .line("")
           .line("0001:0010       _no_leading_blank")
           .line(" 0001-0010       _no_colon")
           .line(" 000G:0010       _not_hex")
           .line(" 0001:0010x      _no_blank_after")
           .line(" 0001:0010")
           .line(" 0001:0010       ")
           .line(" 0001:0010       _name\tcut at the tab")
           .line(" 0003:0004  Imp  _marker_other_than_abs")
           .line(" 0005:0006 _name_before_column_16")
           .line("")
           .text(),
       [](BlockBuilder& b) {
         // Six of the nine lines give no record. A tab ends a name, so only "_name" is left of
         // that line, and a marker other than "Abs" gives an ordinary public.
         b.public_symbol(1, 0x10, "_name").public_symbol(3, 4, "_marker_other_than_abs");
         // Text before index 16 of the line does not belong to the name: the address and a blank
         // fill indexes 0 to 10, and "_name" at 11 to 15 is lost.
         b.public_symbol(5, 6, "_before_column_16");
       },
       false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SymbolBlock block;
    // Both blocks must start from the same size: 100 bytes put the records at offset 116.
    block.set_file_size(100);
    // read_map stores no module record, so it has to be added before the map is read.
    ASSERT_EQ(block.add_module("m"), AddResult::kAdded);
    LineReader lines = reader_over(c.map);
    MapReport report = read_map(lines, block);
    block.finish();
    BlockBuilder expected(100);
    expected.module("m");
    c.records(expected);
    EXPECT_EQ(block.bytes(), expected.end());
    EXPECT_EQ(report.format_error, c.format_error);
    EXPECT_EQ(report.immediate_errors, c.immediate_errors);
    // No case in the table reaches a limit; refusals have their own test below.
    EXPECT_EQ(report.refusal, AddResult::kAdded);
  }
}

TEST(ReadMap, CarriageReturnsOfADosMapAreIgnored) {
  std::string unix_map = MapBuilder()
                             .publics_header()
                             .line("")
                             .public_symbol(1, 2, "_x")
                             .line("")
                             .line_numbers_header("m")
                             .line("")
                             .entry_line({{3, 1, 4}})
                             .line("")
                             .text();
  std::string dos_map;
  // Each newline becomes a carriage return and a newline, so the empty line after a header arrives
  // as "\r\n" and must still count as empty.
  for (char c : unix_map) dos_map += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& map : {unix_map, dos_map}) {
    SymbolBlock block;
    // Without a module record, the public symbol comes directly after the header, at offset 16.
    block.set_file_size(0);
    LineReader lines = reader_over(map);
    MapReport report = read_map(lines, block);
    EXPECT_FALSE(report.format_error);
    block.finish();
    EXPECT_EQ(block.bytes(), BlockBuilder(0).public_symbol(1, 2, "_x").line(3, 1, 4).end());
  }
}

TEST(ReadMap, StopsAtTheRecordThatDoesNotFit) {
  // 300 characters are more than the 255 that a one-byte length can hold.
  std::string name300(300, 'n');
  std::string map = MapBuilder()
                        .publics_header()
                        .line("")
                        .public_symbol(1, 2, "_fits")
                        .public_symbol(1, 3, name300)
                        .public_symbol(1, 4, "_after")
                        .line("")
                        .text();
  SymbolBlock block;
  LineReader lines = reader_over(map);
  MapReport report = read_map(lines, block);
  EXPECT_EQ(report.refusal, AddResult::kNameTooLong);
  EXPECT_EQ(report.refusal_line, 4);

  MapBuilder many;
  many.line_numbers_header("m").line("");
  // One entry to a map line ties the line count to the record count. 5000 records of 7 bytes would
  // take 35000 bytes, more than the block holds.
  for (int i = 0; i < 5000; ++i) many.entry_line({{static_cast<unsigned>(i), 1, 0}});
  SymbolBlock full;
  LineReader more = reader_over(many.line("").text());
  report = read_map(more, full);
  EXPECT_EQ(report.refusal, AddResult::kBlockFull);
  EXPECT_EQ(report.refusal_line, 2 + (30720 - 16 - 1) / 7 + 1);
}

}  // namespace
}  // namespace symrestore
