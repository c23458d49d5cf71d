#pragma once
// One object library (or object file) opened for reading or touching: its
// members in order, each member's information, touching a member's time and
// finding the member that defines a symbol. Hides the OMF and the COFF
// families behind one interface.
//
//   auto lib = LibraryHandle::open(environment, "lib.a", kOpenRead);
//   if (!lib) ...                       // cannot be opened
//   if (!lib->is_library()) ...         // "Invalid library format"
//   while (auto name = lib->next_member()) {
//     if (!name->has_value()) break;    // end of the list
//     if (**name == wanted) { TimeStamp t = lib->member_info()->time; ... }
//   }
//   // a Result that is not ok() carries a fatal error's message
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "make/objlib/byte_storage.h"
#include "make/objlib/handle_state.h"
#include "make/objlib/library_environment.h"
#include "make/objlib/member_info.h"
#include "make/objlib/result.h"

namespace objlib {

enum OpenMode : unsigned {
  kOpenRead = 1,
  kOpenUpdate = 2,  // read and write in place (touching)
  kOpenWrite = 4,   // created
};

class LibraryHandle {
 public:
  // Opens a file and recognises its format (COFF first, then OMF) unless a
  // format name ("omf" or "coff") is given. nullptr, with errno set, when
  // the file cannot be opened. The environment must outlive the handle.
  static std::unique_ptr<LibraryHandle> open(LibraryEnvironment& environment, std::string_view file_name,
                                             unsigned mode, std::optional<std::string_view> format = std::nullopt);
  // The same over bytes held elsewhere (tests, fuzzing).
  static std::unique_ptr<LibraryHandle> open_storage(LibraryEnvironment& environment, std::string file_name,
                                                     std::unique_ptr<ByteStorage> storage, unsigned mode,
                                                     std::optional<std::string_view> format = std::nullopt);

  ~LibraryHandle() { close(); }
  LibraryHandle(const LibraryHandle&) = delete;
  LibraryHandle& operator=(const LibraryHandle&) = delete;

  // Releases the file; every later operation is the "format not set" error.
  void close();

  LibraryKind kind() const { return state_.kind; }
  bool is_library() const { return state_.kind == LibraryKind::kLibrary; }
  // "omf", "coff", or empty while not recognised.
  const std::string& format_name() const { return state_.format; }
  const std::string& file_name() const { return state_.file_name; }
  std::uint32_t page_size() const { return state_.page_size; }

  // The next member's name; the first call gives the first member; none at
  // the end of the list.
  Result<std::optional<std::string>> next_member();
  // The information of the current member.
  Result<MemberInfo> member_info();
  // Sets the current member's time to the current time; false when nothing
  // could be changed (the caller warns).
  Result<bool> touch_member();
  // Calls back for each symbol of the current member (or of the whole file
  // for a COFF object or image).
  Result<bool> scan_symbols(const SymbolCallback& callback);
  // The first member, in library order, that defines a global symbol of
  // this name; none when no member does or the file is not a library. The
  // member found becomes the current member.
  Result<std::optional<std::string>> find_symbol(std::string_view symbol);

 private:
  LibraryHandle() = default;
  static std::unique_ptr<LibraryHandle> attach(LibraryEnvironment& environment, std::string file_name,
                                               std::unique_ptr<ByteStorage> storage, unsigned mode,
                                               std::optional<std::string_view> format);
  std::optional<FatalError> format_error() const;

  HandleState state_;
  std::string requested_format_;
  bool format_invalid_ = false;
};

}  // namespace objlib
