#pragma once

namespace decompress {

// The library's error codes; one code describes the last failure of any
// entry point.
enum ErrorCode : int {
  kNoError = 0,
  kNotInitialized = 1,
  kNotCompressed = 2,
  kTooManyBits = 3,
  kNoTableSpace = 4,
  kCorrupt = 5,
  kNotClosed = 6,
  kIncompleteHuffman = 9,
  kIncompleteLiteral = 10,
  kIncompleteDistance = 11,
  kMethodNotSupported = 12,
  kMoreCodesThanBits = 13,
  kUnexpectedEnd = 14,
};

// The widest LZW code this library decodes.
constexpr int kMaxLzwBits = 16;

}  // namespace decompress
