#pragma once
// The modifiers of a macro reference $(name:modifiers): the suffix
// substitution old=new and the modifier list (b d f u l, s/old/new/,
// t"sep", ^"prefix", +"suffix", ":" between groups).
#include <cstddef>
#include <string>
#include <string_view>

namespace mk {

struct MakeState;

// What the modifiers need from the expansion they are part of.
class ModifierHost {
 public:
  virtual ~ModifierHost() = default;
  // The expansion of an argument text within room characters; trim says
  // whether trailing white space is removed.
  virtual std::string expand_argument(std::string_view text, std::size_t room, bool trim) = 0;
  virtual MakeState& state() = 0;
};

struct ModifierContext {
  std::string_view modifiers;     // the text after ":" up to the closing bracket
  std::string_view reference;     // "(name:mods)" for messages
  std::string_view after_dollar;  // the text after "$" for messages
  char opening = '(';             // the reference's own kind of bracket
  std::size_t room = 0;           // room left for the result
};

std::string apply_modifiers(ModifierHost& host, const ModifierContext& context, std::string value);

// Exposed for tests: the file-part and case letters applied to a value.
// file_bits: 4 base, 2 directory, 1 suffix; letter_case: 0, 'u' or 'l'.
std::string apply_file_parts(const MakeState& state, std::string_view value, unsigned file_bits,
                             char letter_case);

}  // namespace mk
