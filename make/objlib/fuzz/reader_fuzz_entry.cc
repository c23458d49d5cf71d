/*
 * Drives the library reader over bytes in memory and ignores what it returns, so only the way it
 * runs matters. Each input is walked twice, each time on a fresh copy, because touching a member
 * changes the bytes.
 */
#include "make/objlib/fuzz/reader_fuzz_entry.h"

#include <vector>

#include "make/objlib/library_handle.h"

namespace objlib {
namespace {

// Members walked per input: enough for every seed, small enough to keep
// each run short.
constexpr int kMaxMembers = 64;

void walk(LibraryEnvironment& environment, const std::uint8_t* data, std::size_t size,
          std::optional<std::string_view> format) {
  auto storage = std::make_unique<MemoryStorage>(std::vector<std::uint8_t>(data, data + size));
  // Opened for update, since touch_member returns false on a handle that is only readable.
  auto handle = LibraryHandle::open_storage(environment, "fuzz.lib", std::move(storage), kOpenRead | kOpenUpdate, format);
  for (int i = 0; i < kMaxMembers; ++i) {
    auto member = handle->next_member();
    if (!member.ok() || !member->has_value()) break;
    (void)handle->member_info();
    (void)handle->scan_symbols([](const SymbolRecord&) { return true; });
    (void)handle->touch_member();
    (void)handle->member_info();
  }
  (void)handle->scan_symbols([](const SymbolRecord&) { return true; });
  (void)handle->find_symbol("_main");
}

}  // namespace

void fuzz_library_reader(const std::uint8_t* data, std::size_t size) {
  LibraryEnvironment environment;
  // A fixed clock makes every run of one input write the same dates.
  environment.clock = [] { return std::int64_t{1700000000}; };
  environment.report_record_errors = false;
  walk(environment, data, size, std::nullopt);
  // Asking for "omf" skips the COFF probe, which otherwise comes first.
  walk(environment, data, size, "omf");
}

}  // namespace objlib
