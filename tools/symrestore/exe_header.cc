/*
 * Decodes the first fields of a DOS executable header byte by byte, independent of the host's byte
 * order, and computes the load image size from them.
 */
#include "tools/symrestore/exe_header.h"

namespace symrestore {
namespace {
std::uint16_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
}  // namespace

std::optional<ExeHeader> parse_exe_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kExeHeaderSize) return std::nullopt;
  ExeHeader header;
  header.signature = word_at(bytes, 0);
  if (header.signature != kExeSignature) return std::nullopt;
  header.last_page_bytes = word_at(bytes, 2);
  header.page_count = word_at(bytes, 4);
  return header;
}

std::int64_t load_image_size(const ExeHeader& header) {
  std::int64_t size = header.page_count * kPageSize;
  // The page count includes the partial last page: 3 pages with 100 bytes in the last give 1536 -
  // 512 + 100 = 1124.
  if (header.last_page_bytes != 0) size = size - kPageSize + header.last_page_bytes;
  return size;
}

}  // namespace symrestore
