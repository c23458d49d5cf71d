/*
 * Turns logical lines into macro definitions, rules and recipes. The loop reads one line at a time
 * into the reader's shared buffer and picks its treatment from a few local flags: outside a recipe
 * the line goes to macro_line and then to parse_rule_line, inside one to add_recipe_line. A line
 * that does not belong to the open recipe is pushed back before end_rule closes the rule, so that
 * the next pass reads it again outside the recipe.
 */
#include "make/makefile_reader.h"

#include <string>

#include "make/diagnostics.h"
#include "make/diversion.h"
#include "make/line_reader.h"
#include "make/macros.h"
#include "make/make_state.h"
#include "make/rule_parser.h"
#include "make/text_routines.h"

namespace mk {

namespace {

bool only_blanks(std::string_view text) {
  for (char c : text)
    if (!is_white(c)) return false;
  return true;
}

// The word counts only with a blank after it, so neither "includes" nor a line holding just
// "include" matches.
bool starts_with_word(const std::string& line, std::string_view word) {
  return line.size() > word.size() && line.compare(0, word.size(), word) == 0 &&
         is_blank(line[word.size()]);
}

// include files is read as .INCLUDE : files; -include and sinclude (names
// that may be missing, or none at all) as .INCLUDE .IGNORE : files.
void rewrite_include_word(MakeState& state, std::string& line) {
  // The line must not be empty here. Only the word is replaced and the blank after it stays:
  // "include a.mk" becomes ".INCLUDE: a.mk".
  if (line[0] == 'i') {
    if (starts_with_word(line, "include")) line.replace(0, 7, ".INCLUDE:");
  } else if (line[0] == '-' || line[0] == 's') {
    for (std::string_view word : {std::string_view("-include"), std::string_view("sinclude")}) {
      if (!starts_with_word(line, word)) continue;
      line.replace(0, word.size(), ".INCLUDE .IGNORE :");
      state.reader.optional_include = true;
      break;
    }
  }
}

}  // namespace

void parse_makefile(MakeState& state, bool from_file) {
  std::string& line = state.reader.line;
  bool in_recipe = false;
  bool in_group = false;
  bool single_lines_seen = false;
  bool in_diversion = false;  // inside <+ ... +>: lines are kept as read

  while (line_next(state, from_file)) {
    // Inside a diversion a line needs no leading tab, and a '[' or ']' at its start is text, not a
    // group bracket.
    if (in_recipe && in_diversion) {
      add_recipe_line(state, line, true);
      in_diversion = diversion_open_after(line, in_diversion);
      continue;
    }
    if (in_recipe) {
      std::size_t first = skip_blanks(line);
      char c = first < line.size() ? line[first] : '\0';
      if (!state.posix && c == '[') {
        if (single_lines_seen) report_fatal(state, "Cannot mix single and group recipe lines");
        collect_recipe_prefixes(state, std::string_view(line).substr(first + 1));
        in_group = true;
        continue;
      }
      if (!state.posix && c == ']') {
        if (!in_group) report_fatal(state, "Found unmatched ']'");
        end_rule(state, kRuleGroup);
        in_recipe = in_group = single_lines_seen = in_diversion = false;
        continue;
      }
      if (in_group || (!line.empty() && line[0] == '\t')) {
        if (!in_group) {
          collect_recipe_prefixes(state, std::string_view(line).substr(first));
          single_lines_seen = true;
        }
        add_recipe_line(state, line, in_group);
        in_diversion = diversion_open_after(line, in_diversion);
        continue;
      }
      // A blank line leaves the recipe open, so tabbed lines after it still belong to the same
      // rule.
      if (only_blanks(line)) continue;
      // Any other line ends the recipe and is read again as a rule or macro.
      line_push_back(state, std::string_view(line).substr(first));
      end_rule(state, 0);
      in_recipe = single_lines_seen = in_diversion = false;
      continue;
    }

    if (line.empty()) continue;
    rewrite_include_word(state, line);
    if (macro_line(state, line)) continue;
    // 0 means nothing more is expected, 1 that recipe lines may follow, 2 that the line was no
    // rule, which is fatal unless it is blank.
    int answer = parse_rule_line(state, line);
    state.reader.optional_include = false;
    switch (answer) {
      case 0:
        break;
      case 1:
        in_recipe = true;
        single_lines_seen = in_diversion = false;
        break;
      case 2:
        if (!only_blanks(line)) report_fatal(state, "Expecting macro or rule defn, found neither");
        break;
      default:
        report_fatal(state, "Illegal parser state %d", answer);
    }
  }

  if (in_group) report_fatal(state, "Incomplete rule recipe group detected");
  // The last rule ends while its file is still open, so that its errors
  // carry the file and line.
  end_rule(state, 0);
  if (from_file) file_close(state);
}

}  // namespace mk
