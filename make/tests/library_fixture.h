#pragma once
// Libraries held in memory for the in-process tests of library members: ar
// archives and paged OMF libraries written from their record formats, and an
// opener that serves them to make by path, so that writes made by touching
// stay visible after the library is closed.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "make/library_members.h"
#include "make/make_state.h"
#include "make/objlib/byte_storage.h"
#include "make/objlib/library_handle.h"

namespace mk::testing {

using Bytes = std::vector<std::uint8_t>;

struct ArMember {
  std::string name;  // as it stands in the 16-byte field, e.g. "x.o/"
  long date = 0;
  Bytes content = {'o', 'b', 'j'};
};

inline std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// "!<arch>\n" and the members, each padded to an even size.
inline Bytes ar_archive(const std::vector<ArMember>& members) {
  std::string bytes = "!<arch>\n";
  for (const ArMember& m : members) {
    bytes += padded(m.name, 16) + padded(std::to_string(m.date), 12) + padded("0", 6) + padded("0", 6) +
             padded("100644", 8) + padded(std::to_string(m.content.size()), 10) + "`\n";
    bytes.append(m.content.begin(), m.content.end());
    if (m.content.size() % 2) bytes += '\n';
  }
  return Bytes(bytes.begin(), bytes.end());
}

// The decimal date field of the n-th member header (0-based) of an archive
// written by ar_archive with 3-byte members.
inline long ar_date(const Bytes& archive, std::size_t n) {
  std::size_t at = 8 + n * (60 + 4) + 16;
  return std::stol(std::string(archive.begin() + static_cast<long>(at), archive.begin() + static_cast<long>(at) + 12));
}

// OMF records with their lengths and checksums.
class OmfWriter {
 public:
  OmfWriter& record(std::uint8_t type, const Bytes& content) {
    std::size_t length = content.size() + 1;
    Bytes r = {type, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8)};
    r.insert(r.end(), content.begin(), content.end());
    std::uint8_t sum = 0;
    for (std::uint8_t b : r) sum = static_cast<std::uint8_t>(sum + b);
    r.push_back(static_cast<std::uint8_t>(-sum));
    bytes.insert(bytes.end(), r.begin(), r.end());
    return *this;
  }
  OmfWriter& header(const std::string& name) {
    Bytes content = {static_cast<std::uint8_t>(name.size())};
    content.insert(content.end(), name.begin(), name.end());
    return record(0x80, content);
  }
  // The time-stamp comment: DOS time, DOS date, a 20-character text date.
  OmfWriter& time_stamp(std::uint16_t dos_time, std::uint16_t dos_date) {
    Bytes content = {0xB0, 0x80, static_cast<std::uint8_t>(dos_time), static_cast<std::uint8_t>(dos_time >> 8),
                     static_cast<std::uint8_t>(dos_date), static_cast<std::uint8_t>(dos_date >> 8)};
    content.resize(content.size() + 20, ' ');
    return record(0x88, content);
  }
  // A member-header comment: hexadecimal mode, owner, group, time, size, name length, name.
  OmfWriter& member_header(std::uint32_t time, const std::string& name) {
    char fields[64];
    std::snprintf(fields, sizeof fields, "%4.4x%4.4x%4.4x%8.8x%8.8x%4.4x", 0644u, 0u, 0u, time, 0u,
                  static_cast<unsigned>(name.size()));
    Bytes content = {0x00, 0xDE};
    for (const char* c = fields; *c; ++c) content.push_back(static_cast<std::uint8_t>(*c));
    content.insert(content.end(), name.begin(), name.end());
    return record(0x88, content);
  }
  OmfWriter& modend() { return record(0x8A, {0x00}); }
  OmfWriter& pad_to(std::size_t page) {
    while (bytes.size() % page) bytes.push_back(0);
    return *this;
  }
  Bytes bytes;
};

// A paged library: the 0xF0 header record filling the first page, each
// module on a page boundary, then an end record (0xF1).
inline Bytes omf_library(std::size_t page, const std::vector<Bytes>& modules) {
  OmfWriter w;
  w.record(0xF0, Bytes(page - 4, 0));
  for (const Bytes& module : modules) {
    w.bytes.insert(w.bytes.end(), module.begin(), module.end());
    w.pad_to(page);
  }
  w.record(0xF1, {0x00});
  return w.bytes;
}

// True when every OMF record from offset up to its MODEND sums to 0.
inline bool omf_checksums_valid(const Bytes& bytes, std::size_t offset) {
  while (offset + 3 <= bytes.size()) {
    std::size_t length = bytes[offset + 1] | (bytes[offset + 2] << 8);
    if (offset + 3 + length > bytes.size()) return false;
    std::uint8_t sum = 0;
    for (std::size_t i = offset; i < offset + 3 + length; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
    if (sum != 0) return false;
    if (bytes[offset] == 0x8A) return true;
    offset += 3 + length;
  }
  return false;
}

// Bytes that outlive the handle reading them.
class SharedStorage final : public objlib::ByteStorage {
 public:
  explicit SharedStorage(std::shared_ptr<Bytes> bytes) : bytes_(std::move(bytes)) {}
  long read_at(std::int64_t offset, void* buffer, std::size_t size) override {
    if (offset < 0 || static_cast<std::size_t>(offset) > bytes_->size()) return -1;
    std::size_t n = std::min(size, bytes_->size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_->data() + offset, n, static_cast<std::uint8_t*>(buffer));
    return static_cast<long>(n);
  }
  bool write_at(std::int64_t offset, const void* buffer, std::size_t size) override {
    if (offset < 0) return false;
    if (bytes_->size() < static_cast<std::size_t>(offset) + size) bytes_->resize(static_cast<std::size_t>(offset) + size);
    std::copy_n(static_cast<const std::uint8_t*>(buffer), size, bytes_->data() + offset);
    return true;
  }
  std::int64_t size() override { return static_cast<std::int64_t>(bytes_->size()); }
  objlib::FileFacts facts() override { return {0100644, 0, 0, library_file_time}; }

  std::int32_t library_file_time = 500;

 private:
  std::shared_ptr<Bytes> bytes_;
};

// Serves the libraries of a test by path; a path it does not hold cannot be
// opened.
struct MemoryLibraries {
  std::map<std::string, std::shared_ptr<Bytes>> files;
  std::vector<std::string> opened;  // paths in the order asked for

  void install(MakeState& state) {
    state.libraries.open = [this](objlib::LibraryEnvironment& env, const std::string& path, unsigned mode)
        -> std::unique_ptr<objlib::LibraryHandle> {
      opened.push_back(path);
      auto it = files.find(path);
      if (it == files.end()) {
        ++env.open_calls;
        return nullptr;
      }
      return objlib::LibraryHandle::open_storage(env, path, std::make_unique<SharedStorage>(it->second), mode);
    };
  }
  Bytes& add(const std::string& path, Bytes bytes) {
    files[path] = std::make_shared<Bytes>(std::move(bytes));
    return *files[path];
  }
};

}  // namespace mk::testing
