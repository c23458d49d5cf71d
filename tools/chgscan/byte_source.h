#pragma once
// A seekable input read through one buffer. The comparison addresses bytes by
// their 0-based offset; offsets that the buffer still holds cost no system
// call, and the buffer keeps some bytes behind the newest request so that
// short steps back (context lines) are served from memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace chgscan {

class ByteSource {
 public:
  // Reads as large as a copy tool's keep the system calls few; the
  // buffers of both inputs still sit in the processor's cache while they
  // are compared.
  static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 18;
  // At most this much is kept behind the newest request when the buffer
  // moves on, so that moving costs little next to the read that follows.
  static constexpr std::size_t kMaxHistory = std::size_t{1} << 13;
  // The largest view a caller may ask to be contiguous.
  static constexpr std::size_t kMaxWant = 512;

  // Allocates the buffer (may throw std::bad_alloc); opens nothing yet.
  explicit ByteSource(std::string name, std::size_t capacity = kDefaultCapacity);
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Opens the file for reading. Directories fail with EISDIR, inputs that
  // cannot be positioned (pipes, terminals) with ESPIPE; false with errno set.
  bool open();
  const std::string& name() const { return name_; }

  // The bytes held from `offset` on: at least min(want, bytes left in the
  // file) of them, fewer only at the end of the file. Valid until the next
  // call. Throws InputError when reading or positioning fails.
  std::span<const unsigned char> view(std::int64_t offset, std::size_t want);

  // The descriptor, for readers of their own (-1 before open).
  int descriptor() const { return fd_; }
  // The size of the file now; -1 when it cannot be had.
  std::int64_t current_size() const;

  // Bytes from `offset` to the end of the file, at most `limit`.
  std::int64_t count_from(std::int64_t offset, std::int64_t limit);

 private:
  std::int64_t count_by_reading(std::int64_t offset, std::int64_t limit);
  void reposition(std::int64_t offset);
  void make_room(std::int64_t offset);
  void read_more();

  std::string name_;
  int fd_ = -1;
  // Not cleared: a small file touches only the pages it fills.
  std::size_t capacity_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::int64_t start_ = 0;   // file offset of buffer_[0]
  std::size_t length_ = 0;   // bytes held; the descriptor sits at start_ + length_
  bool at_end_ = false;      // a read at start_ + length_ returned end of file
};

}  // namespace chgscan
