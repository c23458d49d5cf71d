#pragma once
// The examples of the manual pages and the guide, as marked in their source:
// files to write, hidden set-up commands and transcripts of commands with
// the output the text says they print.
//
// In a manual page the markers are roff comments, each followed by the
// .EX/.EE block it describes:
//   .\" example: NAME [file=PATH] [needs=FEATURE]   the block is a file (default: makefile)
//   .\" transcript: NAME [needs=FEATURE]            the block is a transcript
//   .\" setup: NAME COMMAND                         a shell command run first, not shown
// In Markdown the same words stand in an HTML comment, <!-- example: ... -->,
// followed by a fenced code block.
//
// A transcript holds lines "$ command", each followed by the output the
// command prints (standard output and standard error as a terminal shows
// them). Examples run in the order they are marked, in one directory per
// example name.
#include <string>
#include <vector>

namespace doc_examples {

struct ExampleFile {
  std::string path;
  std::string text;
};

struct Command {
  std::string line;
  std::string expected;  // the lines printed, each ending in a newline
};

struct Step {
  enum Kind { kFile, kSetup, kTranscript } kind = kFile;
  ExampleFile file;               // kFile
  std::string setup;              // kSetup
  std::vector<Command> commands;  // kTranscript
};

struct Example {
  std::string name;
  std::string source;  // file name and line of the first marker, for messages
  std::vector<std::string> needs;
  std::vector<Step> steps;
};

// The text of a roff no-fill block as it reads on the page: \e and \\ give a
// backslash, \- a minus, \& nothing, \(aq \(dq \(ga the plain quotes, \(ti a
// tilde, \(ha a caret. Any other escape throws, so a page cannot hold an
// example that reads differently from its source.
std::string roff_text(const std::string& line);

// Examples of a manual page (roff) or of a Markdown text; `where` names the
// file in messages. A marker without its block, or a block that does not
// close, throws std::runtime_error.
std::vector<Example> from_roff(const std::string& text, const std::string& where);
std::vector<Example> from_markdown(const std::string& text, const std::string& where);

// The commands and their output of a transcript block.
std::vector<Command> parse_transcript(const std::string& block);

}  // namespace doc_examples
