#pragma once
// The pager that the wait scripts pipe a command's output through:
// "more [-A] [-s] [-P prompt]". It shows a screenful at a time, and after
// each one (and at the end of the input, so that the last page stays in the
// window) it shows the prompt with the keys it takes and waits for one:
// Space shows the next page, Enter the next line, q ends it.
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cmdpanel {

struct PagerOptions {
  std::string prompt = "--More--";
  bool squeeze = false;  // -s: runs of blank lines shown as one
};

// nullopt (and `error` set) for an unknown option or a -P without its prompt.
std::optional<PagerOptions> parse_pager_arguments(const std::vector<std::string>& args, std::string& error);

inline constexpr const char* kPagerUsage = "Usage: more [-As] [-P prompt]";

enum class PagerKey { next_page, next_line, quit };

// What a key read from the terminal asks for: Space, Enter (CR or LF), q or
// Q; -1 (the terminal is gone) quits. nullopt for a key the pager ignores.
std::optional<PagerKey> pager_key(int key);

// The prompt line: the -P text and the keys that answer it; at the end of
// the input every key quits. On a screen of `columns` it is cut to fit one
// line (less one column), so that taking it away leaves nothing behind.
std::string prompt_line(const std::string& prompt, bool at_end, int columns = 0);

// Waits for the reader's answer after a prompt.
using PagerWait = std::function<PagerKey()>;

struct Screen {
  int rows = 24;
  int columns = 80;
};

// Copies `in` to `out` a page of screen.rows - 1 screen lines at a time.
void page(std::istream& in, std::ostream& out, const PagerOptions& options, Screen screen, const PagerWait& wait);

}  // namespace cmdpanel
