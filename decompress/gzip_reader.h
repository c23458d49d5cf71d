#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "inflater.h"
#include "input_source.h"

namespace decompress {

class MemberPool;
struct DecodedMember;

// One gzip stream (RFC 1952): its header, the deflate data of each member
// and the trailers, which are checked against the delivered bytes.
class GzipReader {
 public:
  // Largest piece one read hands over.
  static constexpr std::size_t kMaxPiece = 32768;

  // `threads` other threads may decode the members after the first ahead
  // of time (0: none); the bytes delivered are the same either way.
  explicit GzipReader(InputCallback callback, unsigned threads = 0);
  // A reader of a single member in memory, for restart().
  GzipReader();
  ~GzipReader();

  // Checks the rest of a header whose first bytes (magic and method) were
  // already read; `have_method` is false when the input ended before the
  // method byte. 0, or an error code.
  int open(const unsigned char first[3], bool have_method);

  // Up to `count` bytes; 0 at the end of the data; -1 with `error` set.
  long read(unsigned char* buffer, std::size_t count, int& error);

  // For the single-member reader: starts over on data[0 .. size) (16 more
  // bytes readable), the bytes after the method byte of a member, which
  // ends with its trailer; consumed() then tells how many bytes it took.
  void restart(const unsigned char* data, std::size_t size);
  std::size_t consumed() const { return static_cast<std::size_t>(input_.next() - memory_start_); }

 private:
  int read_header(int second_magic, int method);
  int finish_member();
  int open_next_member();
  bool take_member_ahead();

  InputSource input_;
  Inflater inflater_;
  int error_ = 0;  // a failure waiting until the bytes before it are taken
  bool ended_ = false;
  bool single_member_ = false;
  const unsigned char* memory_start_ = nullptr;

  unsigned threads_ = 0;
  std::unique_ptr<MemberPool> pool_;
  const unsigned char* stretch_ = nullptr;  // where the pool's stretch begins
  const DecodedMember* ahead_ = nullptr;    // a member decoded ahead, being handed out
  std::size_t ahead_taken_ = 0;
};

}  // namespace decompress
