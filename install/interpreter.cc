/*
 * Runs an install script kept as one text with a position and a line count, both held in the
 * Script. run_block finds the keyword of a line in kStatements and calls its handler with the
 * position just behind the keyword; the handler reads its operands, does the work and leaves the
 * position on the last line it used, since run_block then goes to the next. With `executing` false
 * the statements are only passed over. Mistakes are thrown as ScriptError, which run_script shows
 * with the line number before it terminates.
 */
#include "install/interpreter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>

#include "install/command_runner.h"
#include "install/config_file.h"
#include "install/copying.h"
#include "install/diskette_path.h"
#include "install/directories.h"
#include "install/expression.h"
#include "install/file_list.h"
#include "install/list_file.h"
#include "install/messages.h"
#include "install/path_names.h"
#include "install/selection_forms.h"
#include "install/termination.h"
#include "install/text_lines.h"
#include "install/text_expand.h"
#include "runtime/file_system.h"
#include "runtime/system_info.h"
#include "runtime/temp_file.h"

namespace install {
namespace {

constexpr std::string_view kBadVariable = "Only letters A to Z are valid variable names";
constexpr std::string_view kInvalidStatement = "Invalid statement";
constexpr std::string_view kMissingOperands = "Missing operand(s)";
constexpr std::string_view kMissingEnd = "Missing END statement";
constexpr std::string_view kNoList = "No LIST file has been loaded";
constexpr std::string_view kMissingBlock = "Missing text block";
constexpr std::string_view kFileOpenFailed = "File open failed";
constexpr std::string_view kSystemFailed = "system() failed";
constexpr std::string_view kFileWriteFailed = "File write failed";
constexpr std::string_view kMissingBeginQuotes = "Missing beginning quotes";
constexpr std::string_view kMissingEndQuotes = "Missing end quotes";
constexpr std::string_view kMissingFrom = "Missing FROM keyword";
constexpr std::string_view kMissingArguments = "Missing arguments";

// Most items a form statement binds, and characters an operand may have.
constexpr std::size_t kMaxFormItems = 26;
// Longer operands are cut without an error: a `list` name and the whole `addtopath` line at 78
// characters, a `delete` path at 79.
constexpr std::size_t kNameLength = 78;
constexpr std::size_t kDeletePathLength = 79;

// The messages have no full stop, as script_error_text adds it.
[[noreturn]] void fail(std::string_view message) { throw ScriptError{std::string(message)}; }

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive search.
std::size_t find_folded(std::string_view text, std::string_view what, std::size_t from) {
  for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < what.size() && lower(text[i + k]) == lower(what[k])) ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

// Whether a word (any case, not followed by a letter) starts at `pos`.
bool word_at(std::string_view text, std::size_t pos, std::string_view word) {
  // `pos` must not lie past the end, or the unsigned difference would wrap.
  if (text.size() - pos < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (lower(text[pos + k]) != lower(word[k])) return false;
  // Keeps `copy` from matching at "copyable", where an "a" follows; a digit, a blank or the end of
  // the text closes the word.
  return pos + word.size() == text.size() || !is_letter(text[pos + word.size()]);
}

struct Block {
  std::string_view text;
  std::size_t marker_line = 0;  // start of the line that holds the end marker
};

// Keeps no progress of its own, only references: position and line live in the Script, so a new
// Interpreter can go on where another stopped.
class Interpreter {
 public:
  Interpreter(Session& session, Script& script) : session_(session), script_(script) {}

  bool run_block(bool executing);

 private:
  using Handler = bool (Interpreter::*)(bool executing);
  struct Statement {
    std::string_view keyword;
    Handler handler;
  };
  static const std::array<Statement, 22> kStatements;

  std::string_view text() const { return script_.text; }
  std::size_t& pos() { return script_.pos; }
  // Past the end this gives a zero character, which is neither blank, letter nor digit, so the
  // parsers can look ahead without a check.
  char at(std::size_t p) const { return p < text().size() ? text()[p] : '\0'; }
  bool at_line_end(std::size_t p) const { return p >= text().size() || text()[p] == '\n'; }
  void skip_blanks() {
    while (is_blank(at(pos()))) ++pos();
  }
  // The last line may lack a line feed; the position then goes to the end of the text, which stops
  // run_block, and the count stays.
  void next_line() {
    std::size_t nl = text().find('\n', pos());
    if (nl == std::string_view::npos) {
      pos() = text().size();
      return;
    }
    pos() = nl + 1;
    ++script_.line;
  }
  // A word that ends at a blank, tab, carriage return or line feed.
  std::string_view raw_word() {
    skip_blanks();
    std::size_t start = pos();
    while (!at_line_end(pos()) && !is_blank(at(pos()))) ++pos();
    return text().substr(start, pos() - start);
  }
  std::string expanded_word() { return expand_text(session_, raw_word()); }
  // A variable operand; `missing` is the message when the line ends first.
  int variable_operand(std::string_view missing) {
    skip_blanks();
    if (at_line_end(pos())) fail(missing);
    int number = scan_variable(text(), pos());
    if (number < 0) fail(kBadVariable);
    return number;
  }
  // A set letter or digit.
  char set_operand() {
    skip_blanks();
    char c = at(pos());
    if (!std::isalnum(static_cast<unsigned char>(c))) fail(kInvalidStatement);
    ++pos();
    return c;
  }
  // A word of the statement's syntax (`set`, `to`, `in`) followed by a blank.
  bool syntax_word(std::string_view word) {
    skip_blanks();
    // On a mismatch only blanks were skipped, so the caller can read the same text another way:
    // `copy set A` copies a set, while `copy settings.txt` falls through to the file copy.
    if (!word_at(text(), pos(), word) || !is_blank(at(pos() + word.size()))) return false;
    pos() += word.size();
    return true;
  }
  void need_list() {
    if (!session_.list_loaded) fail(kNoList);
  }
  std::int16_t expression() { return evaluate_expression(text(), pos(), session_.variables); }

  // The text block of a statement ending at `marker`; Missing END when the
  // marker is nowhere in the rest of the script.
  Block take_block(std::string_view marker) {
    // In a script that starts with `alert 5`, `Hi` and `end alert` on three lines, start is 8, the
    // marker is found at 11 and the block is the three characters from 8, line feed included. The
    // position stays on the statement.
    std::size_t statement_end = text().find('\n', pos());
    if (statement_end == std::string_view::npos) fail(kMissingEnd);
    std::size_t start = statement_end + 1;
    std::size_t found = find_folded(text(), marker, start);
    if (found == std::string_view::npos) fail(kMissingEnd);
    std::size_t line_start = text().rfind('\n', found);
    // A marker in the first line of the block makes the text empty, as the line feed found before
    // it is the statement's own.
    line_start = (line_start == std::string_view::npos || line_start < start) ? start : line_start + 1;
    return Block{text().substr(start, line_start - start), line_start};
  }
  // Moves onto the marker's line, counting the lines passed.
  void finish_block(const Block& block) {
    script_.line += 1;
    for (char c : block.text)
      if (c == '\n') ++script_.line;
    pos() = block.marker_line;
  }
  // The block of a statement; when executing, an empty block is an error
  // unless `empty_ok`. nullopt when the statement is not executed (the
  // position is then past the block).
  std::optional<Block> block_for(bool executing, std::string_view marker, bool empty_ok = false) {
    // The marker is looked for even when the statement is skipped, so a missing end is an error
    // there as well.
    Block block = take_block(marker);
    if (!executing) {
      finish_block(block);
      return std::nullopt;
    }
    if (block.text.empty() && !empty_ok) fail(kMissingBlock);
    return block;
  }

  bool comment(bool) { return false; }
  bool alert(bool executing);
  bool append(bool executing);
  bool close(bool executing);
  bool delete_lines(bool executing);
  bool form(bool executing);
  bool add(bool executing);
  bool copy(bool executing);
  bool end(bool executing);
  bool exit(bool executing);
  bool if_block(bool executing);
  bool list(bool executing);
  bool select(bool executing);
  bool system(bool executing);
  bool yn(bool executing);
  bool replace(bool executing);
  bool exist(bool executing);
  bool remove(bool executing);
  bool options(bool executing);
  bool copyable_statement(bool executing);
  bool cputype(bool executing);
  bool addtopath(bool executing);

  Session& session_;
  Script& script_;
};

// Whole words are matched, so the order of the entries does not matter. The size must equal their
// number: a surplus element would have an empty keyword, which word_at finds before any character
// but a letter, and a null handler.
const std::array<Interpreter::Statement, 22> Interpreter::kStatements = {{
    {"#", &Interpreter::comment},
    {"alert", &Interpreter::alert},
    {"append", &Interpreter::append},
    {"close", &Interpreter::close},
    {"delete", &Interpreter::delete_lines},
    {"form", &Interpreter::form},
    {"add", &Interpreter::add},
    {"copy", &Interpreter::copy},
    {"end", &Interpreter::end},
    {"exit", &Interpreter::exit},
    {"if", &Interpreter::if_block},
    {"list", &Interpreter::list},
    {"select", &Interpreter::select},
    {"system", &Interpreter::system},
    {"yn", &Interpreter::yn},
    {"replace", &Interpreter::replace},
    {"exist", &Interpreter::exist},
    {"remove", &Interpreter::remove},
    {"options", &Interpreter::options},
    {"copyable", &Interpreter::copyable_statement},
    {"cputype", &Interpreter::cputype},
    {"addtopath", &Interpreter::addtopath},
}};

// Returns true when an `end if` stopped it, with the position still on that line, and false when
// the text ran out.
bool Interpreter::run_block(bool executing) {
  while (pos() < text().size()) {
    poll_interrupt(session_);
    skip_blanks();
    if (pos() >= text().size()) break;
    if (at(pos()) == '\n') {
      next_line();
      continue;
    }
    const Statement* statement = nullptr;
    for (const Statement& s : kStatements)
      if (word_at(text(), pos(), s.keyword)) {
        statement = &s;
        break;
      }
    if (statement != nullptr) {
      pos() += statement->keyword.size();
      if ((this->*statement->handler)(executing)) return true;
    } else if (executing) {
      // A line without a keyword is an expression, evaluated for its effect on the variables.
      evaluate(text(), pos(), session_.variables);
    }
    next_line();
  }
  return false;
}

bool Interpreter::alert(bool executing) {
  int seconds = executing ? expression() : 0;
  auto block = block_for(executing, "end alert");
  if (!block) return false;
  std::string shown = expand_text(session_, block->text);
  if (session_.ui.alert(shown, seconds) < 0) fail(kOutOfMemory);
  finish_block(*block);
  return false;
}

bool Interpreter::append(bool executing) {
  std::string path = executing ? expanded_word() : std::string();
  auto block = block_for(executing, "end append", true);
  if (!block) return false;
  std::string data = expand_text(session_, block->text);
  int fd = open_making_directories(session_, path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) fail(kFileOpenFailed);
  long written = rt::write_fd(fd, data.data(), data.size());
  bool closed = rt::close_fd(fd) == 0;
  // A failed close counts as a failed write, since the system may report a write error only then;
  // the file is closed before either is judged.
  if (written != static_cast<long>(data.size()) || !closed) fail(kFileWriteFailed);
  finish_block(*block);
  return false;
}

bool Interpreter::close(bool executing) {
  if (executing) session_.ui.close_alert();
  return false;
}

bool Interpreter::delete_lines(bool executing) {
  if (!executing) return false;
  skip_blanks();
  if (at(pos()) != '"') fail(kMissingBeginQuotes);
  std::size_t line_end = text().find('\n', pos());
  // Confines the quotes and `from` to this line; npos as the length takes the rest of the text.
  std::string_view line = text().substr(pos(), line_end == std::string_view::npos ? line_end : line_end - pos());
  std::size_t close_quote = line.find('"', 1);
  if (close_quote == std::string_view::npos) fail(kMissingEndQuotes);
  std::string needle(line.substr(1, close_quote - 1));
  // Starts behind the closing quote, so a "from" inside the quoted text is not taken for the
  // keyword.
  std::size_t from = find_folded(line, "from", close_quote + 1);
  if (from == std::string_view::npos || is_letter(at(pos() + from + 4))) fail(kMissingFrom);
  pos() += from + 4;
  std::string path(raw_word().substr(0, kDeletePathLength));

  // The kept lines go to a new file beside the old one, which then takes its
  // place in one rename, so that a failure leaves the old file whole.
  auto old_text = read_whole_file(path);
  if (!old_text) fail(kFileOpenFailed);
  std::string directory = directory_of(path);
  rt::TempNamer namer;
  // Made in the file's own directory because a rename cannot cross file systems.
  auto temp = namer.create_temp_file(directory.c_str(), "del");
  if (!temp) fail(kFileOpenFailed);
  std::string kept;
  std::string_view rest = *old_text;
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    // Each line keeps its line feed, so kept lines are written back unchanged; the needle is
    // compared in exact case.
    std::string_view one = rest.substr(0, nl == std::string_view::npos ? rest.size() : nl + 1);
    if (one.find(needle) == std::string_view::npos) kept.append(one);
    rest.remove_prefix(one.size());
  }
  struct stat info {};
  bool ok = rt::write_fd(temp->fd, kept.data(), kept.size()) == static_cast<long>(kept.size());
  // The new file would otherwise bring its own permissions along with the rename.
  if (ok && rt::stat_file(path, info) == 0) rt::copy_permission_bits(temp->fd, info);
  // The close stands first, so that it runs even after a failed write.
  ok = rt::close_fd(temp->fd) == 0 && ok;
  if (!ok || rt::rename_file(temp->name, path) != 0) {
    rt::remove_file(temp->name);
    fail(kFileWriteFailed);
  }
  return false;
}

bool Interpreter::form(bool executing) {
  std::vector<std::int16_t*> items;
  std::optional<int> result_variable;
  if (executing) {
    // Letters and "*" are items, and blanks between them are optional: `form A*B:C` binds A,
    // nothing and B, and the choice goes to C.
    for (skip_blanks(); !at_line_end(pos()) && at(pos()) != ':'; skip_blanks()) {
      char c = at(pos()++);
      if (c != '*' && !is_letter(c)) fail(kBadVariable);
      if (items.size() == kMaxFormItems) fail(kInvalidStatement);
      items.push_back(c == '*' ? nullptr : &session_.variables[Variables::number_of(c)]);
    }
    if (at(pos()) == ':') {
      ++pos();
      result_variable = variable_operand(kMissingOperands);
    }
  }
  auto block = block_for(executing, "end form");
  if (!block) return false;
  std::string shown = expand_text(session_, block->text);
  // The result variable's old value is the preselected item; without one it is item 1.
  int preselected = result_variable ? session_.variables[*result_variable] : 1;
  int chosen = session_.ui.form(shown, preselected, items);
  if (chosen < 0) fail(kOutOfMemory);
  if (result_variable) session_.variables[*result_variable] = static_cast<std::int16_t>(chosen);
  finish_block(*block);
  return false;
}

bool Interpreter::add(bool executing) {
  // A line that does not have the form `add set C to D` is passed over without an error; a missing
  // list or a set that is no letter or digit is reported only after that.
  if (!executing || !syntax_word("set")) return false;
  skip_blanks();
  if (at_line_end(pos())) return false;
  char from = at(pos()++);
  if (!syntax_word("to")) return false;
  skip_blanks();
  if (at_line_end(pos())) return false;
  char to = at(pos()++);
  need_list();
  if (!std::isalnum(static_cast<unsigned char>(from)) || !std::isalnum(static_cast<unsigned char>(to)))
    fail(kInvalidStatement);
  add_set(session_.list, from, to);
  return false;
}

bool Interpreter::copy(bool executing) {
  if (!executing) return false;
  if (syntax_word("set")) {
    need_list();
    copy_set(session_, set_operand());
    return false;
  }
  copy_file(session_, expanded_word());
  return false;
}

bool Interpreter::end(bool) {
  skip_blanks();
  // True only for `end if`, which stops run_block. It ignores `executing`, since nested blocks
  // must be matched while skipping as well. The end markers of text blocks do not come here, as
  // finish_block and next_line pass them.
  return lower(at(pos())) == 'i' && lower(at(pos() + 1)) == 'f';
}

bool Interpreter::exit(bool executing) {
  if (!executing) return false;
  int status = expression();
  // Comes before terminate, which does not return, so run_script's caller never gets to release
  // the script on this path.
  script_.release();
  terminate(session_, status);
}

bool Interpreter::if_block(bool executing) {
  // Inside a skipped block the condition is not evaluated and `run` is false, so an inner `if` is
  // skipped whatever it says. The inner run_block takes the nearest `end if`, which pairs nested
  // blocks.
  bool run = executing && expression() != 0;
  next_line();
  if (run_block(run)) return false;  // the `end` line is passed by the caller
  pos() = text().size();            // the text ended inside the block
  return false;
}

bool Interpreter::list(bool executing) {
  if (!executing) return false;
  std::string name(raw_word().substr(0, kNameLength));
  build_list(session_, diskette_path(name, session_.state.install_drive));
  session_.list_loaded = true;
  return false;
}

bool Interpreter::select(bool executing) {
  if (!executing) return false;
  need_list();
  skip_blanks();
  if (at_line_end(pos())) fail(kInvalidStatement);
  files_select(session_, set_operand());
  return false;
}

bool Interpreter::system(bool executing) {
  auto block = block_for(executing, "end system");
  if (!block) return false;
  bool debug = session_.variables[Variables::kDebug] != 0;
  for (std::string_view lines = block->text; !lines.empty();) {
    std::string command = expand_text(session_, take_line(lines));
    session_.ui.suspend();
    if (debug) std::cerr << "\n\"" << command << "\"\n" << std::flush;
    int result = run_command(session_, command);
    if (debug) {
      std::cerr << "Press ENTER to continue.\n" << std::flush;
      for (int c; (c = std::getc(session_.console)) != EOF && c != '\n';) {
      }
    }
    // The screen comes back before a failure is thrown, because run_script shows the error on it.
    session_.ui.resume();
    if (result < 0) fail(kSystemFailed);
  }
  finish_block(*block);
  return false;
}

bool Interpreter::yn(bool executing) {
  int variable = executing ? variable_operand(kMissingOperands) : 0;
  auto block = block_for(executing, "end yn");
  if (!block) return false;
  std::string shown = expand_text(session_, block->text);
  // Any value but 0 preselects yes, and the answer replaces it.
  int answer = session_.ui.yesno(shown, session_.variables[variable] != 0 ? 1 : 0);
  if (answer < 0) fail(kOutOfMemory);
  session_.variables[variable] = static_cast<std::int16_t>(answer);
  finish_block(*block);
  return false;
}

bool Interpreter::replace(bool executing) {
  if (!executing) return false;
  need_list();
  char from = set_operand();
  std::string name = expanded_word();
  if (!syntax_word("in")) return false;
  replace_entry(session_.list, from, name, set_operand());
  return false;
}

bool Interpreter::exist(bool executing) {
  if (!executing) return false;
  std::string path = expanded_word();
  int variable = variable_operand(kMissingOperands);
  struct stat info {};
  session_.variables[variable] = rt::stat_file(path, info) == 0 ? 1 : 0;
  return false;
}

bool Interpreter::remove(bool executing) {
  // The result is dropped, so a file that is not there causes no error.
  if (executing) rt::remove_file(expanded_word());
  return false;
}

bool Interpreter::options(bool executing) {
  auto block = block_for(executing, "end options");
  if (!block) return false;
  std::vector<OptionLine> lines;
  for (std::string_view rest = block->text; !rest.empty();) {
    std::string_view line = take_line(rest);
    std::size_t p = 0;
    while (p < line.size() && is_blank(line[p])) ++p;
    if (p == line.size()) continue;
    int variable = scan_variable(line, p);
    // Also catches the negative number for no variable; kDebug itself and what lies below it
    // cannot be options.
    if (variable <= Variables::kDebug) fail(kBadVariable);
    // The text starts at the blank behind the variable and keeps it: `B Samples` gives " Samples".
    // A carriage return ends it, and a line without a blank gives an empty text.
    std::size_t text_start = line.find_first_of(" \t", p);
    std::string option_text;
    if (text_start != std::string_view::npos) {
      std::size_t text_end = line.find('\r', text_start);
      option_text = line.substr(text_start, text_end == std::string_view::npos ? text_end : text_end - text_start);
    }
    lines.push_back({variable, option_text});
  }
  options_form(session_, lines);
  finish_block(*block);
  return false;
}

bool Interpreter::copyable_statement(bool executing) {
  if (!executing) return false;
  need_list();
  char set = set_operand();
  std::string name = expanded_word();
  int variable = variable_operand(kMissingOperands);
  session_.variables[variable] = copyable(session_.list, set, name) ? 1 : 0;
  return false;
}

bool Interpreter::cputype(bool executing) {
  if (!executing) return false;
  int variable = variable_operand(kMissingOperands);
  session_.variables[variable] = static_cast<std::int16_t>(rt::processor_family());
  return false;
}

bool Interpreter::addtopath(bool executing) {
  if (!executing) return false;
  skip_blanks();
  std::size_t line_end = text().find('\n', pos());
  std::string_view rest = text().substr(pos(), line_end == std::string_view::npos ? line_end : line_end - pos());
  rest = rest.substr(0, kNameLength);
  std::string joined;
  for (std::size_t p = 0; p < rest.size();) {
    while (p < rest.size() && is_blank(rest[p])) ++p;
    std::size_t start = p;
    while (p < rest.size() && !is_blank(rest[p])) ++p;
    if (p == start) break;
    if (!joined.empty()) joined += ';';
    joined += rest.substr(start, p - start);
  }
  if (joined.empty()) fail(kMissingArguments);
  Config& config = session_.config;
  // `addtopath $r/bin $r/etc` with a search value of `c:/dos` gives `$r/bin;$r/etc;c:/dos`: new
  // directories go in front, and the words are stored unexpanded.
  if (config.is_set(Key::search)) joined += ";" + config.value(Key::search);
  config.set(Key::search, joined);
  return false;
}

}  // namespace

bool run_block(Session& session, Script& script, bool executing) {
  return Interpreter(session, script).run_block(executing);
}

std::string script_error_text(const Script& script, const std::string& message) {
  return format("~!ERROR~!\n\"%s\" line %d\n%s.", script.name.c_str(), script.line, message.c_str());
}

void run_script(Session& session, Script& script) {
  try {
    run_block(session, script, true);
  } catch (const ScriptError& error) {
    // Built before the release, as the text uses the script's name and line.
    session.ui.alert(script_error_text(script, error.message), 0);
    script.release();
    terminate(session, 1);
  }
}

}  // namespace install
