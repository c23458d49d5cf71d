/*
 * Prints the macro table and the rules as makefile text, in sections: macros, ordinary targets,
 * suffix rules, then patterns if there are some. One walk serves both public entry points; they
 * differ in whether the buffer has a sink to spill into. The helpers append to a plain string and
 * know nothing of the sink, so spilling happens between entries, after a whole macro or rule
 * chain. Within a section the order is that of the hash buckets, except that the first target
 * leads the ordinary ones.
 */
#include "make/dump.h"

#include <ostream>
#include <string>

#include "make/make_state.h"
#include "make/meta_rules.h"
#include "make/targets.h"

namespace mk {

namespace {

constexpr const char* kSeparator = "#----------------------------------------\n";

void dump_macro(const MakeState& state, std::string& out, const macro_entry& entry) {
  out += entry.name;
  out += (entry.flags & kMacroLiteral) ? " := " : " = ";
  out += macro_value(state, entry);
  bool precious = entry.flags & kMacroPrecious;
  bool attribute = entry.flags & kMacroAttribute;
  bool variable = entry.flags & kMacroStringVar;
  // The notes go after a # so that they read as a makefile comment. An attribute macro is noted as
  // such even when it is a string variable too.
  if (precious || attribute || variable) {
    out += "\t# ";
    if (precious) out += "PRECIOUS ";
    if (attribute)
      out += "Attribute setting";
    else if (variable)
      out += "String Variable";
  }
  out += '\n';
}

void dump_cell_name(const MakeState& state, std::string& out, const target_cell& cell) {
  // A member prints as library(member), a symbol as library((symbol)). When no library is found
  // for the cell, its bare name is used.
  if (cell.attributes & kAttrLibMember) {
    if (const target_cell* library = library_of(state, &cell)) {
      bool symbol = cell.attributes & kAttrSymbol;
      out += library->name;
      out += symbol ? "((" : "(";
      out += cell.name;
      out += symbol ? "))" : ")";
      return;
    }
  }
  out += cell.name;
}

// A newline not already after a backslash gets one, so that the text reads
// back as one recipe line; the runs between newlines are copied whole.
void dump_recipe_text(std::string& out, std::string_view text) {
  // from stays on the newline itself, so the next run copies it. For a, newline, b the output is
  // a, backslash, newline, b. The test for nl == 0 keeps the look at the character before it
  // inside the text.
  std::size_t from = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
    out.append(text.substr(from, nl - from));
    if (nl == 0 || text[nl - 1] != '\\') out += '\\';
    from = nl;
  }
  out.append(text.substr(from));
}

// The rules of a :: chain, last first.
void dump_chain(MakeState& state, std::string& out, const target_cell& cell, const rule_block* rule,
                const target_cell* prerequisite = nullptr) {
  // This ends the recursion, and it also means that a cell without rules leaves nothing in the
  // dump. The stack grows by one call for each rule in the chain.
  if (!rule) return;
  dump_chain(state, out, cell, rule->next, prerequisite);
  dump_rule(state, out, cell, *rule, prerequisite);
}

// Both kinds carry kCellMeta; kCellSpecial tells them apart, so a meta cell is in exactly one of
// the two classes.
bool is_pattern(const target_cell& cell) {
  return (cell.status & kCellMeta) && !(cell.status & kCellSpecial);
}
bool is_suffix_rule(const target_cell& cell) {
  return (cell.status & kCellMeta) && (cell.status & kCellSpecial);
}

}  // namespace

void dump_rule(MakeState& state, std::string& out, const target_cell& cell, const rule_block& rule,
               const target_cell* prerequisite) {
  dump_cell_name(state, out, cell);
  out += ' ';
  for (const AttributeName& attribute : kAttributeNames) {
    if (cell.attributes & attribute.bit) {
      out += attribute.name;
      out += ' ';
    }
  }
  // The directory is stored in the rule and not in the cell, so rules of one cell can print
  // different ones.
  if (rule.attributes & kAttrSetdir) {
    out += ".SETDIR=";
    out += rule.directory;
    out += ' ';
  }
  out += ':';
  // The marks add up: a double-colon cell with a bang rule prints "::!".
  if (cell.status & kCellDoubleColon) out += ':';
  if (rule.flags & kRuleBang) out += '!';
  out += ' ';
  if (prerequisite) {
    out += prerequisite->name;
    out += ' ';
  }
  // Order-only prerequisites have to follow the bar, wherever they stand in the list. The first
  // pass prints the others and notes whether a second pass is needed.
  bool order_only = false;
  for (const prereq_link* link = rule.prereqs; link; link = link->next) {
    if (!link->cell) continue;
    if (link->flags & kLinkOrderOnly) {
      order_only = true;
      continue;
    }
    out += link->cell->name;
    out += ' ';
  }
  if (order_only) {
    out += "| ";
    for (const prereq_link* link = rule.prereqs; link; link = link->next) {
      if (!link->cell || !(link->flags & kLinkOrderOnly)) continue;
      out += link->cell->name;
      out += ' ';
    }
  }
  out += '\n';
  // In a group the prefixes after the bracket come from the rule and hold for the whole recipe;
  // the lines inside still print their own.
  bool group = rule.flags & kRuleGroup;
  if (group) {
    out += '[';
    if (rule.attributes & kPrefixSilent) out += '@';
    if (rule.attributes & kPrefixIgnore) out += '-';
    if (rule.attributes & kPrefixAlways) out += '+';
    out += '\n';
  }
  for (const recipe_line* line = rule.recipe; line; line = line->next) {
    out += '\t';
    if (line->flags & kPrefixSilent) out += '@';
    if (line->flags & kPrefixIgnore) out += '-';
    if (line->flags & kPrefixAlways) out += '+';
    dump_recipe_text(out, line->text);
    out += '\n';
  }
  if (group) out += "]\n";
  // The blank line parts this rule from the next one.
  out += '\n';
}

namespace {

// Text of the dump not yet written. With a sink, it is written out whenever
// a piece is full, so that a large dump is never held whole.
struct DumpOut {
  static constexpr std::size_t kPiece = 64 * 1024;
  std::string text;
  std::ostream* sink = nullptr;

  void spill_if_full() {
    // The size is looked at only between entries, so a piece can be longer than kPiece by the last
    // entry. What remains below the limit at the end is left to the caller to write.
    if (!sink || text.size() < kPiece) return;
    sink->write(text.data(), static_cast<std::streamsize>(text.size()));
    text.clear();
  }
};

void dump_chain_out(MakeState& state, DumpOut& out, const target_cell& cell, const rule_block* rule,
                    const target_cell* prerequisite = nullptr) {
  dump_chain(state, out.text, cell, rule, prerequisite);
  out.spill_if_full();
}

void dump_into(MakeState& state, DumpOut& dump) {
  // Spilling clears this same string and does not replace it, so the reference stays good
  // throughout.
  std::string& out = dump.text;
  out += "# Defined macros:\n";
  for (const macro_entry* bucket : state.macros.buckets) {
    for (const macro_entry* entry = bucket; entry; entry = entry->next) {
      dump_macro(state, out, *entry);
      dump.spill_if_full();
    }
  }

  out += kSeparator;
  out += "# Dump of targets:\n\n";
  const target_cell* first = state.target_list;
  // When the list starts with a meta cell there is no first target to show, and the ordinary
  // targets are all printed in table order.
  if (first && (first->status & kCellMeta)) first = nullptr;
  if (first) {
    out += "# *** FIRST TARGET ***\n";
    dump_chain_out(state, dump, *first, first->rule);
  }
  bool have_patterns = false;
  for (const target_cell* bucket : state.targets.buckets) {
    for (const target_cell* cell = bucket; cell; cell = cell->next_in_bucket) {
      if (cell->status & kCellMeta) {
        // Noted in passing, so that the heading of the last section is left out when no pattern
        // exists.
        have_patterns |= is_pattern(*cell);
        continue;
      }
      // The first target was printed above and would otherwise appear twice.
      if (cell != first) dump_chain_out(state, dump, *cell, cell->rule);
    }
  }

  out += kSeparator;
  out += "# Dump of suffix rules\n\n";
  for (const target_cell* bucket : state.targets.buckets)
    for (const target_cell* cell = bucket; cell; cell = cell->next_in_bucket)
      if (is_suffix_rule(*cell)) dump_chain_out(state, dump, *cell, cell->rule);

  if (have_patterns) {
    out += kSeparator;
    out += "# Dump of inference graph\n\n";
    for (const target_cell* bucket : state.targets.buckets) {
      for (const target_cell* cell = bucket; cell; cell = cell->next_in_bucket) {
        if (!is_pattern(*cell)) continue;
        // A pattern's rules hang on its edges, one edge for each prerequisite pattern, which is
        // handed down to be printed before the rule's own prerequisites. An edge without a rule
        // prints nothing.
        for (const inference_edge* edge = edges_of(*cell); edge; edge = edge->next) {
          dump_chain_out(state, dump, *cell, edge->rule ? edge->rule->rules : nullptr,
                         edge->prereq_pattern);
        }
        // These belong to the pattern cell and not to an edge, so they get a line of their own
        // without a recipe.
        if (fixed_prereqs_of(*cell)) {
          out += cell->name;
          out += ": ";
          for (const prereq_link* link = fixed_prereqs_of(*cell); link; link = link->next) {
            out += link->cell->name;
            out += ' ';
          }
          out += "\n\n";
          dump.spill_if_full();
        }
      }
    }
  }
}

}  // namespace

std::string dump_text(MakeState& state) {
  DumpOut dump;
  dump_into(state, dump);
  // A member is not moved by a plain return; without the move the whole text would be copied.
  return std::move(dump.text);
}

void dump_all(MakeState& state) {
  DumpOut dump;
  // The extra 4 KiB let an entry run past the limit a little without the buffer being allocated
  // again.
  dump.text.reserve(DumpOut::kPiece + 4 * 1024);
  dump.sink = state.out;
  dump_into(state, dump);
  // Writes what was left after the last spill; without it the end of the dump would be lost.
  state.out->write(dump.text.data(), static_cast<std::streamsize>(dump.text.size()));
  state.out->flush();
}

}  // namespace mk
