#pragma once
// The decompression library: one compressed input stream at a time, in the
// LZW form of compress (".Z", magic 0x1F 0x9D) or in gzip form.
//
// Calling order: zstream_open, then zstream_read until it returns 0 or -1,
// then zstream_close; zstream_error gives the text of the last failure.
// Every function exists twice: on a Decompressor that the caller owns, and
// on the process-wide one.
#include <cstddef>
#include <memory>
#include <string>

#include "error_code.h"
#include "input_source.h"

namespace decompress {

class LzwDecoder;
class GzipReader;

// The library's state: the error code, the open stream and the LZW tables
// that may be kept from one stream to the next.
struct Decompressor {
  Decompressor();
  ~Decompressor();
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  int error = kNotInitialized;
  std::string error_text;  // the formatted text of kTooManyBits
  std::unique_ptr<LzwDecoder> lzw;
  bool lzw_open = false;
  bool lzw_finished = false;  // the last LZW stream was read to its end
  std::unique_ptr<GzipReader> gzip;  // set while a gzip stream is open
  // Threads that may decode gzip members ahead (0: none). The output is the
  // same; a file of many members is expanded sooner.
  unsigned member_threads = 0;
};

Decompressor& default_decompressor();

// 1 when a stream was opened; 0 when the input is not compressed at all
// (error 2); -1 with the error code set otherwise.
int zstream_open(Decompressor& z, InputCallback input);
// Up to `count` decoded bytes; 0 when the data has ended; -1 on failure.
long zstream_read(Decompressor& z, void* buffer, std::size_t count);
// Ends the stream; keep != 0 holds the LZW tables for the next stream.
int zstream_close(Decompressor& z, int keep);
// The text of the current error code, or null for 0.
const char* zstream_error(Decompressor& z);

int zstream_open(InputCallback input);
long zstream_read(void* buffer, std::size_t count);
int zstream_close(int keep);
const char* zstream_error();

}  // namespace decompress
