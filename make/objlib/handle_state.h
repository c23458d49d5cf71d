#pragma once
// The state a library handle shares with the two format readers.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "make/objlib/byte_storage.h"
#include "make/objlib/library_environment.h"
#include "make/objlib/member_info.h"

namespace objlib {

enum class LibraryKind : int {
  kObject = 1,
  kLibrary = 2,
  kExecutable = 3,  // an MZ file: recognised, never searched
  kUnknown = 4,
};

struct HandleState {
  LibraryEnvironment* environment = nullptr;
  std::unique_ptr<ByteStorage> storage;
  std::string file_name;
  unsigned mode = 0;
  LibraryKind kind = LibraryKind::kUnknown;
  std::string format;  // "omf", "coff", empty until recognised

  // The current member.
  std::string member_name;
  bool has_member = false;
  bool started = false;
  bool ended = false;
  std::int64_t member_position = 0;  // its content (OMF: its module header)
  std::int64_t header_position = 0;  // its archive header (OMF: as above)
  std::optional<MemberInfo> info;    // cached for the current member

  // OMF: modules of a library start on multiples of this.
  std::uint32_t page_size = 1;
  // COFF: the current member's size rounded up to even, the offset of the
  // COFF header of a PE image, and the archive's long-name table.
  std::int64_t padded_size = 0;
  std::int64_t coff_header_offset = 0;
  bool is_pe_image = false;
  std::string long_names;

  void forget_member() {
    has_member = false;
    member_name.clear();
    info.reset();
  }
  void restart() {
    forget_member();
    started = false;
    ended = false;
  }
};

}  // namespace objlib
