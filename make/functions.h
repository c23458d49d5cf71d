#pragma once
// The function call form $(name args) and ${name args}: GNU make's
// functions, found in one table by the word before the first blank and
// called with comma-separated arguments. A reference whose name holds a
// blank names no macro, so the form never changes what a reference to a
// macro means.
#include <string>
#include <string_view>

namespace mk {

class ModifierHost;
struct FunctionEntry;

// The leading word of a reference body when it is made of the characters
// of function names and a blank or tab follows it; "" otherwise.
std::string_view function_word(std::string_view body);

// The function whose name is that word, or null.
const FunctionEntry* find_function(std::string_view word);

// The result of the call; body is the text between the brackets, opening
// the kind of bracket the call is written with (only that kind nests when
// the arguments are split at commas).
std::string call_function(ModifierHost& host, const FunctionEntry& function, std::string_view body,
                          char opening);

}  // namespace mk
