#pragma once
// The symbol table block appended to a stripped executable:
//   a 16-byte header (the file offset of the records, then zeros) and
//   records, each starting with its type byte; 16- and 32-bit values are
//   stored least significant byte first, names without a terminator.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace symrestore {

// The whole block, header and records, must fit in this many bytes.
inline constexpr std::size_t kBlockBufferSize = 30720;
inline constexpr std::size_t kBlockHeaderSize = 16;
// A name's length is stored in one byte.
inline constexpr std::size_t kMaxNameLength = 255;

enum RecordType : std::uint8_t {
  kModuleRecord = 0x03,       // name length, name
  kAfterModuleRecord = 0x02,  // 16-bit 0; follows the module name
  kPublicRecord = 0x04,       // name length, name, segment, offset
  kAbsolutePublicRecord = 0x84,
  kLineRecord = 0x06,  // line number, segment, offset
  kEndRecord = 0x07,
};

enum class AddResult {
  kAdded,
  kNameTooLong,  // the name needs more than its one-byte length
  kBlockFull,    // the record and the end record would not fit
};

class SymbolBlock {
 public:
  // Takes the whole buffer at once, so that running out of memory shows
  // before any file is touched; throws std::bad_alloc.
  SymbolBlock();
  // The executable's size before the block, for the header.
  void set_file_size(std::uint32_t file_size);

  // The module name record and the record that follows it.
  AddResult add_module(std::string_view name);
  AddResult add_public(bool absolute, std::string_view name, std::uint16_t segment,
                       std::uint16_t offset);
  AddResult add_line(std::uint16_t line, std::uint16_t segment, std::uint16_t offset);
  // Stores the end record; room for it is kept free by every add.
  void finish();

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  bool has_room(std::size_t record_size) const;
  void put_byte(std::uint8_t value) { bytes_.push_back(value); }
  void put_word(std::uint16_t value);
  void put_name(std::string_view name);

  std::vector<std::uint8_t> bytes_;
};

}  // namespace symrestore
