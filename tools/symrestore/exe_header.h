#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace symrestore {

// The part of the DOS executable header that tells the load image size.
inline constexpr std::size_t kExeHeaderSize = 28;
inline constexpr std::uint16_t kExeSignature = 0x5A4D;  // "MZ", least significant byte first
inline constexpr std::int64_t kPageSize = 512;

struct ExeHeader {
  std::uint16_t signature = 0;
  std::uint16_t last_page_bytes = 0;  // offset 2; 0 means the last page is full
  std::uint16_t page_count = 0;       // offset 4
};

// The header of a file's first bytes; nullopt when there are fewer than 28
// of them or the signature is not "MZ".
std::optional<ExeHeader> parse_exe_header(std::span<const std::uint8_t> bytes);

// Bytes of the load image as the header counts them.
std::int64_t load_image_size(const ExeHeader& header);

}  // namespace symrestore
