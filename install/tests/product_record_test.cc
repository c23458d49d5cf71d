/*
 * Pins down the text form of a product record: how one line is scanned into five fields, how a
 * missing fourth field is filled in, how a record is written back, how two releases are ordered
 * and how a whole file is read. The scanning table comes first because parse_record_line and
 * read_product_records show the same field rules in their results. The file tests write
 * product.cfg into a scratch directory and read it back.
 */
#include "install/product_record.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/test_support.h"

namespace install {
namespace {

struct ScanCase {
  const char* name;
  std::string line;
  // The count scan_record_line must return; it also limits how many members are compared.
  int fields;
  ProductRecord expected;  // fields beyond `fields` are not compared
};

// Scanning stops at the first part that does not fit and returns the fields filled so far. Major
// runs to the dot and minor to white space, so 1.0"P" gives two fields. An 80-character limit
// leaves the next character to be matched: with an 81-character major that is x instead of the
// dot, giving 1, and an overlong product name hides the date, giving 3.
TEST(ScanRecordLine, FollowsTheReadingPattern) {
  const std::string long80(80, 'x');
  const ScanCase cases[] = {
      {"full record", "4.1\t\"Make Tools\"\t\"Sun Dec 20 10:00:00 2026\"\t\"12345678\"\n", 5,
       {"4", "1", "Make Tools", "Sun Dec 20 10:00:00 2026", "12345678"}},
      {"three fields", "2.0\t\"Editor\"\n", 3, {"2", "0", "Editor", "", ""}},
      {"four fields", "2.0 \"Editor\" \"Mon Jan  1 00:00:00 1990\"", 4,
       {"2", "0", "Editor", "Mon Jan  1 00:00:00 1990", ""}},
      {"any white space separates", "3.2\r\n  \"A\"\v\"B\"\f\"C\"\r\n", 5, {"3", "2", "A", "B", "C"}},
      {"major keeps blanks, minor is one word", " 1 .02a \"P\"", 3, {" 1 ", "02a", "P", "", ""}},
      {"no dot", "garbage line\n", 1, {"garbage line\n", "", "", "", ""}},
      {"empty line", "\n", 1, {"\n", "", "", "", ""}},
      {"nothing at all", "", 0, {}},
      {"starts with the dot", ".5\t\"P\"\n", 0, {}},
      {"no minor", "1.\n", 1, {"1", "", "", "", ""}},
      {"minor swallows an unspaced quote", "1.0\"P\"\n", 2, {"1", "0\"P\"", "", "", ""}},
      {"empty product name", "1.0\t\"\"\n", 2, {"1", "0", "", "", ""}},
      {"unclosed product name still counts", "1.0\t\"Open\n", 3, {"1", "0", "Open\n", "", ""}},
      {"major of 80 characters", long80 + ".1 \"P\"", 3, {long80, "1", "P", "", ""}},
      {"major of 81 characters", long80 + "x.1 \"P\"", 1, {long80, "", "", "", ""}},
      {"product cut at 80 characters", "1.0 \"" + long80 + "yz\" \"D\"", 3,
       {"1", "0", long80, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProductRecord got;
    EXPECT_EQ(scan_record_line(c.line, got), c.fields);
    // Member pointers in reading order, so that index i is the i-th field scanned.
    const std::string ProductRecord::*order[] = {&ProductRecord::major, &ProductRecord::minor,
                                                 &ProductRecord::product, &ProductRecord::date,
                                                 &ProductRecord::fourth};
    for (int i = 0; i < c.fields; ++i) EXPECT_EQ(got.*order[i], c.expected.*order[i]) << i;
  }
}

TEST(ParseRecordLine, DefaultsTheMissingFourthFieldAndNeedsThreeFields) {
  // The caller chooses the default for the fourth field; a missing date simply stays empty.
  auto three = parse_record_line("2.0\t\"Editor\"\n", kInstallMissingFourthField);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->fourth, "00000000");
  EXPECT_EQ(three->date, "");

  auto five = parse_record_line("2.0\t\"Editor\"\t\"D\"\t\"77\"\n", "000000");
  ASSERT_TRUE(five);
  EXPECT_EQ(five->fourth, "77");

  EXPECT_FALSE(parse_record_line("2.0\n", "000000"));
}

TEST(FormatRecord, WritesTheRecordFormatAndReadsBack) {
  ProductRecord r{"4", "10b", "Make Tools", "Sun Dec 20 10:00:00 2026", "00000000"};
  std::string line = format_record(r);
  EXPECT_EQ(line, "4.10b\t\"Make Tools\"\t\"Sun Dec 20 10:00:00 2026\"\t\"00000000\"\n");
  // "none" would show up in the fourth field if the written one were not read back.
  auto back = parse_record_line(line, "none");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->major, r.major);
  EXPECT_EQ(back->minor, r.minor);
  EXPECT_EQ(back->product, r.product);
  EXPECT_EQ(back->date, r.date);
  EXPECT_EQ(back->fourth, r.fourth);
}

TEST(CompareReleases, ComparesAsTextsMajorFirst) {
  EXPECT_GT(compare_releases("2", "0", "10", "0"), 0);  // "2" orders after "10"
  EXPECT_LT(compare_releases("1", "9", "2", "0"), 0);
  EXPECT_EQ(compare_releases("3", "1", "3", "1"), 0);
  // When one text is the start of the other, the shorter comes first: "1" before "10".
  EXPECT_LT(compare_releases("3", "1", "3", "10"), 0);
  EXPECT_GT(compare_releases("3", "2", "3", "10"), 0);
}

class RecordFile : public ::testing::Test {
 protected:
  std::string write(const std::string& text) { return dir_.write("product.cfg", text); }

  test_support::ScratchDir dir_{"product-record-test"};
};

// Reading ends at the malformed line without failing: Alpha and Beta are returned, while Gamma is
// left out although its own line is well formed.
TEST_F(RecordFile, ReadsUpToTheFirstMalformedLine) {
  auto path = write(
      "1.0\t\"Alpha\"\t\"D1\"\t\"11\"\n"
      "2.5\t\"Beta\"\n"
      "this line is no record\n"
      "3.0\t\"Gamma\"\t\"D3\"\t\"33\"\n");
  auto records = read_product_records(path, "000000");
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[0].product, "Alpha");
  EXPECT_EQ((*records)[0].fourth, "11");
  EXPECT_EQ((*records)[1].product, "Beta");
  EXPECT_EQ((*records)[1].fourth, "000000");
}

TEST_F(RecordFile, LastLineWithoutLineFeedAndLongLinesAreRecords) {
  std::string name(80, 'N');
  std::string text;
  // Lines of 174 to 176 bytes make about 35,000 bytes, so records also fall across the borders
  // between chunks.
  for (int i = 0; i < 200; ++i)  // several read chunks
    text += std::to_string(i) + ".0\t\"" + name + "\"\t\"D\"\t\"" + std::string(80, '4') + "\"\n";
  text += "9.9\t\"Last\"";
  auto records = read_product_records(write(text), "000000");
  ASSERT_TRUE(records);
  // The 200 long lines plus the last one, which counts although no line feed ends it.
  ASSERT_EQ(records->size(), 201u);
  EXPECT_EQ((*records)[199].major, "199");
  EXPECT_EQ((*records)[199].fourth, std::string(80, '4'));
  EXPECT_EQ(records->back().product, "Last");
}

TEST_F(RecordFile, EmptyAndMissingFiles) {
  auto records = read_product_records(write(""), "000000");
  ASSERT_TRUE(records);
  EXPECT_TRUE(records->empty());
  // A missing file gives no list at all, which callers can tell from the empty list of an empty
  // file.
  EXPECT_FALSE(read_product_records(dir_ / "absent.cfg", "000000"));
}

}  // namespace
}  // namespace install
