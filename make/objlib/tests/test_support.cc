/*
 * Builds the byte images the reader tests work on and hands file and process work to the shared
 * test library. OmfWriter appends to one growing buffer and returns itself, so calls chain and
 * their order is the order of the bytes. omf_module and omf_library join such calls into modules
 * and paged libraries, while ar_archive formats its headers directly. open_bytes puts an image
 * behind a LibraryHandle, and member_names reads that handle to its end.
 */
#include "make/objlib/tests/test_support.h"

#include <gtest/gtest.h>

#include "testsupport/test_support.h"

namespace objlib::testing {

// Bytes on top of the shared test library's text files and programs.
void write_file(const std::string& path, const Bytes& bytes) {
  test_support::write_file(path, std::string(bytes.begin(), bytes.end()));
}

void write_text(const std::string& path, const std::string& text) { test_support::write_file(path, text); }

Bytes read_file(const std::string& path) {
  std::string text = test_support::read_file(path);
  return Bytes(text.begin(), text.end());
}

bool have_tool(const std::string& name) { return test_support::have_tool(name); }

int run(const std::string& command, std::string* output) {
  test_support::RunResult result = test_support::run_shell(command);
  if (output) *output = result.out;
  return result.status;
}

LibraryEnvironment fixed_environment(std::int64_t now) {
  LibraryEnvironment environment;
  environment.clock = [now] { return now; };
  return environment;
}

std::unique_ptr<LibraryHandle> open_bytes(LibraryEnvironment& environment, const Bytes& bytes, unsigned mode,
                                          FileFacts facts) {
  return LibraryHandle::open_storage(environment, "test.lib", std::make_unique<MemoryStorage>(bytes, facts), mode);
}

std::vector<std::string> member_names(LibraryHandle& handle) {
  std::vector<std::string> names;
  for (;;) {
    auto next = handle.next_member();
    // An error and the end of the library both end the loop with the names read so far, so the
    // result alone does not tell them apart.
    if (!next.ok() || !next->has_value()) return names;
    names.push_back(**next);
  }
}

// --- OMF ---------------------------------------------------------------------

OmfWriter& OmfWriter::record(std::uint8_t type, const Bytes& content) {
  std::size_t length = content.size() + 1;  // content and checksum
  // The checksum makes the bytes of the record sum to 0 modulo 256. For type 0x8A with the single
  // content byte 0 the length is 2, the sum 0x8C and the checksum 0x74. Content may hold at most
  // 65534 bytes, as the length has to fit in 16 bits.
  unsigned sum = type + (length & 0xFF) + (length >> 8);
  bytes_.push_back(type);
  bytes_.push_back(static_cast<std::uint8_t>(length & 0xFF));
  bytes_.push_back(static_cast<std::uint8_t>(length >> 8));
  for (std::uint8_t byte : content) {
    bytes_.push_back(byte);
    sum += byte;
  }
  bytes_.push_back(static_cast<std::uint8_t>(-sum & 0xFF));
  return *this;
}

OmfWriter& OmfWriter::header(const std::string& name, std::uint8_t type) {
  Bytes content{static_cast<std::uint8_t>(name.size())};
  content.insert(content.end(), name.begin(), name.end());
  return record(type, content);
}

OmfWriter& OmfWriter::comment(std::uint8_t type, std::uint8_t comment_class, const Bytes& text) {
  Bytes content{type, comment_class};
  content.insert(content.end(), text.begin(), text.end());
  return record(0x88, content);
}

OmfWriter& OmfWriter::comment(std::uint8_t type, std::uint8_t comment_class, const std::string& text) {
  return comment(type, comment_class, Bytes(text.begin(), text.end()));
}

OmfWriter& OmfWriter::time_stamp(std::uint16_t dos_date, std::uint16_t dos_time) {
  // The time goes in before the date although the date is the first parameter, each low byte
  // first: time 0x6000 and date 0x1421 give 00 60 21 14.
  Bytes text{static_cast<std::uint8_t>(dos_time & 0xFF), static_cast<std::uint8_t>(dos_time >> 8),
             static_cast<std::uint8_t>(dos_date & 0xFF), static_cast<std::uint8_t>(dos_date >> 8)};
  std::string date = "01 Jan 1990 00:00:00";  // rewritten by touching
  text.insert(text.end(), date.begin(), date.end());
  return comment(0xB0, 0x80, text);
}

OmfWriter& OmfWriter::member_header(unsigned mode, unsigned owner, unsigned group, std::uint32_t time,
                                    std::uint32_t size, const std::string& name) {
  // The six fields normally take 32 digits, but their widths are minimums: eight digits in each
  // would make 48 plus the terminator, which still fits.
  char fields[64];
  std::snprintf(fields, sizeof fields, "%04x%04x%04x%08x%08x%04x", mode, owner, group, time, size,
                static_cast<unsigned>(name.size()));
  return comment(0x00, 0xDE, std::string(fields) + name);
}

OmfWriter& OmfWriter::publics(const std::vector<std::pair<std::string, std::uint16_t>>& names, std::uint8_t type) {
  Bytes content{0x00, 0x01};  // group 0, segment 1
  for (const auto& [name, offset] : names) {
    content.push_back(static_cast<std::uint8_t>(name.size()));
    content.insert(content.end(), name.begin(), name.end());
    content.push_back(static_cast<std::uint8_t>(offset & 0xFF));
    content.push_back(static_cast<std::uint8_t>(offset >> 8));
    // An odd type gets a four-byte offset with a zero upper half: offset 0x1234 is written 34 12
    // 00 00 under type 0x91 and 34 12 under 0x90.
    if (type & 1) content.insert(content.end(), {0, 0});
    content.push_back(0x00);  // type index
  }
  return record(type, content);
}

OmfWriter& OmfWriter::externals(const std::vector<std::string>& names) {
  Bytes content;
  for (const auto& name : names) {
    content.push_back(static_cast<std::uint8_t>(name.size()));
    content.insert(content.end(), name.begin(), name.end());
    content.push_back(0x00);
  }
  return record(0x8C, content);
}

OmfWriter& OmfWriter::modend() { return record(0x8A, {0x00}); }

OmfWriter& OmfWriter::append(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

OmfWriter& OmfWriter::pad_to(std::size_t page) {
  while (bytes_.size() % page != 0) bytes_.push_back(0);
  return *this;
}

Bytes omf_module(const std::string& name, const Bytes& middle) {
  return OmfWriter().header(name).append(middle).modend().bytes();
}

Bytes omf_library(std::size_t page_size, const std::vector<Bytes>& modules) {
  OmfWriter writer;
  // The header record's total size (type, length, content, checksum) is
  // the page size.
  writer.record(0xF0, Bytes(page_size - 4, 0));
  // Padding counts from the start of the library. With 16-byte pages the header ends at 16, so the
  // first module needs none; if that module is 20 bytes long it ends at 36 and the next one starts
  // at 48.
  for (const Bytes& module : modules) writer.pad_to(page_size).append(module);
  writer.pad_to(page_size).record(0xF1, Bytes(4, 0));
  return writer.bytes();
}

bool module_checksums_valid(const Bytes& bytes, std::size_t offset) {
  while (offset + 3 <= bytes.size()) {
    std::uint8_t type = bytes[offset];
    std::size_t length = bytes[offset + 1] | bytes[offset + 2] << 8;
    // The length counts the checksum but not the three leading bytes, hence the 3. A record cut
    // short fails, as does a buffer that ends before a 0x8A record.
    if (offset + 3 + length > bytes.size()) return false;
    unsigned sum = 0;
    for (std::size_t i = offset; i < offset + 3 + length; ++i) sum += bytes[i];
    if (sum % 256 != 0) return false;
    offset += 3 + length;
    if (type == 0x8A) return true;
  }
  return false;
}

// --- ar ----------------------------------------------------------------------

Bytes ar_archive(const std::vector<ArMember>& members) {
  std::string out = "!<arch>\n";
  for (const ArMember& member : members) {
    std::string size = member.size_field.empty() ? std::to_string(member.content.size()) : member.size_field;
    // The field widths add up to 58 and the two closing characters make 60. The precisions cut
    // longer values, so a header cannot outgrow that; the 61st byte is the terminator, which the
    // append leaves out.
    char header[61];
    std::snprintf(header, sizeof header, "%-16.16s%-12.12s%-6.6s%-6.6s%-8.8s%-10.10s`\n", member.name_field.c_str(),
                  member.date.c_str(), "0", "0", member.mode.c_str(), size.c_str());
    out.append(header, 60);
    out.append(member.content.begin(), member.content.end());
    // The newline after odd content is not counted in the default size; it keeps the next header
    // at an even offset.
    if (member.content.size() % 2) out += '\n';
  }
  return Bytes(out.begin(), out.end());
}

}  // namespace objlib::testing
