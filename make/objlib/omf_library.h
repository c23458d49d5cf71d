#pragma once
// The OMF family: single object modules and paged libraries whose first
// record (0xF0) sets the page size on which every module starts.
#include <optional>
#include <string>
#include <string_view>

#include "make/objlib/handle_state.h"
#include "make/objlib/result.h"

namespace objlib::omf {

// Members are named at most this long.
constexpr std::size_t kMaxMemberName = 12;

// Recognises an MZ executable, a library or an object module; leaves the
// kind unknown otherwise.
void probe(HandleState& state);

Result<std::optional<std::string>> next_member(HandleState& state);
Result<MemberInfo> member_info(HandleState& state);
// Rewrites the time-stamp and member-header comments of the current member
// with the current time; true when at least one was rewritten.
Result<bool> touch_member(HandleState& state);
Result<bool> scan_symbols(HandleState& state, const SymbolCallback& callback);

// The member name for a module header name: no drive or directory, at most
// 12 characters, extension replaced by ".obj", lower case.
std::string member_name_from_module(std::string_view module_name);

}  // namespace objlib::omf
