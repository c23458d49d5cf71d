/*
 * Turns the marked blocks of manual pages and Markdown texts into Example records that a runner
 * can execute. Both entry points give collect() a Syntax, which says how to spot a marker, where a
 * block starts and ends, and how its lines read. collect() walks the text once and hands markers
 * and blocks to a Collector, which groups them by example name. The Collector holds at most one
 * marker open, so a marker that needs a block must get it before the next marker or the end of the
 * text. Malformed input is reported by throwing std::runtime_error.
 */
#include "doc_examples.h"

#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace doc_examples {
namespace {

// A final newline does not give an extra empty line, and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> list;
  std::istringstream in(text);
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// One marker: its kind, the example's name and the words after it.
struct Marker {
  std::string kind;
  std::string name;
  std::string rest;  // the words after the name, as written
};

// Returns false for an ordinary comment and throws for a known keyword without a name. From "
// example: one file=a needs=b" come kind "example", name "one" and rest "file=a needs=b".
bool parse_marker(const std::string& body, Marker& marker) {
  static const char* const kinds[] = {"example:", "transcript:", "setup:"};
  std::size_t start = body.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  for (const char* kind : kinds) {
    std::string k = kind;
    if (body.compare(start, k.size(), k) != 0) continue;
    std::istringstream in(body.substr(start + k.size()));
    if (!(in >> marker.name)) throw std::runtime_error("marker without a name: " + body);
    std::getline(in, marker.rest);
    std::size_t first = marker.rest.find_first_not_of(" \t");
    marker.rest = first == std::string::npos ? "" : marker.rest.substr(first);
    marker.kind = k.substr(0, k.size() - 1);
    return true;
  }
  return false;
}

// Collects markers and blocks into examples, in the order met.
class Collector {
 public:
  explicit Collector(std::string where) : where_(std::move(where)) {}

  // A block marker waits for its block; a setup marker is complete.
  void marker(const Marker& m, int line) {
    // A setup marker is refused here too while a block is awaited.
    if (pending_) throw error(line, "marker before the block of the previous one");
    Example& example = named(m.name, line);
    if (m.kind == "setup") {
      Step step;
      step.kind = Step::kSetup;
      step.setup = m.rest;
      example.steps.push_back(step);
      return;
    }
    Step step;
    step.kind = m.kind == "example" ? Step::kFile : Step::kTranscript;
    step.file.path = "makefile";
    // With "file=sub/makefile needs=jobs" the path of this step becomes sub/makefile, and jobs
    // joins the needs of the whole example, whichever marker named it.
    for (const std::string& word : words(m.rest)) {
      if (starts_with(word, "file="))
        step.file.path = word.substr(5);
      else if (starts_with(word, "needs="))
        example.needs.push_back(word.substr(6));
      else
        throw error(line, "unknown marker word " + word);
    }
    pending_ = true;
    pending_step_ = step;
    pending_name_ = m.name;
    pending_line_ = line;
  }

  bool waiting() const { return pending_; }

  void block(const std::string& text) {
    Step step = pending_step_;
    if (step.kind == Step::kFile)
      step.file.text = text;
    else
      step.commands = parse_transcript(text);
    examples_[index_[pending_name_]].steps.push_back(step);
    pending_ = false;
  }

  std::vector<Example> finish() {
    if (pending_) throw error(pending_line_, "marker without its block");
    return examples_;
  }

  std::runtime_error error(int line, const std::string& what) const {
    return std::runtime_error(where_ + ":" + std::to_string(line) + ": " + what);
  }

 private:
  // The reference holds until the next new example is pushed, since the vector may move its
  // elements. index_ therefore stores positions, and block() looks its example up again by name.
  Example& named(const std::string& name, int line) {
    auto found = index_.find(name);
    if (found != index_.end()) return examples_[found->second];
    index_[name] = examples_.size();
    Example example;
    example.name = name;
    example.source = where_ + ":" + std::to_string(line);
    examples_.push_back(example);
    return examples_.back();
  }

  std::string where_;
  std::vector<Example> examples_;
  std::map<std::string, std::size_t> index_;
  bool pending_ = false;
  Step pending_step_;
  std::string pending_name_;
  int pending_line_ = 0;
};

}  // namespace

std::string roff_text(const std::string& line) {
  static const std::map<std::string, std::string> named = {
      {"aq", "'"}, {"dq", "\""}, {"ga", "`"}, {"ti", "~"}, {"ha", "^"}, {"rs", "\\"}};
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out += line[i];
      continue;
    }
    if (i + 1 >= line.size()) throw std::runtime_error("backslash at the end of: " + line);
    char c = line[++i];
    if (c == 'e' || c == '\\') {
      out += '\\';
    } else if (c == '-') {
      out += '-';
    } else if (c == '&') {
    } else if (c == '(' && i + 2 < line.size() && named.count(line.substr(i + 1, 2))) {
      // i stands on the parenthesis here. The two letters after it are the name, and moving i by 2
      // leaves it on the last of them for the loop to step past.
      out += named.at(line.substr(i + 1, 2));
      i += 2;
    } else {
      throw std::runtime_error(std::string("escape \\") + c + " in an example: " + line);
    }
  }
  return out;
}

// Lines up to the next "$ " belong to the last command. The lines "$ make", "hi", "$ echo $?", "0"
// give make with "hi\n" and echo $? with "0\n"; a command that prints nothing keeps an empty
// string.
std::vector<Command> parse_transcript(const std::string& block) {
  std::vector<Command> commands;
  for (const std::string& line : split_lines(block)) {
    if (starts_with(line, "$ ")) {
      commands.push_back({line.substr(2), ""});
    } else if (commands.empty()) {
      throw std::runtime_error("transcript output before its command: " + line);
    } else {
      commands.back().expected += line + "\n";
    }
  }
  if (commands.empty()) throw std::runtime_error("transcript without a command");
  return commands;
}

namespace {

// How one kind of source marks examples: the text of a marker comment (or
// nullopt when the line is none), the lines that open and close a block, and
// how a block line reads on the page.
struct Syntax {
  std::optional<std::string> (*comment)(const std::string& line);
  const char* open;
  const char* close;
  std::string (*shown)(const std::string& line);
};

std::vector<Example> collect(const std::string& text, const std::string& where, const Syntax& syntax) {
  Collector collector(where);
  std::vector<std::string> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int number = static_cast<int>(i + 1);
    Marker marker;
    std::optional<std::string> comment = syntax.comment(lines[i]);
    if (comment && parse_marker(*comment, marker)) {
      collector.marker(marker, number);
    } else if (collector.waiting() && starts_with(lines[i], syntax.open)) {
      std::string block;
      std::size_t j = i + 1;
      // shown() runs on marked blocks alone, so other blocks of a page may hold escapes that
      // roff_text() refuses.
      for (; j < lines.size() && !starts_with(lines[j], syntax.close); ++j) block += syntax.shown(lines[j]) + "\n";
      if (j == lines.size()) throw collector.error(number, "the block does not close");
      collector.block(block);
      // Resumes at the closing line, which the loop then steps past, so text inside the block is
      // not read as a marker.
      i = j;
    }
  }
  return collector.finish();
}

std::optional<std::string> roff_comment(const std::string& line) {
  if (!starts_with(line, ".\\\"")) return std::nullopt;
  return line.substr(3);
}

std::optional<std::string> html_comment(const std::string& line) {
  // Takes the last "-->" on the line; a comment that closes on a later line is not a marker.
  std::size_t close = line.rfind("-->");
  if (!starts_with(line, "<!--") || close == std::string::npos) return std::nullopt;
  return line.substr(4, close - 4);
}

std::string as_written(const std::string& line) { return line; }

}  // namespace

std::vector<Example> from_roff(const std::string& text, const std::string& where) {
  return collect(text, where, {roff_comment, ".EX", ".EE", roff_text});
}

std::vector<Example> from_markdown(const std::string& text, const std::string& where) {
  // An opening fence is matched by its start, so a language word may follow it. The closing fence
  // is the same text, which is why collect() looks for an opening one only while a marker waits.
  return collect(text, where, {html_comment, "```", "```", as_written});
}

}  // namespace doc_examples
