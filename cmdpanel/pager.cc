#include "cmdpanel/pager.h"

namespace cmdpanel {

std::optional<PagerOptions> parse_pager_arguments(const std::vector<std::string>& args, std::string& error) {
  PagerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      error = kPagerUsage;
      return std::nullopt;
    }
    for (std::size_t j = 1; j < a.size(); ++j) {
      if (a[j] == 'A') continue;  // accepted for the man page scripts; nothing to do
      if (a[j] == 's') {
        options.squeeze = true;
      } else if (a[j] == 'P') {
        // The prompt is the rest of the word or else the next argument, so "-sPGo" squeezes blank
        // lines and prompts with "Go".
        if (j + 1 < a.size()) {
          options.prompt = a.substr(j + 1);
        } else if (i + 1 < args.size()) {
          options.prompt = args[++i];
        } else {
          error = kPagerUsage;
          return std::nullopt;
        }
        break;
      } else {
        error = kPagerUsage;
        return std::nullopt;
      }
    }
  }
  return options;
}

namespace {
// The screen lines a line of text takes; tabs move to the next multiple of 8.
int screen_lines(const std::string& line, int columns) {
  int width = 0;
  for (char c : line) width = c == '\t' ? (width / 8 + 1) * 8 : width + 1;
  if (columns <= 0 || width == 0) return 1;
  // Rounds up: a width of 100 on 80 columns takes (100 + 79) / 80 = 2 lines.
  return (width + columns - 1) / columns;
}
}  // namespace

std::optional<PagerKey> pager_key(int key) {
  switch (key) {
    case ' ':
      return PagerKey::next_page;
    case '\r':
    case '\n':
      return PagerKey::next_line;
    case 'q':
    case 'Q':
    case -1:
      return PagerKey::quit;
    default:
      return std::nullopt;
  }
}

std::string prompt_line(const std::string& prompt, bool at_end, int columns) {
  std::string line =
      prompt + (at_end ? " [end: Space, Enter or q quits]" : " [Space: next page, Enter: next line, q: quit]");
  if (columns > 1 && line.size() >= static_cast<std::size_t>(columns)) {
    std::size_t cut = static_cast<std::size_t>(columns) - 1;
    // Not inside a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xc0) == 0x80) --cut;
    line.resize(cut);
  }
  return line;
}

void page(std::istream& in, std::ostream& out, const PagerOptions& options, Screen screen, const PagerWait& wait) {
  const int page_lines = screen.rows > 2 ? screen.rows - 1 : 1;
  int room = page_lines;  // screen lines left before the next prompt
  bool shown = false;     // a line was shown since the last prompt
  bool last_blank = false;
  std::string line;
  while (std::getline(in, line)) {
    bool is_blank = line.empty() || line == "\r";
    if (options.squeeze && is_blank && last_blank) continue;
    last_blank = is_blank;
    int lines = screen_lines(line, screen.columns);
    // A line taller than the room left waits for the next prompt, unless
    // nothing was shown since the last one.
    if (shown && lines > room) {
      out << prompt_line(options.prompt, false, screen.columns) << std::flush;
      PagerKey key = wait();
      if (key == PagerKey::quit) return;
      room = key == PagerKey::next_line ? 1 : page_lines;
      shown = false;
    }
    out << line << '\n';
    room -= lines;
    shown = true;
  }
  out << prompt_line(options.prompt, true, screen.columns) << std::flush;
  wait();
}

}  // namespace cmdpanel
