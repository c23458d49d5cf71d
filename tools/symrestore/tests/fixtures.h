#pragma once
// Builders for the test inputs and the expected output, so that a test reads
// as the fields of the formats: DOS executable headers, linker map files and
// symbol table blocks.
#include <cstdint>
#include <string>
#include <vector>

namespace symrestore::testing {

using Bytes = std::vector<std::uint8_t>;

// Little-endian record writer.
struct ByteWriter {
  Bytes bytes;
  ByteWriter& u8(unsigned v) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  ByteWriter& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  ByteWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  ByteWriter& zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  // A name with its one-byte length in front.
  ByteWriter& name(const std::string& s) {
    u8(static_cast<unsigned>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
};

// The 28-byte DOS executable header.
struct MzHeader {
  unsigned signature = 0x5A4D;  // "MZ"
  unsigned last_page_bytes = 0;  // bytes in the last 512-byte page, 0 = full
  unsigned page_count = 0;       // 512-byte pages of the load image
  unsigned relocations = 0;
  unsigned header_paragraphs = 2;  // 32 bytes
  unsigned min_alloc = 0, max_alloc = 0xFFFF;
  unsigned ss = 0, sp = 0x100, checksum = 0, ip = 0, cs = 0;
  unsigned relocation_table = 0x1C, overlay = 0;

  // Page counts for a load image of `size` bytes.
  static MzHeader for_image(std::size_t size) {
    MzHeader h;
    h.page_count = static_cast<unsigned>((size + 511) / 512);
    h.last_page_bytes = static_cast<unsigned>(size % 512);
    return h;
  }

  Bytes bytes() const {
    ByteWriter w;
    w.u16(signature).u16(last_page_bytes).u16(page_count).u16(relocations);
    w.u16(header_paragraphs).u16(min_alloc).u16(max_alloc).u16(ss).u16(sp);
    w.u16(checksum).u16(ip).u16(cs).u16(relocation_table).u16(overlay);
    return w.bytes;
  }
};

// A stripped executable: header, then code filling the load image exactly.
inline Bytes stripped_exe(std::size_t image_size) {
  Bytes b = MzHeader::for_image(image_size).bytes();
  for (std::size_t i = b.size(); i < image_size; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
  return b;
}

// A map file in the linker's layout.
class MapBuilder {
 public:
  MapBuilder& line(const std::string& text) {
    text_ += text + "\n";
    return *this;
  }
  MapBuilder& segments() {
    return line("")
        .line(" Start  Stop   Length Name               Class")
        .line(" 00000H 0002FH 00030H _TEXT              CODE")
        .line(" 00030H 0003FH 00010H _DATA              DATA")
        .line("");
  }
  // The section symrestore does not read.
  MapBuilder& publics_by_name() {
    return line("  Address         Publics by Name").line("").line(" 0001:0010       _byname").line("");
  }
  MapBuilder& publics_header() { return line("  Address         Publics by Value"); }
  // " ssss:oooo", then "  Abs  " or seven blanks, then the name.
  MapBuilder& public_symbol(unsigned segment, unsigned offset, const std::string& name,
                            bool absolute = false) {
    return line(" " + hex4(segment) + ":" + hex4(offset) + (absolute ? "  Abs  " : "       ") + name);
  }
  MapBuilder& line_numbers_header(const std::string& module) {
    return line("Line numbers for " + module + "(" + module + ".c) segment _TEXT");
  }
  struct Entry {
    unsigned line, segment, offset;
  };
  // Entries as the linker lays them out, number right-aligned in six columns.
  static std::string entries(const std::vector<Entry>& list) {
    std::string text;
    for (const auto& e : list) {
      std::string n = std::to_string(e.line);
      text += std::string(n.size() < 6 ? 6 - n.size() : 0, ' ') + n + " " + hex4(e.segment) + ":" +
              hex4(e.offset);
    }
    return text;
  }
  MapBuilder& entry_line(const std::vector<Entry>& list) { return line(entries(list)); }
  MapBuilder& entry_point() { return line("Program entry point at 0001:0000"); }

  const std::string& text() const { return text_; }

  static std::string hex4(unsigned v) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 0xF];
    return s;
  }

 private:
  std::string text_;
};

// The expected block: header for a file of `file_size` bytes, then records.
class BlockBuilder {
 public:
  explicit BlockBuilder(std::uint32_t file_size) { w_.u32(file_size + 16).zeros(12); }
  BlockBuilder& module(const std::string& name) {
    w_.u8(0x03).name(name).u8(0x02).u16(0);
    return *this;
  }
  BlockBuilder& public_symbol(unsigned segment, unsigned offset, const std::string& name,
                              bool absolute = false) {
    w_.u8(absolute ? 0x84 : 0x04).name(name).u16(segment).u16(offset);
    return *this;
  }
  BlockBuilder& line(unsigned number, unsigned segment, unsigned offset) {
    w_.u8(0x06).u16(number).u16(segment).u16(offset);
    return *this;
  }
  Bytes end() {
    w_.u8(0x07);
    return w_.bytes;
  }

 private:
  ByteWriter w_;
};

}  // namespace symrestore::testing
