/*
 * Gives random access to bytes held either in an open file or in memory. Both kinds take an
 * explicit offset for each transfer, reject negative offsets and report a read past the end as a
 * short count, so read_exact works on either. The file kind owns its descriptor and caches its
 * size until the next write.
 */
#include "make/objlib/byte_storage.h"

#include <cstdio>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "runtime/file_system.h"

namespace objlib {

bool ByteStorage::read_exact(std::int64_t offset, void* buffer, std::size_t size) {
  return read_at(offset, buffer, size) == static_cast<long>(size);
}

std::unique_ptr<FileStorage> FileStorage::open(std::string_view path, int flags) {
  int fd = rt::open_file(path, flags, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<FileStorage>(new FileStorage(fd));
}

FileStorage::~FileStorage() { rt::close_fd(fd_); }

long FileStorage::read_at(std::int64_t offset, void* buffer, std::size_t size) {
  if (offset < 0) return -1;
  if (rt::seek_fd(fd_, offset, SEEK_SET) != offset) return -1;
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  // A single read may return less than asked, so the loop goes on until the request is filled or
  // the end is reached. An error gives -1 even if some bytes have arrived.
  while (done < size) {
    long got = rt::read_fd(fd_, out + done, size - done);
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long>(done);
}

bool FileStorage::write_at(std::int64_t offset, const void* buffer, std::size_t size) {
  if (offset < 0) return false;
  if (rt::seek_fd(fd_, offset, SEEK_SET) != offset) return false;
  bool written = rt::write_fd(fd_, buffer, size) == static_cast<long>(size);
  // The write may have lengthened the file, even if it failed partway, so the cached size is
  // discarded in both cases.
  cached_size_ = -1;
  return written;
}

std::int64_t FileStorage::size() {
  if (cached_size_ >= 0) return cached_size_;
  struct stat info {};
  // A failure is not cached, so the next call asks again.
  if (rt::stat_fd(fd_, info) != 0) return -1;
  cached_size_ = info.st_size;
  return cached_size_;
}

FileFacts FileStorage::facts() {
  struct stat info {};
  FileFacts facts;
  if (rt::stat_fd(fd_, info) == 0) {
    facts.mode = info.st_mode;
    facts.owner = info.st_uid;
    facts.group = info.st_gid;
    facts.modify_time = static_cast<std::int32_t>(info.st_mtime);
  }
  return facts;
}

long MemoryStorage::read_at(std::int64_t offset, void* buffer, std::size_t size) {
  if (offset < 0) return -1;
  auto length = static_cast<std::int64_t>(bytes_.size());
  if (offset >= length) return 0;
  // With 10 bytes stored, reading 8 at offset 6 yields 4.
  std::size_t count = std::min<std::size_t>(size, static_cast<std::size_t>(length - offset));
  if (count > 0) std::memcpy(buffer, bytes_.data() + offset, count);
  return static_cast<long>(count);
}

bool MemoryStorage::write_at(std::int64_t offset, const void* buffer, std::size_t size) {
  if (offset < 0) return false;
  auto end = static_cast<std::size_t>(offset) + size;
  // Storage only grows: writing 2 bytes at offset 6 into 4 bytes makes 8, with zeros in the gap.
  if (end > bytes_.size()) bytes_.resize(end);
  if (size > 0) std::memcpy(bytes_.data() + offset, buffer, size);
  return true;
}

}  // namespace objlib
