/*
 * Presents one byte vector to the library code as if it were a file. The state's open hook wraps
 * that same vector in a new SharedBytes for each open, so bytes written through one handle are
 * seen by the next. A first pass collects member and symbol names; time lookups, touches and
 * symbol mapping then run on those names.
 */
#include "make/fuzz/library_members_entry.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "make/library_members.h"
#include "make/make_state.h"
#include "make/objlib/byte_storage.h"
#include "make/targets.h"

namespace mk {
namespace {

// Bounds that keep one input quick whatever it claims to hold.
constexpr std::size_t kMaxMembers = 32;
constexpr std::size_t kMaxSymbols = 16;

// The bytes as the library "lib"; writes made by touching stay for the
// operations after them.
class SharedBytes final : public objlib::ByteStorage {
 public:
  // Keeps only a reference, so the vector must outlive every handle opened on it.
  explicit SharedBytes(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  long read_at(std::int64_t offset, void* buffer, std::size_t size) override {
    // An offset equal to the size is a valid read of 0 bytes, and a read across the end is cut
    // short: with 100 bytes, 16 at offset 90 give 10.
    if (offset < 0 || static_cast<std::size_t>(offset) > bytes_.size()) return -1;
    std::size_t n = std::min(size, bytes_.size() - static_cast<std::size_t>(offset));
    std::copy_n(bytes_.data() + offset, n, static_cast<std::uint8_t*>(buffer));
    return static_cast<long>(n);
  }
  bool write_at(std::int64_t offset, const void* buffer, std::size_t size) override {
    // Unlike a read, a write across the end is refused whole, so the vector keeps its size.
    if (offset < 0 || static_cast<std::size_t>(offset) + size > bytes_.size()) return false;
    std::copy_n(static_cast<const std::uint8_t*>(buffer), size, bytes_.data() + offset);
    return true;
  }
  std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }
  objlib::FileFacts facts() override { return {0100644, 0, 0, 1000}; }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace

int fuzz_library_members_one(const std::uint8_t* data, std::size_t size) {
  // Declared before state and so destroyed after it; the open hook stored in state refers to this
  // vector.
  std::vector<std::uint8_t> bytes(data, data + size);
  MakeState state(std::vector<std::string>{});
  std::ostringstream out, err;
  state.out = &out;
  state.err = &err;
  state.keep_going = true;  // errors are reported and make goes on
  state.verbose = true;
  // A fixed offset keeps the results independent of the host's time zone.
  state.libraries.environment.utc_offset_at = [](std::int64_t) { return 0; };
  state.libraries.open = [&bytes](objlib::LibraryEnvironment& env, const std::string& path, unsigned mode) {
    return objlib::LibraryHandle::open_storage(env, path, std::make_unique<SharedBytes>(bytes), mode);
  };

  try {
    std::vector<std::string> members, symbols;
    {
      // The inner block ends this handle's life before the loops below open the library again for
      // times and touches.
      auto handle = state.libraries.open(state.libraries.environment, "lib", objlib::kOpenRead);
      while (members.size() < kMaxMembers) {
        auto next = handle->next_member();
        if (!next.ok() || !next->has_value()) break;
        members.push_back(**next);
        // The size is tested before the push as well as in the return value, because the scan of a
        // later member can call this when the list is already full.
        auto scanned = handle->scan_symbols([&](const objlib::SymbolRecord& symbol) {
          if (objlib::defines_global(symbol) && symbols.size() < kMaxSymbols) symbols.push_back(symbol.name);
          return symbols.size() < kMaxSymbols;
        });
        // A failed scan ends the collecting, but the names gathered so far are still used.
        if (!scanned.ok()) break;
      }
    }
    for (const std::string& member : members) {
      member_time(state, member, "lib");
      member_time(state, member, "lib");  // from the cache
      touch_member(state, member, "lib");
    }
    member_time(state, "no such member", "lib");
    touch_member(state, "no such member", "lib");
    // kCreate makes sure there is a cell, since the loop dereferences the pointer.
    target_cell* library = cell_lookup(state, "lib", kCreate);
    for (const std::string& symbol : symbols) {
      if (symbol.empty()) continue;
      member_cell(state, "lib((" + symbol + "))");
      if (target_cell* cell = cell_lookup(state, symbol)) map_symbol_to_member(state, *cell, *library);
    }
  } catch (const MakeExit&) {
    // A fatal error of the library reader ends make; that is a clean end.
  }
  return 0;
}

}  // namespace mk
