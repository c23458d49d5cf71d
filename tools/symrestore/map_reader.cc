/*
 * Scans a linker map for its public symbol and line number sections and passes their entries to a
 * SymbolBlock. MapParser::run() skips lines until it meets a section header, then that section's
 * reader draws on the same LineReader until the section ends. A format error lets the scan go on
 * to later sections, while a refusal by the block ends it. Entries added before either remain in
 * the block.
 */
#include "tools/symrestore/map_reader.h"

#include <cctype>
#include <string>

namespace symrestore {
namespace {

// The outcome of one section, from which run() decides whether to go on.
enum class SectionEnd { kOk, kFormatError, kRefused };

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// A newline alone, or at most one character.
bool is_empty_line(const std::string& line) { return line.size() <= 1; }

// Values wider than the record's 16 bits keep their low 16 bits.
std::uint16_t read_hex(const std::string& line, std::size_t& pos) {
  unsigned value = 0;
  while (pos < line.size() && is_hex(line[pos])) value = ((value << 4) | hex_value(line[pos++])) & 0xFFFF;
  return static_cast<std::uint16_t>(value);
}

std::uint16_t read_decimal(const std::string& line, std::size_t& pos) {
  unsigned value = 0;
  while (pos < line.size() && is_digit(line[pos])) value = (value * 10 + (line[pos++] - '0')) & 0xFFFF;
  return static_cast<std::uint16_t>(value);
}

class MapParser {
 public:
  MapParser(LineReader& lines, SymbolBlock& block, MapReport& report)
      : lines_(lines), block_(block), report_(report) {}

  void run() {
    std::string line;
    while (lines_.next(line)) {
      SectionEnd end;
      if (line == kPublicsHeader)
        end = read_publics();
      else if (line.starts_with(kLineNumbersHeader))
        end = read_line_numbers();
      else
        continue;
      if (end == SectionEnd::kRefused) return;
      // Each section overwrites the flag, so the last one read decides it.
      report_.format_error = end == SectionEnd::kFormatError;
    }
  }

 private:
  // The line after a section header must be empty.
  SectionEnd expect_empty_line() {
    std::string line;
    // A file that ends here is a format error but does not count as an immediate error, unlike a
    // line with text.
    if (!lines_.next(line)) return SectionEnd::kFormatError;
    if (is_empty_line(line)) return SectionEnd::kOk;
    ++report_.immediate_errors;
    return SectionEnd::kFormatError;
  }

  bool refused(AddResult result) {
    if (result == AddResult::kAdded) return false;
    report_.refusal = result;
    // The refused entry comes from the line read last, so the reader's current number is the right
    // one.
    report_.refusal_line = lines_.line_number();
    return true;
  }

  // " ssss:oooo" and a blank, "Abs" or other text in columns 12 to 14, the
  // name from column 16 on.
  SectionEnd read_publics() {
    if (SectionEnd e = expect_empty_line(); e != SectionEnd::kOk) return e;
    std::string line;
    while (lines_.next(line)) {
      if (is_empty_line(line)) return SectionEnd::kOk;
      // Lines of another shape are skipped without an error. The length test comes first because
      // columns up to 10 are read.
      if (line.size() < 11 || line[0] != ' ' || line[5] != ':' || line[10] != ' ') continue;
      bool shaped = true;
      for (std::size_t i : {1, 2, 3, 4, 6, 7, 8, 9}) shaped = shaped && is_hex(line[i]);
      if (!shaped) continue;
      // The length test also keeps compare() from throwing on a line shorter than 12 characters.
      bool absolute = line.size() >= 15 && line.compare(12, 3, "Abs") == 0;
      std::size_t start = 16;
      while (start < line.size() && line[start] == ' ') ++start;
      std::size_t end = start;
      while (end < line.size() && line[end] != '\n' && line[end] != '\t') ++end;
      // A line that ends before its name gives no symbol.
      if (end == start) continue;
      // The shape test fixed the columns, so each read_hex stops at the separator: " 0001:00A4 "
      // gives segment 1 from column 1 and offset 0xA4 from column 6.
      std::size_t pos = 1;
      std::uint16_t segment = read_hex(line, pos);
      pos = 6;
      std::uint16_t offset = read_hex(line, pos);
      if (refused(block_.add_public(absolute, std::string_view(line).substr(start, end - start),
                                    segment, offset)))
        return SectionEnd::kRefused;
    }
    return SectionEnd::kFormatError;  // the file ended inside the section
  }

  SectionEnd malformed_entry() {
    ++report_.immediate_errors;
    return SectionEnd::kFormatError;
  }

  // Entries "line segment:offset" separated by blanks or tabs, any number
  // to a line.
  SectionEnd read_line_numbers() {
    if (SectionEnd e = expect_empty_line(); e != SectionEnd::kOk) return e;
    std::string line;
    while (lines_.next(line)) {
      if (is_empty_line(line)) return SectionEnd::kOk;
      std::size_t pos = 0;
      for (;;) {
        while (pos < line.size() && is_blank_or_tab(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] == '\n') break;
        // An entry starts with a decimal digit, so other text either opens a known part of the map
        // or is malformed.
        if (!is_digit(line[pos])) {
          std::string_view rest = std::string_view(line).substr(pos);
          if (!rest.starts_with(kEntryPointText) && !rest.starts_with(kLineNumbersHeader))
            return malformed_entry();
          // The line may open the next section; let the caller see it.
          lines_.unread(std::move(line));
          return SectionEnd::kOk;
        }
        std::uint16_t number = read_decimal(line, pos);
        while (pos < line.size() && is_blank_or_tab(line[pos])) ++pos;
        if (pos >= line.size() || !is_hex(line[pos])) return malformed_entry();
        std::uint16_t segment = read_hex(line, pos);
        // Needs a colon with a hex digit right after it, so an offset without digits is not read
        // as 0.
        if (pos + 1 >= line.size() || line[pos] != ':' || !is_hex(line[pos + 1]))
          return malformed_entry();
        ++pos;
        std::uint16_t offset = read_hex(line, pos);
        // Entries go to the block one by one, so those before a malformed one on the same line are
        // kept.
        if (refused(block_.add_line(number, segment, offset))) return SectionEnd::kRefused;
      }
    }
    return SectionEnd::kFormatError;  // the file ended inside the section
  }

  LineReader& lines_;
  SymbolBlock& block_;
  MapReport& report_;
};

}  // namespace

MapReport read_map(LineReader& lines, SymbolBlock& block) {
  MapReport report;
  // The parser holds references, so its results are in `report` and `block` after the temporary is
  // gone.
  MapParser(lines, block, report).run();
  return report;
}

}  // namespace symrestore
