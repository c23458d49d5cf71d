#pragma once
// The gzip side of the library; zstream_open hands a stream here when it
// does not carry the LZW magic.
#include <cstddef>

#include "input_source.h"
#include "zstream.h"

namespace decompress {

// `first` holds the stream's first three bytes, of which `delivered` were
// actually read. 1 on success; 0 when the first byte is not 0x1F (error 2);
// -1 with error 6, 12, 4 or 14.
int gzstream_open(Decompressor& z, const unsigned char first[3], InputCallback input,
                  std::size_t delivered = 3);
long gzstream_read(Decompressor& z, void* buffer, std::size_t count);
// Frees the buffers; 0, or -1 with error 1 when no gzip stream is open.
int gzstream_close(Decompressor& z);
// The text of codes 9 to 14, "unknown error" for any other code.
const char* gzstream_error(const Decompressor& z);

}  // namespace decompress
