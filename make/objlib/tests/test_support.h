#pragma once
// Helpers shared by the reader tests: a scratch directory, files, external
// tools and small record writers for OMF and ar fixtures.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "make/objlib/library_handle.h"
#include "testsupport/scratch_dir.h"

namespace objlib::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory removed again at the end of the test.
class ScratchDirectory {
 public:
  std::string path(const std::string& name) const { return dir_ / name; }

 private:
  test_support::ScratchDir dir_{"objlib"};
};

void write_file(const std::string& path, const Bytes& bytes);
void write_text(const std::string& path, const std::string& text);
Bytes read_file(const std::string& path);

// True when a program of that name is on PATH.
bool have_tool(const std::string& name);
// Runs a shell command line; its exit status, and its standard output in *output.
int run(const std::string& command, std::string* output = nullptr);

// An environment with a fixed clock.
LibraryEnvironment fixed_environment(std::int64_t now = 1700000000);

// Opens bytes held in memory.
std::unique_ptr<LibraryHandle> open_bytes(LibraryEnvironment& environment, const Bytes& bytes,
                                          unsigned mode = kOpenRead,
                                          FileFacts facts = {0100644, 10, 20, 1234567890});

// Every member name in order (stops at a fatal error).
std::vector<std::string> member_names(LibraryHandle& handle);

// --- OMF records -----------------------------------------------------------

// Appends records with their lengths and checksums.
class OmfWriter {
 public:
  OmfWriter& record(std::uint8_t type, const Bytes& content);
  // A module header (THEADR) naming the module.
  OmfWriter& header(const std::string& name, std::uint8_t type = 0x80);
  OmfWriter& comment(std::uint8_t type, std::uint8_t comment_class, const Bytes& text);
  OmfWriter& comment(std::uint8_t type, std::uint8_t comment_class, const std::string& text);
  // This system's time-stamp comment: DOS time, DOS date, 20-character text.
  OmfWriter& time_stamp(std::uint16_t dos_date, std::uint16_t dos_time);
  // This system's member-header comment in hexadecimal fields.
  OmfWriter& member_header(unsigned mode, unsigned owner, unsigned group, std::uint32_t time,
                           std::uint32_t size, const std::string& name);
  // Public definitions in segment 1 with 2-byte offsets.
  OmfWriter& publics(const std::vector<std::pair<std::string, std::uint16_t>>& names, std::uint8_t type = 0x90);
  OmfWriter& externals(const std::vector<std::string>& names);
  OmfWriter& modend();
  // A whole module: header, comments as given, then MODEND.
  OmfWriter& append(const Bytes& bytes);
  // Zero bytes up to the next multiple of page.
  OmfWriter& pad_to(std::size_t page);

  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// A module with a header and MODEND around the given middle records.
Bytes omf_module(const std::string& name, const Bytes& middle = {});
// A paged library: the 0xF0 header record filling the first page, each
// module on a page boundary, and an end record.
Bytes omf_library(std::size_t page_size, const std::vector<Bytes>& modules);
// True when every record from offset to MODEND sums to 0 modulo 256.
bool module_checksums_valid(const Bytes& bytes, std::size_t offset);

// --- ar archives -----------------------------------------------------------

struct ArMember {
  std::string name_field;  // as it stands in the 16-byte field
  std::string date = "0";
  std::string mode = "100644";
  Bytes content;
  std::string size_field;  // empty: the content's size
};
Bytes ar_archive(const std::vector<ArMember>& members);

}  // namespace objlib::testing
