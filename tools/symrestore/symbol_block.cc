/*
 * Builds the symbol table block in one byte vector, only by appending after a header of 16 zero
 * bytes. Each add makes its checks before it stores its first byte, so a refused record leaves the
 * block as it was. The caller closes the run of adds with finish, whose single byte has_room has
 * kept free.
 */
#include "tools/symrestore/symbol_block.h"

namespace symrestore {

SymbolBlock::SymbolBlock() {
  bytes_.reserve(kBlockBufferSize);
  bytes_.assign(kBlockHeaderSize, 0);
}

void SymbolBlock::set_file_size(std::uint32_t file_size) {
  // The file offset at which the records begin.
  std::uint32_t records_at = file_size + static_cast<std::uint32_t>(kBlockHeaderSize);
  // Least significant byte first: a file of 100 bytes gives 116, stored as the hex bytes 74 00 00
  // 00.
  for (int i = 0; i < 4; ++i) bytes_[i] = static_cast<std::uint8_t>(records_at >> (8 * i));
}

bool SymbolBlock::has_room(std::size_t record_size) const {
  return bytes_.size() + record_size + 1 <= kBlockBufferSize;  // + the end record
}

void SymbolBlock::put_word(std::uint16_t value) {
  put_byte(static_cast<std::uint8_t>(value & 0xFF));
  put_byte(static_cast<std::uint8_t>(value >> 8));
}

void SymbolBlock::put_name(std::string_view name) {
  put_byte(static_cast<std::uint8_t>(name.size()));
  bytes_.insert(bytes_.end(), name.begin(), name.end());
}

AddResult SymbolBlock::add_module(std::string_view name) {
  if (name.size() > kMaxNameLength) return AddResult::kNameTooLong;
  // Two bytes for the type and the name length, then the name, then three for the record after it.
  if (!has_room(2 + name.size() + 3)) return AddResult::kBlockFull;
  put_byte(kModuleRecord);
  put_name(name);
  put_byte(kAfterModuleRecord);
  put_word(0);
  return AddResult::kAdded;
}

AddResult SymbolBlock::add_public(bool absolute, std::string_view name, std::uint16_t segment,
                                  std::uint16_t offset) {
  if (name.size() > kMaxNameLength) return AddResult::kNameTooLong;
  if (!has_room(2 + name.size() + 4)) return AddResult::kBlockFull;
  put_byte(absolute ? kAbsolutePublicRecord : kPublicRecord);
  put_name(name);
  put_word(segment);
  put_word(offset);
  return AddResult::kAdded;
}

AddResult SymbolBlock::add_line(std::uint16_t line, std::uint16_t segment, std::uint16_t offset) {
  if (!has_room(7)) return AddResult::kBlockFull;
  put_byte(kLineRecord);
  put_word(line);
  put_word(segment);
  put_word(offset);
  return AddResult::kAdded;
}

void SymbolBlock::finish() { put_byte(kEndRecord); }

}  // namespace symrestore
