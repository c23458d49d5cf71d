#include "tools/symrestore/symbol_block.h"

#include <gtest/gtest.h>

#include "fixtures.h"

namespace symrestore {
namespace {

TEST(SymbolBlock, HeaderAndRecordLayout) {
  SymbolBlock block;
  block.set_file_size(0x12345);
  EXPECT_EQ(block.add_module("PROG"), AddResult::kAdded);
  EXPECT_EQ(block.add_public(false, "_main", 0x0102, 0x0304), AddResult::kAdded);
  EXPECT_EQ(block.add_public(true, "A", 0, 0xFFFF), AddResult::kAdded);
  EXPECT_EQ(block.add_line(0xBEEF, 1, 2), AddResult::kAdded);
  block.finish();
  const testing::Bytes expected = {
      0x55, 0x23, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // records at 0x12345 + 16
      0x03, 4, 'P', 'R', 'O', 'G',                                  // module name
      0x02, 0x00, 0x00,                                             // after the module
      0x04, 5, '_', 'm', 'a', 'i', 'n', 0x02, 0x01, 0x04, 0x03,     // public
      0x84, 1, 'A', 0x00, 0x00, 0xFF, 0xFF,                         // absolute public
      0x06, 0xEF, 0xBE, 0x01, 0x00, 0x02, 0x00,                     // line
      0x07,                                                         // end
  };
  EXPECT_EQ(block.bytes(), expected);
}

TEST(SymbolBlock, NameLengthMustFitItsByte) {
  SymbolBlock block;
  EXPECT_EQ(block.add_module(std::string(256, 'm')), AddResult::kNameTooLong);
  EXPECT_EQ(block.add_public(false, std::string(256, 'p'), 1, 2), AddResult::kNameTooLong);
  EXPECT_EQ(block.bytes().size(), kBlockHeaderSize);  // nothing stored by a refusal
  EXPECT_EQ(block.add_public(true, std::string(255, 'p'), 1, 2), AddResult::kAdded);
  EXPECT_EQ(block.bytes()[kBlockHeaderSize + 1], 255);
}

TEST(SymbolBlock, FillsTheBufferExactlyWithRoomForTheEndRecord) {
  SymbolBlock block;
  ASSERT_EQ(block.add_module("p"), AddResult::kAdded);  // 16 + 3 + 3 bytes so far
  // 4384 line records (7 bytes) and one public of 9 bytes leave exactly one
  // byte, for the end record.
  for (int i = 0; i < 4384; ++i) ASSERT_EQ(block.add_line(static_cast<std::uint16_t>(i), 1, 0), AddResult::kAdded);
  EXPECT_EQ(block.add_public(false, "abcd", 1, 0), AddResult::kBlockFull);  // one byte too many
  EXPECT_EQ(block.add_public(false, "abc", 1, 0), AddResult::kAdded);
  EXPECT_EQ(block.add_line(1, 1, 1), AddResult::kBlockFull);
  block.finish();
  EXPECT_EQ(block.bytes().size(), kBlockBufferSize);
  EXPECT_EQ(block.bytes().back(), kEndRecord);
}

}  // namespace
}  // namespace symrestore
