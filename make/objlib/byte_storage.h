#pragma once
// The bytes a library handle reads and rewrites: a file through the
// run-time layer, or a buffer in memory (for tests and fuzzing). All reads
// are positional and bounded, so a damaged file can only end a list early.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace objlib {

// What the library file itself says about its owner and age; OMF members
// without their own header take these.
struct FileFacts {
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int32_t modify_time = 0;
};

class ByteStorage {
 public:
  virtual ~ByteStorage() = default;
  // Copies up to size bytes from offset; the count copied (short at the
  // end), or -1 on a read error.
  virtual long read_at(std::int64_t offset, void* buffer, std::size_t size) = 0;
  // Writes all bytes at offset; false on any failure.
  virtual bool write_at(std::int64_t offset, const void* buffer, std::size_t size) = 0;
  // Current length; -1 when it cannot be determined.
  virtual std::int64_t size() = 0;
  virtual FileFacts facts() = 0;

  // True only when all size bytes could be read.
  bool read_exact(std::int64_t offset, void* buffer, std::size_t size);
};

// A file opened through the run-time layer; the descriptor is closed with
// the object.
class FileStorage final : public ByteStorage {
 public:
  // open(2)-style flags; nullptr with errno set when the file cannot be opened.
  static std::unique_ptr<FileStorage> open(std::string_view path, int flags);
  ~FileStorage() override;
  FileStorage(const FileStorage&) = delete;
  FileStorage& operator=(const FileStorage&) = delete;

  long read_at(std::int64_t offset, void* buffer, std::size_t size) override;
  bool write_at(std::int64_t offset, const void* buffer, std::size_t size) override;
  std::int64_t size() override;
  FileFacts facts() override;

 private:
  explicit FileStorage(int fd) : fd_(fd) {}
  int fd_;
  std::int64_t cached_size_ = -1;  // the reader asks for every record
};

// Bytes held in memory; writes inside the buffer change it in place,
// writes beyond its end grow it.
class MemoryStorage final : public ByteStorage {
 public:
  explicit MemoryStorage(std::vector<std::uint8_t> bytes, FileFacts facts = {})
      : bytes_(std::move(bytes)), facts_(facts) {}

  long read_at(std::int64_t offset, void* buffer, std::size_t size) override;
  bool write_at(std::int64_t offset, const void* buffer, std::size_t size) override;
  std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }
  FileFacts facts() override { return facts_; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  FileFacts facts_;
};

}  // namespace objlib
