/*
 * Keeps one gzip reader in the caller's Decompressor: open stores it in z.gzip once the header is
 * accepted, read draws from it and close destroys it, while failures leave their code in z.error
 * for gzstream_error to put into words.
 */
#include "gzstream.h"

#include <new>

#include "gzip_reader.h"

namespace decompress {

int gzstream_open(Decompressor& z, const unsigned char first[3], InputCallback input,
                  std::size_t delivered) {
  if (z.gzip) {
    z.error = kNotClosed;
    return -1;
  }
  if (delivered < 1 || first[0] != 0x1F) {
    z.error = kNotCompressed;
    return 0;
  }
  std::unique_ptr<GzipReader> reader;
  try {
    reader = std::make_unique<GzipReader>(std::move(input), z.member_threads);
  } catch (const std::bad_alloc&) {
    z.error = kNoTableSpace;
    return -1;
  }
  // Undelivered bytes become 0 and `first` is not read there. 1F 8B alone reaches open() without a
  // method and gives kUnexpectedEnd.
  unsigned char bytes[3] = {first[0], delivered >= 2 ? first[1] : static_cast<unsigned char>(0),
                            delivered >= 3 ? first[2] : static_cast<unsigned char>(0)};
  int error = delivered >= 2 ? reader->open(bytes, delivered >= 3) : kUnexpectedEnd;
  if (error != 0) {
    z.error = error;
    return -1;
  }
  // Stored only now, so a refused header leaves z.gzip empty and a later open does not meet
  // kNotClosed.
  z.gzip = std::move(reader);
  z.error = kNoError;
  return 1;
}

long gzstream_read(Decompressor& z, void* buffer, std::size_t count) {
  if (!z.gzip) {
    z.error = kNotInitialized;
    return -1;
  }
  int error = 0;
  long n = z.gzip->read(static_cast<unsigned char*>(buffer), count, error);
  // A successful read, or the end of the data, leaves the earlier code in place.
  if (n < 0) z.error = error;
  return n;
}

int gzstream_close(Decompressor& z) {
  if (!z.gzip) {
    z.error = kNotInitialized;
    return -1;
  }
  z.gzip.reset();
  return 0;
}

const char* gzstream_error(const Decompressor& z) {
  switch (z.error) {
    case kIncompleteHuffman:
      return "incomplete huffman table";
    case kIncompleteLiteral:
      return "incomplete literal tree";
    case kIncompleteDistance:
      return "incomplete distance tree";
    case kMethodNotSupported:
      return "compression method not supported";
    case kMoreCodesThanBits:
      return "more codes than bits";
    case kUnexpectedEnd:
      return "unexpected end of file";
    // A trailer mismatch, kCorrupt, ends up here too.
    default:
      return "unknown error";
  }
}

}  // namespace decompress
