/*
 * Opens a library, finds out its format and passes each operation on to the OMF or the COFF
 * reader. Both ways of opening meet in attach, which fills the HandleState that the readers then
 * share. Every member operation first asks format_error, so a bad or unknown format shows up there
 * and not at opening. find_symbol combines next_member and scan_symbols and moves the handle's
 * current member.
 */
#include "make/objlib/library_handle.h"

#include <fcntl.h>

#include "make/objlib/coff_archive.h"
#include "make/objlib/omf_library.h"

namespace objlib {
namespace {

constexpr std::string_view kOmf = "omf";
constexpr std::string_view kCoff = "coff";

int open_flags(unsigned mode) {
  // Write is tested first, so it wins when both bits are set, and the file is then emptied.
  if (mode & kOpenWrite) return O_RDWR | O_CREAT | O_TRUNC;
  if (mode & kOpenUpdate) return O_RDWR;
  return O_RDONLY;
}

}  // namespace

std::unique_ptr<LibraryHandle> LibraryHandle::open(LibraryEnvironment& environment, std::string_view file_name,
                                                   unsigned mode, std::optional<std::string_view> format) {
  // Counted before the attempt, so failed opens are included.
  ++environment.open_calls;
  auto storage = FileStorage::open(file_name, open_flags(mode));
  if (!storage) return nullptr;
  return attach(environment, std::string(file_name), std::move(storage), mode, format);
}

std::unique_ptr<LibraryHandle> LibraryHandle::open_storage(LibraryEnvironment& environment, std::string file_name,
                                                           std::unique_ptr<ByteStorage> storage, unsigned mode,
                                                           std::optional<std::string_view> format) {
  ++environment.open_calls;
  return attach(environment, std::move(file_name), std::move(storage), mode, format);
}

std::unique_ptr<LibraryHandle> LibraryHandle::attach(LibraryEnvironment& environment, std::string file_name,
                                                     std::unique_ptr<ByteStorage> storage, unsigned mode,
                                                     std::optional<std::string_view> format) {
  std::unique_ptr<LibraryHandle> handle(new LibraryHandle);
  HandleState& state = handle->state_;
  // Only the address is kept, so the environment must outlive the handle.
  state.environment = &environment;
  state.storage = std::move(storage);
  state.file_name = std::move(file_name);
  state.mode = mode;

  if (format) {
    handle->requested_format_ = std::string(*format);
    // The handle is still returned for an unknown format name; its operations then fail with
    // "format invalid".
    if (*format != kOmf && *format != kCoff) {
      handle->format_invalid_ = true;
      return handle;
    }
  }
  // A created file has nothing to recognise yet.
  if (mode & kOpenWrite) {
    // Without a requested format the name stays empty, and operations on the new file report
    // "format not set".
    if (format) state.format = std::string(*format);
    return handle;
  }
  // COFF is tried first, and OMF only when COFF did not recognise the file. A requested format
  // limits the search to its own probe.
  if (!format || *format == kCoff) coff::probe(state);
  if (state.kind == LibraryKind::kUnknown && (!format || *format == kOmf)) omf::probe(state);
  // Set even when the probe found nothing, so format_error passes and the reader has to decide by
  // kind.
  if (format) state.format = std::string(*format);
  return handle;
}

void LibraryHandle::close() {
  // Destroys the storage, which closes a file. Later operations on the handle get the "format not
  // set" error.
  state_.storage.reset();
  state_.format.clear();
  state_.restart();
  format_invalid_ = false;
}

std::optional<FatalError> LibraryHandle::format_error() const {
  // Tested first because an invalid name also leaves the format empty, and the second message
  // would hide the cause.
  if (format_invalid_) return fatal(state_.file_name + ": format invalid: " + requested_format_);
  if (state_.format.empty() || !state_.storage) return fatal(state_.file_name + ": format not set");
  return std::nullopt;
}

Result<std::optional<std::string>> LibraryHandle::next_member() {
  if (auto error = format_error()) return *error;
  return state_.format == kOmf ? omf::next_member(state_) : coff::next_member(state_);
}

Result<MemberInfo> LibraryHandle::member_info() {
  if (auto error = format_error()) return *error;
  return state_.format == kOmf ? omf::member_info(state_) : coff::member_info(state_);
}

Result<bool> LibraryHandle::touch_member() {
  if (auto error = format_error()) return *error;
  // A handle opened only for reading gets false, not an error, and nothing is written.
  if (!(state_.mode & (kOpenUpdate | kOpenWrite))) return false;
  return state_.format == kOmf ? omf::touch_member(state_) : coff::touch_member(state_);
}

Result<bool> LibraryHandle::scan_symbols(const SymbolCallback& callback) {
  if (auto error = format_error()) return *error;
  return state_.format == kOmf ? omf::scan_symbols(state_, callback) : coff::scan_symbols(state_, callback);
}

Result<std::optional<std::string>> LibraryHandle::find_symbol(std::string_view symbol) {
  if (auto error = format_error()) return *error;
  if (state_.kind != LibraryKind::kLibrary) return std::optional<std::string>{};
  // Starts from the first member wherever the handle stood, so a caller's own walk over the
  // members is lost.
  state_.restart();
  for (;;) {
    auto member = next_member();
    if (!member.ok()) return member;
    if (!member->has_value()) break;
    bool found = false;
    auto scanned = scan_symbols([&](const SymbolRecord& record) {
      // Overwritten for each record, but the scan stops at the first match, so the last value
      // tells whether there was one.
      found = defines_global(record) && record.name == symbol;
      return !found;
    });
    if (!scanned.ok()) return FatalError{scanned.error()};
    // Returns with the matching member still current, so member_info can follow directly.
    if (found) return member;
  }
  // Members whose symbols are not in COFF form (the ELF objects of a Linux
  // archive) are found through the archive's own symbol index.
  if (state_.format != kOmf) return coff::member_from_symbol_index(state_, symbol);
  return std::optional<std::string>{};
}

}  // namespace objlib
