#include "install/screen/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>
// Terminfo capability macros that would hide the member functions.
#undef lines
#undef columns

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>

namespace curses_terminal {

namespace {

// Curses colour numbers of the PC colours 0 to 7.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// How long curses holds an Escape to see whether the rest of a function key's sequence follows.
constexpr int kEscapeDelayMilliseconds = 25;
// In an attribute the low three bits are the foreground and bits 4 to 6 the background. 0x1F is
// thus foreground 7 on background 1 with intensity: bold white on blue.
constexpr std::uint8_t kIntensity = 0x08;
constexpr std::uint8_t kBlink = 0x80;
constexpr std::uint8_t kInputAttr = 0x03;

struct PadRow {
  int code;
  Pad pad;
};

constexpr PadRow kPads[] = {
    {KEY_UP, Pad::Up},         {KEY_DOWN, Pad::Down},           {KEY_LEFT, Pad::Left},
    {KEY_RIGHT, Pad::Right},   {KEY_HOME, Pad::Home},           {KEY_END, Pad::End},
    {KEY_IC, Pad::Insert},     {KEY_DC, Pad::Erase},            {KEY_PPAGE, Pad::PageUp},
    {KEY_NPAGE, Pad::PageDown}, {KEY_F(1), Pad::F1},           {KEY_F(2), Pad::F2},
    {KEY_BTAB, Pad::BackTab}, {KEY_BACKSPACE, Pad::Backspace}, {KEY_ENTER, Pad::Enter},
    {KEY_A1, Pad::Home},       {KEY_C1, Pad::End},              {KEY_A3, Pad::PageUp},
    {KEY_C3, Pad::PageDown},  {KEY_FIND, Pad::Home},           {KEY_SELECT, Pad::End},
    {KEY_RESIZE, Pad::Resize},
};

// Several codes may share one pad: KEY_HOME, KEY_A1 and KEY_FIND all give Home.
Pad pad_of(int code) {
  for (const PadRow& row : kPads)
    if (row.code == code) return row.pad;
  return Pad::Unknown;
}

// The line-drawing characters as curses draws them where the locale is not
// UTF-8, and ASCII stand-ins for the marks.
const cchar_t* line_glyph(char32_t ch) {
  switch (ch) {
    case U'\u2500': return WACS_HLINE;
    case U'\u2502': return WACS_VLINE;
    case U'\u250C': return WACS_ULCORNER;
    case U'\u2510': return WACS_URCORNER;
    case U'\u2514': return WACS_LLCORNER;
    case U'\u2518': return WACS_LRCORNER;
    default: return nullptr;
  }
}

wchar_t ascii_stand_in(char32_t ch) {
  if (ch == U'\u221A') return L'X';
  if (ch == U'\u2022') return L'*';
  return L'?';
}

attr_t monochrome(std::uint8_t attr) {
  attr_t result = A_NORMAL;
  // Any background other than 0 becomes reverse video; the input attribute has background 0 and is
  // underlined instead.
  if ((attr & 0x70) != 0) result |= A_REVERSE;
  if (attr == kInputAttr) result |= A_UNDERLINE;
  return result;
}

// A hung-up or closed input shows in poll.
bool input_closed() {
  // A zero timeout asks for the state without waiting.
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 0) < 0) return errno != EINTR;
  return (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

struct Terminal::Handle {
  SCREEN* screen = nullptr;
};

Start Terminal::open(const char* term, std::unique_ptr<Terminal>& out) {
  // Wide characters need the user's character set before curses starts;
  // the rest of the locale (numbers, messages) stays as the program had it.
  std::setlocale(LC_CTYPE, "");
  // Curses follows the terminal's size as the system reports it, also when
  // the user resizes the terminal, so that it never draws rows wider than
  // the terminal is; LINES and COLUMNS size only the screen's grid (the
  // caller reads them before this, since curses writes the real size into
  // them).
  use_tioctl(TRUE);
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) return Start::unknown_terminal;
  del_curterm(cur_term);
  // Keys come from standard input; without a terminal there, no key could
  // ever be read.
  if (!isatty(STDIN_FILENO)) return Start::no_terminal;
  SCREEN* screen = newterm(term, stdout, stdin);
  if (screen == nullptr) return Start::no_memory;
  set_term(screen);
  std::unique_ptr<Terminal> terminal(new Terminal);
  terminal->handle_ = new Handle{screen};
  terminal->utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  terminal->colour_ = has_colors();
  set_escdelay(kEscapeDelayMilliseconds);
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  curs_set(0);
  if (terminal->colour_) {
    start_color();
    use_default_colors();
  }
  out = std::move(terminal);
  return Start::ok;
}

Terminal::~Terminal() {
  // Must come before delscreen, since it still draws on the screen that delscreen frees.
  shut_down();
  delscreen(handle_->screen);
  delete handle_;
}

int Terminal::lines() const { return LINES; }

int Terminal::columns() const { return COLS; }

short Terminal::pair_of(int foreground, int background) {
  // One number for each combination: foreground 7 on background 1 is 57.
  int wanted = foreground * 8 + background;
  auto found = pairs_.find(wanted);
  if (found != pairs_.end()) return found->second;
  short pair = 0;
  // Pair 0 is not ours to define, so numbers start at 1. With 64 pairs the 63rd combination gets
  // pair 63, and later ones fall back to 0.
  if (static_cast<int>(pairs_.size()) + 1 < COLOR_PAIRS) {
    pair = static_cast<short>(pairs_.size() + 1);
    if (init_pair(pair, kCursesColour[foreground], kCursesColour[background]) == ERR) pair = 0;
  }
  // Failures are stored too, so a combination without a pair is not tried again for each cell.
  pairs_[wanted] = pair;
  return pair;
}

void Terminal::put(int row, int column, char32_t ch, std::uint8_t attr, std::uint8_t normal) {
  // The grid may be larger than the terminal, for instance after a resize; cells outside it are
  // dropped.
  if (down_ || row >= LINES || column >= COLS) return;
  attr_t attributes = A_NORMAL;
  short pair = 0;
  if (!colour_) {
    attributes = monochrome(attr);
  } else {
    int foreground = attr & 0x07;
    int background = (attr >> 4) & 0x07;
    // The normal attribute is the terminal's own colours and its reverse
    // their reverse; only other colours need a pair.
    if (foreground == (normal & 0x07) && background == ((normal >> 4) & 0x07)) {
    } else if (foreground == ((normal >> 4) & 0x07) && background == (normal & 0x07)) {
      // With a normal attribute of 0x07, 0x70 comes here and uses no pair.
      attributes |= A_REVERSE;
    } else {
      pair = pair_of(foreground, background);
    }
  }
  if (attr & kIntensity) attributes |= A_BOLD;
  if (attr & kBlink) attributes |= A_BLINK;

  cchar_t cell;
  const cchar_t* glyph = utf8_ ? nullptr : line_glyph(ch);
  if (glyph != nullptr) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t glyph_attributes = A_NORMAL;
    short glyph_pair = 0;
    getcchar(glyph, text, &glyph_attributes, &glyph_pair, nullptr);
    // The glyph's own attributes must be kept, as they can select the alternate character set;
    // without them a line could show as letters.
    setcchar(&cell, text, glyph_attributes | attributes, pair, nullptr);
  } else {
    wchar_t text[2] = {static_cast<wchar_t>(ch), L'\0'};
    // Control characters would move the position or be expanded, so they become blanks.
    if (ch < 0x20 || ch == 0x7F) text[0] = L' ';
    if (!utf8_ && ch > 0x7E) text[0] = ascii_stand_in(ch);
    setcchar(&cell, text, attributes, pair, nullptr);
  }
  mvwadd_wch(stdscr, row, column, &cell);
}

void Terminal::place_cursor(bool visible, int row, int column) {
  if (down_) return;
  if (visible && row < LINES && column < COLS) {
    curs_set(1);
    wmove(stdscr, row, column);
  } else {
    curs_set(0);
  }
}

void Terminal::refresh(bool everything) {
  if (down_) return;
  // Makes the next refresh redraw the whole screen instead of only the differences.
  if (everything) clearok(curscr, TRUE);
  wrefresh(stdscr);
}

Event Terminal::next(int timeout_ms) {
  Event event;
  wtimeout(stdscr, timeout_ms);
  wint_t ch = 0;
  // Cleared so that an EINTR seen below belongs to this read.
  errno = 0;
  int kind = wget_wch(stdscr, &ch);
  wtimeout(stdscr, -1);
  // With a time limit every failure counts as a timeout; causes are told apart only when waiting
  // without limit.
  if (kind == ERR) {
    // After an interrupted read curses fails once more without a reason.
    event.kind = timeout_ms >= 0    ? Event::timed_out
                 : errno == EINTR   ? Event::interrupted
                 : input_closed()   ? Event::closed
                                    : Event::failed;
  } else if (kind == KEY_CODE_YES) {
    event.kind = Event::keypad;
    event.pad = pad_of(static_cast<int>(ch));
    // The raw code is kept beside the pad so that push_back can return even a key that maps to
    // Unknown.
    event.code = static_cast<int>(ch);
  } else {
    event.kind = Event::character;
    event.ch = static_cast<char32_t>(ch);
  }
  return event;
}

void Terminal::push_back(const Event& event) {
  if (event.kind == Event::character) unget_wch(static_cast<wchar_t>(event.ch));
  if (event.kind == Event::keypad) ungetch(event.code);
}

void Terminal::suspend(int last_line) {
  if (down_) return;
  // Leaves the cursor on the given line, or the bottom one if that is higher up, for whatever
  // prints next.
  wmove(stdscr, std::min(last_line, LINES - 1), 0);
  wrefresh(stdscr);
  endwin();
}

void Terminal::resume() {
  // The first refresh after endwin puts the terminal back into curses mode.
  if (!down_) wrefresh(stdscr);
}

void Terminal::shut_down() {
  if (down_) return;
  // The destructor calls this again, and the flag makes that second call do nothing.
  down_ = true;
  curs_set(1);
  wclear(stdscr);
  wrefresh(stdscr);
  endwin();
}

}  // namespace curses_terminal
