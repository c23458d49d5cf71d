#pragma once
#include <cstddef>
#include <cstdint>

namespace decompress {

// CRC-32 of RFC 1952 (reflected polynomial 0xEDB88320). Start with 0 and
// feed the running value back in to checksum data in pieces.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size);
// The same with table look-ups only, whatever the processor offers.
std::uint32_t crc32_update_portable(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace decompress
