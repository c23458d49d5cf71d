/*
 * Runs one command, given as words, on a screen and returns a line that tells its result. run
 * picks the command by its first word and passes the rest to a dialog call or to one of the
 * helpers above it, which read a missing word as 0 or as an empty text. split_commands cuts a
 * longer word list into such commands beforehand. run reads the first word unchecked, so a command
 * has to hold at least one word.
 */
#include "demo_commands.h"

#include "install/screen/selection_form.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>

#include <signal.h>

namespace screen_demo {

namespace {

// A backslash takes the character after it along: n and t become a line feed and a tab, another
// character stands for itself, so two backslashes give one. A lone backslash at the end has
// nothing to take and is kept.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A missing word and one that atoi cannot read both give 0, so "alert 0 Hi" runs with time 0 and
// waits for a key.
int number(const Words& words, std::size_t i) { return i < words.size() ? std::atoi(words[i].c_str()) : 0; }

std::string word(const Words& words, std::size_t i) { return i < words.size() ? unescape(words[i]) : ""; }

std::string run_form(screen::Screen& screen, const Words& words) {
  // Lists, because the form items are bound to these elements while more are still being added: a
  // vector would move them as it grows and leave the earlier items bound to dead storage.
  std::list<std::string> texts;
  std::list<std::int16_t> numbers;
  std::vector<screen::FormItem> items;
  for (std::size_t i = 4; i < words.size(); ++i) {
    const std::string& item = words[i];
    if (item.rfind("s=", 0) == 0) {
      texts.push_back(unescape(item.substr(2)));
      items.push_back(screen::FormItem::bind(texts.back()));
    } else if (item.rfind("n=", 0) == 0) {
      numbers.push_back(static_cast<std::int16_t>(std::atoi(item.c_str() + 2)));
      items.push_back(screen::FormItem::bind(numbers.back()));
    } else {
      items.push_back(screen::FormItem::none());
    }
  }
  int result = screen::form(screen, number(words, 1), word(words, 2), number(words, 3), items);
  std::string line = "form: " + std::to_string(result);
  // The second pass takes the words in the same order as the first, so the two iterators stay in
  // step with the prefixes. Items "n=5 s=a" that the form leaves unchanged add " n=5 s=[a]".
  auto text = texts.begin();
  auto value = numbers.begin();
  for (std::size_t i = 4; i < words.size(); ++i) {
    if (words[i].rfind("s=", 0) == 0) line += " s=[" + *text++ + "]";
    if (words[i].rfind("n=", 0) == 0) line += " n=" + std::to_string(*value++);
  }
  return line;
}

// The rows of the installer's title screen, bottom rows kept at the bottom.
std::string run_title(screen::Screen& screen) {
  using screen::FieldKind;
  screen::Ring ring;
  // Rows count from 0, so on 25 lines the last two texts land on rows 22 and 24.
  int bottom = screen.lines();
  struct Row {
    FieldKind kind;
    int row;
    int column;
    const char* text;
  };
  const Row rows[] = {
      {FieldKind::label, 0, 2, "maketools"},
      {FieldKind::label, 0, screen::kCentred, "Install v1.6"},
      {FieldKind::label, 0, screen::right_aligned(2), "Product Installation"},
      {FieldKind::emphasis, 2, screen::kCentred, "Demo Product"},
      {FieldKind::label, bottom - 3, screen::kCentred, "Press Control-C or Control-Break to exit."},
      {FieldKind::label, bottom - 1, screen::kCentred, "screen demo"},
  };
  for (const Row& row : rows) ring.link(screen::make_field(row.kind, row.row, row.column, screen::kNoHotKey, row.text));
  screen.standard().fill(screen.normal());
  screen::draw_ring(screen.standard(), ring, screen::kNoField);
  screen.show();
  screen.read_key();
  return "title: " + std::to_string(screen.lines());
}

// With 7 files, numbers 3 and 6 go out as failures and the others as plain messages. A count of 0
// shows no message but still waits for the key.
std::string run_messages(screen::Screen& screen, int count) {
  screen::MessageWindow messages(screen);
  messages.clear();
  for (int i = 1; i <= count; ++i) {
    std::string text = "Copying \"a:/file" + std::to_string(i) + "\" to \"c:/prod/file" + std::to_string(i) + "\".";
    if (i % 3 == 0)
      messages.failmsg("FAILED " + text);
    else
      messages.scrollmsg(text);
  }
  screen.read_key();
  return "messages: " + std::to_string(count);
}

// N demo items of 1 KiB, 2 KiB ... on 50,000 bytes of free space; the even
// ones are selected by default.
class DemoModel : public screen::SelectionModel {
 public:
  // Even is meant by the index from 0, so item1 and item3 start marked: four items give "x-x-".
  DemoModel(int count, bool files) : files_(files) {
    for (int i = 0; i < count; ++i) defaults_.push_back(i % 2 == 0);
    marked_ = defaults_;
  }
  int count() const override { return static_cast<int>(marked_.size()); }
  std::string line(int item) const override {
    char text[120];
    char mark = marked_.at(static_cast<std::size_t>(item)) ? '\xfb' : ' ';
    std::string name = "item" + std::to_string(item + 1);
    if (files_)
      std::snprintf(text, sizeof text, " %c  %6ld  %-12s  %-50s", mark, size(item), (name + ".dat").c_str(),
                    ("Demo file " + std::to_string(item + 1)).c_str());
    else
      std::snprintf(text, sizeof text, " %c  %8ld  %-50s", mark, size(item), ("Demo option " + name).c_str());
    return text;
  }
  void toggle(int item) override { marked_.at(static_cast<std::size_t>(item)) = !marked_.at(static_cast<std::size_t>(item)); }
  // A choice other than all and defaults clears the marks. The loop needs defaults_ and marked_ to
  // have the same length, which the constructor sets and nothing changes.
  void choose(Choice choice) override {
    for (std::size_t i = 0; i < marked_.size(); ++i)
      marked_[i] = choice == Choice::all || (choice == Choice::defaults && defaults_[i]);
  }
  // The remaining space may go below zero and is shown that way: ten marked items need 55 * 1024 =
  // 56320 bytes, which leaves -6320.
  std::string space_line() const override {
    long required = 0;
    for (int i = 0; i < count(); ++i) required += marked_[static_cast<std::size_t>(i)] ? size(i) : 0;
    char text[100];
    std::snprintf(text, sizeof text, "Space  required: %ld  available: %ld  remaining: %ld", required, kFree,
                  kFree - required);
    return text;
  }
  // x for a marked item, - for the others.
  std::string marks() const {
    std::string out;
    for (bool marked : marked_) out += marked ? 'x' : '-';
    return out;
  }

 private:
  static constexpr long kFree = 50000;
  static long size(int item) { return 1024L * (item + 1); }
  bool files_;
  std::vector<bool> defaults_;
  std::vector<bool> marked_;
};

// The option form ("options") or the file form ("files") over N demo items.
std::string run_select(screen::Screen& screen, const Words& words) {
  bool files = word(words, 1) == "files";
  DemoModel model(number(words, 2), files);
  screen::SelectionLayout layout{files ? "Select Files" : "Select Options",
                                 files ? "      Size  File          Brief" : "        Size   Option", files};
  int result = screen::selection_form(screen, -1, layout, model);
  return "select: " + std::to_string(result) + " " + model.marks() + " " + model.space_line();
}

void note_interrupt(int) {}

// Control-C while a box waits: the handler only interrupts the wait, and
// the screen's hook asks the question outside the handler.
std::string run_interrupted(screen::Screen& screen, const Words& words) {
  // The empty braces zero sa_flags, so SA_RESTART is off and a system call that is waiting for a
  // key can come back with EINTR.
  struct sigaction action {};
  action.sa_handler = note_interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  std::string answers;
  screen.on_interrupt = [&] {
    answers += " " + std::to_string(screen::yesno(screen, 0, "~!INTERRUPT~!\nDo you want to exit?\n", 0));
  };
  int result = screen::yesno(screen, number(words, 1), word(words, 2), number(words, 3));
  // The hook holds a reference to answers, which is gone after the return, so it has to be taken
  // off here.
  screen.on_interrupt = nullptr;
  return "interrupted:" + answers + " yesno: " + std::to_string(result);
}

}  // namespace

std::string run(screen::Screen& screen, const Words& words) {
  const std::string& command = words[0];
  if (command == "alert") return "alert: " + std::to_string(screen::alert(screen, number(words, 1), word(words, 2), number(words, 3)));
  if (command == "yesno") return "yesno: " + std::to_string(screen::yesno(screen, number(words, 1), word(words, 2), number(words, 3)));
  if (command == "question")
    return "question: [" + screen::question(screen, number(words, 1), word(words, 2), word(words, 3), number(words, 4)) + "]";
  if (command == "form") return run_form(screen, words);
  if (command == "close") {
    screen::close_alert(screen);
    return "close";
  }
  if (command == "wait") return "wait: " + std::to_string(screen.read_key());
  if (command == "title") return run_title(screen);
  if (command == "messages") return run_messages(screen, number(words, 1));
  if (command == "child") {
    // A child program that writes on the terminal, as the installer's
    // system block and pager do.
    screen.suspend();
    // The screen is suspended around the call so that the child has the terminal to itself. On
    // Linux the number is the wait status and not the exit code: a child that exits with 1 gives
    // 256.
    int status = std::system(word(words, 1).c_str());
    screen.resume();
    return "child: " + std::to_string(status);
  }
  if (command == "interrupted") return run_interrupted(screen, words);
  if (command == "select") return run_select(screen, words);
  if (command == "size") return "size: " + std::to_string(screen.lines()) + "x" + std::to_string(screen.columns());
  return "unknown command: " + command;
}


// Starts with one empty command, so an empty word list still gives one. "size -- wait" becomes
// {size} and {wait}, and a "--" at the start or end leaves an empty command there.
std::vector<Words> split_commands(const Words& words) {
  std::vector<Words> commands(1);
  for (const std::string& word : words) {
    if (word == "--")
      commands.emplace_back();
    else
      commands.back().push_back(word);
  }
  return commands;
}

}  // namespace screen_demo
