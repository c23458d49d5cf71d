#pragma once
// The pager that the wait scripts pipe a command's output through:
// "more [-A] [-s] [-P prompt]". It shows a screenful at a time, and after
// each one (and at the end of the input, so that the last page stays in the
// window) it shows the prompt and waits for Enter; "q" ends it early.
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

// Waits for the reader's answer after a prompt; false when the reader wants
// to stop (or cannot answer any more).
using PagerWait = std::function<bool()>;

struct Screen {
  int rows = 24;
  int columns = 80;
};

// Copies `in` to `out` a page of screen.rows - 1 screen lines at a time.
void page(std::istream& in, std::ostream& out, const PagerOptions& options, Screen screen, const PagerWait& wait);

}  // namespace cmdpanel
