/*
 * Turns the top makefile on a stack, or the table of built-in rules, into logical lines held in
 * state.reader.line. line_next hands back a pushed-back line first; otherwise it fetches one,
 * gives a line that starts with a directive word to the conditional code, and drops ordinary text
 * while reader.skipping is set. Opening and closing change the stack first and refresh the
 * position used in messages after it. The end of a makefile is only reported: its frame stays on
 * top until file_close is called.
 */
#include "make/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "make/builtin_rules.h"
#include "make/conditionals.h"
#include "make/diagnostics.h"
#include "make/include_stack.h"
#include "make/interrupts.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "runtime/file_system.h"

namespace mk {

namespace {

// Keeps the message prefix in step with the open files.
void sync_position(MakeState& state) {
  IncludeStack& files = state.reader.files;
  state.include_depth = files.depth();
  const IncludeFrame* top = files.top();
  state.current_file = top ? top->name : std::string();
  state.current_line = files.line();
}

void define_incdepth(MakeState& state) {
  // Counts from zero for the top-level makefile: one open file gives 0, two give 1, and an empty
  // stack gives 0 as well.
  int depth = state.reader.files.depth();
  macro_define(state, "INCDEPTH", std::to_string(depth > 0 ? depth - 1 : 0),
               kMacroStaticName | kMacroNoExport | kMacroDefault);
}

bool ends_with_continuation(std::string_view physical) {
  // Both characters are needed, so a last line that ends in a backslash but has no newline does
  // not continue.
  return physical.size() >= 2 && physical[physical.size() - 1] == '\n' &&
         physical[physical.size() - 2] == '\\';
}

// Appends a physical line, cutting it at a comment; "\#" becomes "#".
// Returns true when the line held a comment.
bool append_without_comment(std::string& line, std::string_view physical) {
  // Quotes and backslashes matter only before a "#": most lines have none.
  if (!std::memchr(physical.data(), '#', physical.size())) {
    line.append(physical);
    return false;
  }
  // Quote state starts afresh with each physical line; a quote left open does not protect a "#" on
  // the next one.
  bool quoted = false;
  char previous = 0;
  for (char c : physical) {
    if (c == '"' && previous != '\\') quoted = !quoted;
    if (c == '#') {
      if (previous == '\\') {
        // The backslash was already appended, so it is overwritten: `a\#b # c` yields `a#b ` and
        // then the cut. Setting previous to "#" lets a second "#" right after it begin a comment.
        line.back() = '#';
        previous = '#';
        continue;
      }
      if (!quoted) return true;
    }
    line.push_back(c);
    previous = c;
  }
  return false;
}

}  // namespace

IncludeFrame* Openfile(MakeState& state, std::string_view name, bool must_exist) {
  IncludeStack& files = state.reader.files;
  if (name.empty()) {
    if (!must_exist) return nullptr;
    report_fatal(state, "Openfile: bad name");
  }
  if (files.full()) report_fatal(state, "Too many open files. Max nesting level is %d.", kMaxOpenFiles);
  if (state.reader.no_files) {
    if (!must_exist) return nullptr;
    errno = ENOENT;
    report_fatal(state, "!file \"%S\"", name);
  }
  if (name == "-") {
    files.push(0, "stdin", true);
  } else {
    int fd = rt::open_file(name, O_RDONLY);
    struct stat info;
    if (fd >= 0 && rt::stat_fd(fd, info) == 0 && S_ISDIR(info.st_mode)) {
      // A directory opens but is no makefile.
      rt::close_fd(fd);
      fd = -1;
      // Set after the close, which could change errno. EISDIR is not among the errors excused
      // below, so a directory is fatal even when must_exist is false.
      errno = EISDIR;
    }
    if (fd < 0) {
      if (!must_exist && (errno == ENOENT || errno == ENOTDIR)) return nullptr;
      report_fatal(state, "!file \"%S\"", name);
    }
    files.push(fd, std::string(name), false);
  }
  sync_position(state);
  define_incdepth(state);
  return files.top();
}

IncludeFrame* open_text(MakeState& state, std::string_view name, std::string text) {
  IncludeStack& files = state.reader.files;
  if (files.full()) report_fatal(state, "Too many open files. Max nesting level is %d.", kMaxOpenFiles);
  files.push_text(std::string(name), std::move(text));
  sync_position(state);
  define_incdepth(state);
  return files.top();
}

IncludeFrame* file_close(MakeState& state) {
  IncludeStack& files = state.reader.files;
  if (files.empty()) return nullptr;
  // Taken before the pop, after which top() is another frame or null.
  bool was_stdin = files.top()->is_stdin;
  files.pop();
  sync_position(state);
  if (!was_stdin) define_incdepth(state);
  return files.top();
}

LineAssembly assemble_line(MakeState& state, std::string& line) {
  ReaderState& reader = state.reader;
  IncludeStack& files = reader.files;
  line.clear();
  bool continuing = false;
  for (;;) {
    std::string_view physical;
    PhysicalRead got = files.read_line(physical);
    if (got == PhysicalRead::kEnd) {
      line.clear();
      return LineAssembly::kEnd;
    }
    if (got == PhysicalRead::kError) return LineAssembly::kReadError;
    files.count_line();
    state.current_line = files.line();
    if (std::memchr(physical.data(), '\0', physical.size())) return LineAssembly::kBinary;

    // A bare newline ends the logical line even when the line before it ended in a backslash.
    if (physical == "\n") {
      line.push_back('\n');
      break;
    }
    bool continues = ends_with_continuation(physical);
    if (reader.comment_continuation) {
      reader.comment_continuation = continues;
      continue;
    }
    bool comment = append_without_comment(line, physical);
    if (continues) {
      // The flag lives in the reader because it outlasts this call: `A = b # c \` returns `A = b `
      // now, and the next call discards the rest of the comment.
      if (comment)
        reader.comment_continuation = true;
      else
        continuing = true;
    } else {
      continuing = false;
    }
    // A line that was nothing but a comment leaves no text, so reading goes on instead of
    // returning an empty line.
    if (continuing || line.empty()) continue;
    break;
  }
  // The newline is missing when a comment was cut or the file ends without one. Backslash-newline
  // pairs inside the line stay; clean_value in macros.cc deletes them from macro values.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return LineAssembly::kLine;
}

bool line_next(MakeState& state, bool from_file) {
  ReaderState& reader = state.reader;
  for (;;) {
    // Returned as it is, without another look at conditionals or skipping.
    if (reader.has_push_back) {
      reader.has_push_back = false;
      reader.line.swap(reader.push_back);
      reader.push_back.clear();
      return true;
    }
    if (!from_file) {
      if (reader.builtin_index >= kBuiltinRules.size()) {
        reader.builtin_index = 0;
        return false;
      }
      reader.line.assign(kBuiltinRules[reader.builtin_index++]);
    } else {
      switch (assemble_line(state, reader.line)) {
        case LineAssembly::kLine:
          break;
        case LineAssembly::kEnd:
          return false;
        case LineAssembly::kBinary:
          report_fatal(state, "file is binary");
        case LineAssembly::kReadError:
          // An interrupt can make a read fail, so it is checked for before the failure is reported
          // as a read error.
          check_interrupt(state);
          report_fatal(state, "!error reading file");
      }
    }

    const std::string& line = reader.line;
    if (!state.posix && !line.empty() && line[0] == '.') {
      std::size_t end = 0;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\n') ++end;
      int kind = cond_keyword(std::string_view(line).substr(0, end));
      if (kind != kNotConditional) {
        reader.skipping = cond_directive(state, kind, std::string_view(line).substr(end));
        continue;
      }
    }
    // Tested only after the directive check: directives inside skipped text must still be seen, or
    // skipping could not end.
    if (reader.skipping) continue;
    return true;
  }
}

void line_push_back(MakeState& state, std::string_view line) {
  ReaderState& reader = state.reader;
  // There is room for one line; a second push before the next read replaces the first.
  reader.push_back.assign(line);
  reader.has_push_back = true;
}

}  // namespace mk
