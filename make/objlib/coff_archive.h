#pragma once
// The COFF family: "!<arch>" archives (60-byte member headers, content
// padded to even length, the "/" symbol index and the "//" long-name
// table), single COFF objects for the i386 and PE images.
#include <optional>
#include <string>

#include "make/objlib/handle_state.h"
#include "make/objlib/result.h"

namespace objlib::coff {

constexpr std::size_t kHeaderSize = 60;

void probe(HandleState& state);

Result<std::optional<std::string>> next_member(HandleState& state);
Result<MemberInfo> member_info(HandleState& state);
// Writes the current time into the current member's date field.
Result<bool> touch_member(HandleState& state);
// The symbols of the current archive member, or of the whole file for an
// object or image.
Result<bool> scan_symbols(HandleState& state, const SymbolCallback& callback);

// The member the archive's own symbol index ("/", as GNU ar writes it for
// objects of any format) names for a symbol; the handle is left on it.
Result<std::optional<std::string>> member_from_symbol_index(HandleState& state, std::string_view symbol);

}  // namespace objlib::coff
