#pragma once
// Logical makefile lines: physical lines joined by backslash-newline,
// comments cut, conditional directives acted on and skipped text dropped.
// The open makefiles are a stack (at most 11); INCDEPTH follows its depth.
#include <string>
#include <string_view>

namespace mk {

struct MakeState;
struct IncludeFrame;

// Opens a makefile and pushes it; "-" is standard input ("stdin"). A file
// that does not exist gives null unless must_exist; every other failure is
// fatal.
IncludeFrame* Openfile(MakeState& state, std::string_view name, bool must_exist);
// Pushes a makefile given as text, as Openfile pushes a file.
IncludeFrame* open_text(MakeState& state, std::string_view name, std::string text);
// Pops the top makefile and returns the one now on top, or null.
IncludeFrame* file_close(MakeState& state);

// Reads the next logical line into state.reader.line: from the top open
// makefile, or from the built-in rules when from_file is false. Returns
// false at the end of the input.
bool line_next(MakeState& state, bool from_file);
// The next line_next returns this line.
void line_push_back(MakeState& state, std::string_view line);

// The outcome of joining physical lines; the reading errors are reported
// by line_next with their messages.
enum class LineAssembly { kLine, kEnd, kBinary, kReadError };
// Builds one logical line from the top makefile (comments and continuations
// handled, final newline removed). Exposed for tests.
LineAssembly assemble_line(MakeState& state, std::string& line);

}  // namespace mk
