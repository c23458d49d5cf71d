#pragma once
// OMF records: type (1 byte), length (2 bytes, low byte first, counting the
// content and the checksum), content, checksum (all bytes sum to 0 mod 256).
#include <cstdint>
#include <vector>

#include "make/objlib/byte_storage.h"
#include "make/objlib/library_environment.h"

namespace objlib {

namespace omf {
constexpr std::uint8_t kTheadr = 0x80;
constexpr std::uint8_t kLheadr = 0x82;
constexpr std::uint8_t kRheadr = 0x6E;
constexpr std::uint8_t kComment = 0x88;
constexpr std::uint8_t kModend = 0x8A;
constexpr std::uint8_t kExtdef = 0x8C;
constexpr std::uint8_t kPubdef = 0x90;
constexpr std::uint8_t kPubdef32 = 0x91;
constexpr std::uint8_t kLocalPubdef = 0x92;
constexpr std::uint8_t kLocalPubdef32 = 0x93;
constexpr std::uint8_t kLinnum = 0x94;
constexpr std::uint8_t kLibraryHeader = 0xF0;

// Longest record length accepted; the content buffer holds this much.
constexpr int kMaxRecordLength = 4096;

inline bool is_module_header(std::uint8_t type) {
  return type == kTheadr || type == kLheadr || type == kRheadr;
}
}  // namespace omf

struct OmfRecord {
  std::uint8_t type = omf::kModend;
  bool end_of_file = false;  // nothing (valid) could be read: reported as MODEND
  std::int64_t offset = 0;   // of the type byte
  std::uint16_t length = 0;  // the length field
  std::vector<std::uint8_t> content;  // without the checksum; only when read

  std::int64_t end() const { return offset + 3 + length; }
};

// Reads the record at offset. An unreadable or truncated record, or one
// whose length is above the limit, comes back as a MODEND at end of file;
// the limit is reported on the environment's diagnostics when it asks so.
OmfRecord read_omf_record(ByteStorage& storage, const LibraryEnvironment& environment,
                          std::int64_t offset, bool want_content);

// The checksum byte that makes the record's bytes add up to zero.
std::uint8_t omf_checksum(std::uint8_t type, std::uint16_t length,
                          const std::vector<std::uint8_t>& content);

// Writes the record's content and a recomputed checksum back in place.
bool rewrite_omf_record(ByteStorage& storage, const OmfRecord& record);

}  // namespace objlib
