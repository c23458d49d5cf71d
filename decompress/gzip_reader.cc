#include "gzip_reader.h"

#include <algorithm>
#include <cstring>

#include "error_code.h"
#include "member_pool.h"

namespace decompress {
namespace {

constexpr int kMagic1 = 0x1F;
constexpr int kMagic2 = 0x8B;
constexpr int kMagic2Alternative = 0x9E;  // accepted the same way
constexpr int kDeflateMethod = 8;

// Header flag bits.
constexpr int kFlagExtra = 0x04;
constexpr int kFlagName = 0x08;
constexpr int kFlagComment = 0x10;
// The header checksum and the reserved bits: not handled.
constexpr int kFlagsRefused = 0xE2;

constexpr int kFixedHeaderRest = 6;  // time, extra flags, operating system

}  // namespace

GzipReader::GzipReader(InputCallback callback, unsigned threads)
    : input_(std::move(callback)), inflater_(input_), threads_(threads) {}

GzipReader::GzipReader() : input_(nullptr, 0), inflater_(input_), single_member_(true) {}

GzipReader::~GzipReader() = default;

void GzipReader::restart(const unsigned char* data, std::size_t size) {
  input_.reset(data, size);
  inflater_.reset();
  memory_start_ = data;
  error_ = 0;
  ended_ = false;
}

int GzipReader::open(const unsigned char first[3], bool have_method) {
  // first[0] is left to the caller to check; -1 stands for a missing method byte.
  return read_header(first[1], have_method ? first[2] : -1);
}

int GzipReader::read_header(int second_magic, int method) {
  // The magic is judged before the missing method, so a wrong second byte gives
  // kMethodNotSupported even when the input ends there.
  if (second_magic != kMagic2 && second_magic != kMagic2Alternative) return kMethodNotSupported;
  if (method < 0) return kUnexpectedEnd;
  if (method != kDeflateMethod) return kMethodNotSupported;
  int flags = inflater_.next_byte();
  if (flags < 0) return kUnexpectedEnd;
  if (flags & kFlagsRefused) return kMethodNotSupported;
  for (int i = 0; i < kFixedHeaderRest; ++i)
    if (inflater_.next_byte() < 0) return kUnexpectedEnd;
  if (flags & kFlagExtra) {
    int lo = inflater_.next_byte();
    int hi = inflater_.next_byte();
    if (lo < 0 || hi < 0) return kUnexpectedEnd;
    // The length is little-endian: bytes 0x02 and 0x01 skip 258 bytes.
    for (int n = lo | (hi << 8); n > 0; --n)
      if (inflater_.next_byte() < 0) return kUnexpectedEnd;
  }
  // The name comes before the comment in the stream, and each ends with a zero byte.
  for (int flag : {kFlagName, kFlagComment}) {
    if (!(flags & flag)) continue;
    int c;
    do {
      c = inflater_.next_byte();
      if (c < 0) return kUnexpectedEnd;
    } while (c != 0);
  }
  inflater_.start_stream();
  return 0;
}

// Checks the trailer of the member just decoded and opens the next member
// when another one follows.
int GzipReader::finish_member() {
  unsigned char trailer[8];
  for (unsigned char& b : trailer) {
    int v = inflater_.next_byte();
    if (v < 0) return kUnexpectedEnd;
    b = static_cast<unsigned char>(v);
  }
  auto le32 = [](const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  };
  if (le32(trailer) != inflater_.crc() || le32(trailer + 4) != inflater_.size()) return kCorrupt;
  if (single_member_) {
    inflater_.return_buffered_bytes();
    ended_ = true;
    return 0;
  }
  return open_next_member();
}

// A member decoded ahead that begins where the input stands now is handed
// out instead of being decoded here. A stretch of input is read ahead and
// given to the pool when the member before was small enough for the pool
// to have taken it; the pool is stopped before this reader decodes a
// member itself, since that moves the input's buffer.
bool GzipReader::take_member_ahead() {
  inflater_.return_buffered_bytes();
  if (!pool_ || !pool_->active()) {
    if (inflater_.size() > MemberPool::kMemberOutput) return false;
    input_.read_ahead(MemberPool::kStretch);
    if (input_.available() == 0 || input_.next()[0] != kMagic1) return false;
    // Started only now, so that a file of one member costs no threads.
    if (!pool_) pool_ = std::make_unique<MemberPool>(threads_);
    stretch_ = input_.next();
    pool_->start(stretch_, input_.available());
  }
  std::size_t offset = static_cast<std::size_t>(input_.next() - stretch_);
  const DecodedMember* member = pool_->member_at(offset);
  if (member == nullptr) {
    pool_->finish();
    return false;
  }
  input_.advance(member->end - offset);
  ahead_ = member;
  ahead_taken_ = 0;
  return true;
}

int GzipReader::open_next_member() {
  if (threads_ > 0 && take_member_ahead()) return 0;
  // Bytes that do not begin another member end the data.
  int b0 = inflater_.next_byte();
  int b1 = b0 == kMagic1 ? inflater_.next_byte() : -1;
  if (b0 != kMagic1 || (b1 != kMagic2 && b1 != kMagic2Alternative)) {
    ended_ = true;
    return 0;
  }
  return read_header(b1, inflater_.next_byte());
}

long GzipReader::read(unsigned char* buffer, std::size_t count, int& error) {
  // Copies out as much of `waiting` bytes at `from` as one read hands over.
  auto hand_out = [&](const unsigned char* from, std::size_t waiting) {
    std::size_t n = std::min({count, waiting, kMaxPiece});
    std::memcpy(buffer, from, n);
    return n;
  };
  for (;;) {
    if (ahead_ != nullptr) {
      if (std::size_t waiting = ahead_->output.size() - ahead_taken_; waiting > 0) {
        std::size_t n = hand_out(ahead_->output.data() + ahead_taken_, waiting);
        ahead_taken_ += n;
        return static_cast<long>(n);
      }
      ahead_ = nullptr;
      error_ = open_next_member();
      continue;
    }
    if (std::size_t waiting = inflater_.output_size(); waiting > 0) {
      std::size_t n = hand_out(inflater_.output(), waiting);
      inflater_.take(n);
      return static_cast<long>(n);
    }
    if (error_ != 0) {
      error = error_;
      return -1;
    }
    if (ended_) return 0;
    error_ = inflater_.finished() ? finish_member() : inflater_.decode_chunk();
  }
}

}  // namespace decompress
