#include "byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <limits>

#include "input_error.h"
#include "runtime/file_system.h"

namespace chgscan {

// The capacity is at least 1024. make_room leaves at most a quarter behind the offset, so a view
// of up to 512 bytes fits, and read_more never asks for zero bytes, which would look like end of
// file.
ByteSource::ByteSource(std::string name, std::size_t capacity)
    : name_(std::move(name)), capacity_(std::max(capacity, 2 * kMaxWant)),
      buffer_(std::make_unique_for_overwrite<unsigned char[]>(capacity_)) {}

ByteSource::~ByteSource() {
  if (fd_ >= 0) rt::close_fd(fd_);
}

bool ByteSource::open() {
  // Non-blocking, so that a FIFO without a writer is refused instead of
  // waiting forever; it cannot be positioned anyway.
  int fd = rt::open_file(name_, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  int failure = 0;
  if (rt::stat_fd(fd, info) != 0)
    failure = errno;
  else if (S_ISDIR(info.st_mode))
    failure = EISDIR;
  else if (rt::seek_fd(fd, 0, SEEK_CUR) < 0)
    failure = errno;
  if (failure != 0) {
    rt::close_fd(fd);
    errno = failure;
    return false;
  }
  // Read front to back: the system may read ahead further.
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  return true;
}

std::int64_t ByteSource::current_size() const {
  struct stat info {};
  if (rt::stat_fd(fd_, info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

void ByteSource::reposition(std::int64_t offset) {
  if (rt::seek_fd(fd_, offset, SEEK_SET) < 0) throw InputError{name_, errno, false};
  start_ = offset;
  length_ = 0;
  at_end_ = false;
}

// Drops what lies well behind `offset` so that the buffer has room to read on.
void ByteSource::make_room(std::int64_t offset) {
  std::size_t history = std::min(capacity_ / 4, kMaxHistory);
  std::size_t behind = static_cast<std::size_t>(offset - start_);
  if (behind <= history) return;
  std::size_t drop = behind - history;
  std::memmove(buffer_.get(), buffer_.get() + drop, length_ - drop);
  length_ -= drop;
  start_ += static_cast<std::int64_t>(drop);
}

void ByteSource::read_more() {
  long got = rt::read_fd(fd_, buffer_.get() + length_, capacity_ - length_);
  if (got < 0) throw InputError{name_, errno, false};
  if (got == 0) at_end_ = true;
  length_ += static_cast<std::size_t>(got);
}

std::span<const unsigned char> ByteSource::view(std::int64_t offset, std::size_t want) {
  assert(fd_ >= 0 && offset >= 0 && want <= kMaxWant);
  std::int64_t end = start_ + static_cast<std::int64_t>(length_);
  // An offset equal to `end` needs no seek, since the descriptor already stands there; this keeps
  // sequential reading free of repositioning.
  if (offset < start_ || offset > end) reposition(offset);
  auto held = [&] { return length_ - static_cast<std::size_t>(offset - start_); };
  if (held() < want && !at_end_) {
    make_room(offset);
    while (held() < want && !at_end_) read_more();
  }
  return {buffer_.get() + (offset - start_), held()};
}

std::int64_t ByteSource::count_from(std::int64_t offset, std::int64_t limit) {
  // The size the file reports spares reading everything twice, once to
  // count and once to list. It is checked, not trusted: the last byte it
  // promises must be there, and what follows it is still read.
  if (limit <= 0) return 0;
  std::int64_t size = current_size();
  if (size > offset) {
    std::int64_t promised = std::min(size - offset, limit);
    if (!view(offset + promised - 1, 1).empty())
      return promised + (promised < limit ? count_by_reading(offset + promised, limit - promised) : 0);
  }
  return count_by_reading(offset, limit);
}

std::int64_t ByteSource::count_by_reading(std::int64_t offset, std::int64_t limit) {
  std::int64_t counted = 0;
  while (counted < limit) {
    auto bytes = view(offset + counted, 1);
    if (bytes.empty()) break;
    counted += std::min<std::int64_t>(limit - counted, static_cast<std::int64_t>(bytes.size()));
  }
  return counted;
}

}  // namespace chgscan
