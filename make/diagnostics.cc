/*
 * Builds make's messages and decides which of them end the run. Errors and warnings share one
 * path: the line is composed, pending output is flushed, and the line goes to the error stream.
 * Fatal errors then always stop make, while ordinary errors stop it only when keep_going is off.
 * Traces go to the output stream instead and have their own prefix.
 */
#include "make/diagnostics.h"

#include <cerrno>

#include "make/make_state.h"
#include "runtime/error_text.h"

namespace mk {

// Walks the format once, taking one argument per conversion from left to right. When the arguments
// run out, a conversion yields an empty piece, still padded to its width.
std::string format_message(std::string_view format, std::initializer_list<MessageArg> args) {
  std::string out;
  out.reserve(format.size() + 32);
  const MessageArg* next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A percent sign at the very end has nothing to convert and is copied.
    if (c != '%' || i + 1 >= format.size()) {
      out.push_back(c);
      continue;
    }
    std::size_t j = i + 1;
    if (format[j] == '%') {
      out.push_back('%');
      i = j;
      continue;
    }
    bool left = false;
    if (format[j] == '-') {
      left = true;
      ++j;
    }
    std::size_t width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
      width = width * 10 + static_cast<std::size_t>(format[j] - '0');
      ++j;
    }
    // The format ended inside a conversion, as in "%-20": copy that tail unchanged and stop.
    if (j >= format.size()) {
      out.append(format.substr(i));
      break;
    }
    char conversion = format[j];
    std::string piece;
    const MessageArg* arg = next != args.end() ? next++ : nullptr;
    switch (conversion) {
      case 's':
      case 'S':
        if (arg) {
          // Only text arguments print as text here; a character prints as its code, so 'a' under
          // %s gives 97.
          piece = arg->kind() == MessageArg::kText ? std::string(arg->text())
                                                   : std::to_string(arg->number());
        }
        break;
      case 'd':
        // A text argument has no number to show, so it prints as 0.
        if (arg) piece = std::to_string(arg->kind() == MessageArg::kText ? 0 : arg->number());
        break;
      case 'c':
      case 'C':
        if (arg) {
          if (arg->kind() == MessageArg::kText) {
            piece = std::string(arg->text().substr(0, 1));
          } else {
            piece.push_back(static_cast<char>(arg->number()));
          }
        }
        break;
      default:  // not a conversion make uses: keep it as written
        out.append(format.substr(i, j - i + 1));
        // Nothing was printed for this argument, so give it back to the next conversion.
        if (arg) --next;
        i = j;
        continue;
    }
    // Padding goes before the piece unless "-" was given: "%5d" with 42 gives three blanks and 42,
    // "%-5d" gives 42 and three blanks. A piece longer than the width is not cut.
    if (piece.size() < width && !left) out.append(width - piece.size(), ' ');
    out.append(piece);
    if (piece.size() < width && left) out.append(width - piece.size(), ' ');
    i = j;
  }
  return out;
}

namespace {

void append_location(const MakeState& state, std::string& line) {
  // A location is shown only while a makefile is being read; otherwise the prefix ends after the
  // program name.
  if (state.include_depth > 0) {
    line.append(state.current_file).append(": line ").append(std::to_string(state.current_line));
    line.append(":  ");
  }
}

std::string message_body(std::string_view format, std::initializer_list<MessageArg> args,
                         int saved_errno) {
  // The "!" is taken off before formatting, so it does not appear in the message.
  if (!format.empty() && format[0] == '!') {
    std::string body = format_message(format.substr(1), args);
    body.append(": ").append(rt::host_error_text(saved_errno));
    return body;
  }
  return format_message(format, args);
}

[[noreturn]] void stop_make(MakeState& state) {
  // Without a handler, the exception below still ends the run.
  if (state.quit_handler) state.quit_handler(state);
  // The handler returned (a quit is already running .ERROR): end here.
  throw MakeExit{kExitFatal};
}

void write_diagnostic(MakeState& state, std::string_view kind, std::string_view format,
                      std::initializer_list<MessageArg> args, int saved_errno) {
  std::string line = diagnostic_line(state, kind, format, args, saved_errno);
  state.out->flush();  // keep traces and messages in the order they happened
  state.err->write(line.data(), static_cast<std::streamsize>(line.size()));
  state.err->flush();
}

}  // namespace

std::string diagnostic_line(const MakeState& state, std::string_view kind, std::string_view format,
                            std::initializer_list<MessageArg> args, int saved_errno) {
  std::string line = state.program_name;
  line.append(": ");
  append_location(state, line);
  line.append(kind).append(" -- ");
  line.append(message_body(format, args, saved_errno));
  line.push_back('\n');
  return line;
}

void report_fatal_list(MakeState& state, std::string_view format,
                       std::initializer_list<MessageArg> args) {
  // errno is passed as an argument, so its value is fixed before composing and flushing can change
  // it.
  write_diagnostic(state, "Error", format, args, errno);
  stop_make(state);
}

void report_out_of_memory(MakeState& state) { report_fatal_list(state, "No more memory", {}); }

void report_error_list(MakeState& state, std::string_view format,
                       std::initializer_list<MessageArg> args) {
  write_diagnostic(state, "Error", format, args, errno);
  // With keep_going set this returns, so callers must be able to carry on after the error.
  if (!state.keep_going) stop_make(state);
}

void report_warning_list(MakeState& state, std::string_view format,
                         std::initializer_list<MessageArg> args) {
  if (!state.warnings_enabled || (state.global_attributes & kAttrSilent)) return;
  write_diagnostic(state, "Warning", format, args, errno);
}

void trace_list(MakeState& state, std::string_view format, std::initializer_list<MessageArg> args) {
  if (!state.verbose) return;
  std::string line = ">>> ";
  // A file location takes precedence over the "environment: " label.
  if (state.include_depth > 0) {
    append_location(state, line);
  } else if (state.importing_environment) {
    line.append("environment: ");
  }
  line.append(format_message(format, args));
  line.push_back('\n');
  state.out->write(line.data(), static_cast<std::streamsize>(line.size()));
  state.out->flush();
}

}  // namespace mk
