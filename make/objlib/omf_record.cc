/*
 * Reads single OMF records at a given offset and writes changed ones back over themselves. A
 * record that cannot be read whole comes back as a MODEND with end_of_file set, so loops that stop
 * at MODEND stop there too. Rewriting needs a record that was read with its content, as the
 * checksum is summed over it.
 */
#include "make/objlib/omf_record.h"

namespace objlib {

OmfRecord read_omf_record(ByteStorage& storage, const LibraryEnvironment& environment,
                          std::int64_t offset, bool want_content) {
  OmfRecord record;
  record.offset = offset;
  std::uint8_t head[3];
  if (!storage.read_exact(offset, head, sizeof head)) {
    record.end_of_file = true;
    return record;
  }
  int length = head[1] | (head[2] << 8);
  if (length > omf::kMaxRecordLength) {
    if (environment.report_record_errors && environment.diagnostics)
      std::fprintf(environment.diagnostics, "invalid OMF record length %d\n", length);
    record.end_of_file = true;
    return record;
  }
  record.length = static_cast<std::uint16_t>(length);
  std::int64_t file_size = storage.size();
  if (file_size < 0 || record.end() > file_size) {
    record.end_of_file = true;
    record.length = 0;
    return record;
  }
  // The last byte that length counts is the checksum, which is neither read nor verified: a length
  // of 5 gives 4 content bytes.
  if (want_content && length > 1) {
    record.content.resize(static_cast<std::size_t>(length - 1));
    if (!storage.read_exact(offset + 3, record.content.data(), record.content.size())) {
      record.content.clear();
      record.length = 0;
      record.end_of_file = true;
      return record;
    }
  }
  record.type = head[0];
  return record;
}

std::uint8_t omf_checksum(std::uint8_t type, std::uint16_t length,
                          const std::vector<std::uint8_t>& content) {
  unsigned sum = type + (length & 0xFF) + (length >> 8);
  for (std::uint8_t byte : content) sum += byte;
  // A sum of 0x1F3 gives 0x0D, since both together make 0x200.
  return static_cast<std::uint8_t>(-sum & 0xFF);
}

bool rewrite_omf_record(ByteStorage& storage, const OmfRecord& record) {
  // A record without room for its checksum cannot be rewritten safely.
  if (record.length == 0 || record.content.size() + 1 != record.length) return false;
  std::vector<std::uint8_t> bytes = record.content;
  bytes.push_back(omf_checksum(record.type, record.length, record.content));
  return storage.write_at(record.offset + 3, bytes.data(), bytes.size());
}

}  // namespace objlib
