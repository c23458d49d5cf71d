#pragma once
#include <cstddef>
#include <cstdint>

#include "inflater.h"
#include "input_source.h"

namespace decompress {

// One gzip stream (RFC 1952): its header, the deflate data of each member
// and the trailers, which are checked against the delivered bytes.
class GzipReader {
 public:
  // Largest piece one read hands over.
  static constexpr std::size_t kMaxPiece = 32768;

  explicit GzipReader(InputCallback callback);

  // Checks the rest of a header whose first bytes (magic and method) were
  // already read; `have_method` is false when the input ended before the
  // method byte. 0, or an error code.
  int open(const unsigned char first[3], bool have_method);

  // Up to `count` bytes; 0 at the end of the data; -1 with `error` set.
  long read(unsigned char* buffer, std::size_t count, int& error);

 private:
  int read_header(int second_magic, int method);
  int finish_member();

  InputSource input_;
  Inflater inflater_;
  int error_ = 0;  // a failure waiting until the bytes before it are taken
  bool ended_ = false;
};

}  // namespace decompress
