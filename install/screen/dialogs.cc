/*
 * Runs boxes that share one course: the style gives a margin, lay_out arranges the text, a Box is
 * made from the layout, fields are linked into its ring and the box is drawn. alert and yesno take
 * any keys they need straight from the screen, while question and form pass the ring to drive_form
 * and judge the key it gives back. A std::bad_alloc on the way is caught in the dialogue itself
 * and becomes an ordinary return value.
 */
#include "install/screen/dialogs.h"

#include <algorithm>
#include <cwctype>
#include <new>
#include <optional>

#include "install/screen/box.h"
#include "install/screen/text_cells.h"

namespace screen {

namespace {

// Reports a box that could not be made.
int failed(Screen& screen, const char* place) {
  if (screen.on_fatal) screen.on_fatal("Out of memory", place);
  return kBoxFailed;
}

// make_field also gives null for a text too short for its kind; throwing bad_alloc lets the
// caller's one catch cover both cases.
int add_field(Ring& ring, FieldKind kind, int row, int column, int hotkey, const std::string& text) {
  std::unique_ptr<Field> field = make_field(kind, row, column, hotkey, text);
  if (!field) throw std::bad_alloc();
  return ring.link(std::move(field));
}

// What a key means in a yes/no box.
enum class Answer { ignore, other_button, under_cursor, yes, no };

struct AnswerRow {
  int key;
  Answer answer;
};

constexpr AnswerRow kYesNoKeys[] = {
    {kKeyTab, Answer::other_button},  {kKeyShiftTab, Answer::other_button},
    {kKeyLeft, Answer::other_button}, {kKeyRight, Answer::other_button},
    {kKeyAltY, Answer::under_cursor}, {kKeyAltN, Answer::under_cursor},
    {'y', Answer::yes},               {'Y', Answer::yes},
    {'n', Answer::no},                {'N', Answer::no},
};

Answer answer_of(int key) {
  // The table is searched first, so a key listed there keeps its meaning even if is_white_key
  // accepts it too.
  for (const AnswerRow& row : kYesNoKeys)
    if (row.key == key) return row.answer;
  return is_white_key(key) ? Answer::under_cursor : Answer::ignore;
}

// The first character of a button's text other than blanks and brackets.
char32_t button_letter(const Field& field) {
  // "  YES  " gives Y and "[ Ok ]" gives O; a text of nothing but these characters gives 0.
  static constexpr std::u32string_view kSkipped = U" {}[]()<>";
  for (char32_t c : field.text)
    if (kSkipped.find(c) == std::u32string_view::npos) return c;
  return 0;
}

// In a ring of input, button, button, index 2 gives 1, so form returns 2. When a form ends on a
// field that is not a button, the same sum names the next button after it.
int buttons_before(const Ring& ring, int number) {
  int count = 0;
  for (int n = 0; n < number && n < ring.size(); ++n)
    if (ring.at(n).kind == FieldKind::button) ++count;
  return count;
}

// The field numbered from 1 among those that take the cursor.
int preselected_field(const Ring& ring, int preselect) {
  // A preselect below 1 counts as 1. With label, input, button, a preselect of 2 gives index 2;
  // one that is too high falls back to the first field.
  int count = 0;
  for (int n = 0; n < ring.size(); ++n)
    if (takes_cursor(ring.at(n).kind) && ++count == std::max(preselect, 1)) return n;
  return ring.first();
}

// The field a form ends on for a key the driver handed back, or nothing
// when the form goes on.
std::optional<int> chosen_field(const Ring& ring, int current, int key) {
  if (is_white_key(key)) return current;
  if (!is_choice_key(key)) return std::nullopt;
  wint_t wanted = std::towlower(static_cast<wint_t>(key));
  for (int n = 0; n < ring.size(); ++n)
    if (ring.at(n).kind == FieldKind::button &&
        std::towlower(static_cast<wint_t>(button_letter(ring.at(n)))) == wanted)
      return n;
  return std::nullopt;
}

}  // namespace

int margin_for_style(int style) {
  // -1 is tested first because the formula below would give it 0. Style 0 gives 1, style 2 gives
  // 3, and -3 gives 2.
  if (style == -1) return 3;
  return style >= 0 ? style + 1 : -style - 1;
}

void close_alert(Screen& screen) {
  if (!screen.kept_alert) return;
  screen.kept_alert.reset();
  screen.show();
}

int alert(Screen& screen, int style, const std::string& text, int time) {
  // With a negative time the earlier box goes before the new one is built, so kept_alert is empty
  // when box.keep() is stored in it.
  if (text.empty() || time < 0) close_alert(screen);
  if (text.empty()) return 0;
  try {
    int margin = margin_for_style(style);
    Layout layout = lay_out(text, margin);
    if (!layout.ok) return failed(screen, "alert");
    Box box(screen, layout, layout.width, margin, time == 0 ? 1 : 0, time == 0 ? 20 : 0);
    int current = kNoField;
    if (time == 0) current = add_field(box.ring(), FieldKind::button, box.text_rows() + 1, kCentred, kNoHotKey, "  CONTINUE  ");
    box.draw(current);
    if (time == 0)
      screen.read_key();
    else if (time > 0)
      screen.pause(time);
    else
      screen.kept_alert = box.keep();
    return 0;
  } catch (const std::bad_alloc&) {
    return failed(screen, "alert");
  }
}

int yesno(Screen& screen, int style, const std::string& text, int preselect) {
  try {
    int margin = margin_for_style(style);
    Layout layout = lay_out(text, margin);
    if (!layout.ok) return failed(screen, "yesno");
    Box box(screen, layout, layout.width, margin, 1, 25);
    int row = box.text_rows() + 1;
    int yes = add_field(box.ring(), FieldKind::button, row, 2, 2, "  YES  ");
    // right_aligned(2) is -4; in a window 25 columns wide this label of 7 starts at column 25 - 7
    // - 2 = 16.
    int no = add_field(box.ring(), FieldKind::button, row, right_aligned(2), 2, "  NO   ");
    int current = preselect != 0 ? yes : no;
    for (;;) {
      box.draw(current);
      switch (answer_of(screen.read_key())) {
        case Answer::ignore:
          break;
        case Answer::other_button:
          current = current == yes ? no : yes;
          break;
        case Answer::under_cursor:
          return current == yes ? kYes : kNo;
        case Answer::yes:
          // A letter may name the button the cursor is not on, so the box is drawn once more with
          // the answer marked.
          box.draw(yes);
          return kYes;
        case Answer::no:
          box.draw(no);
          return kNo;
      }
    }
  } catch (const std::bad_alloc&) {
    return failed(screen, "yesno");
  }
}

std::string question(Screen& screen, int style, const std::string& text, const std::string& answer,
                     int width) {
  try {
    int margin = margin_for_style(style);
    Layout layout = lay_out(text, margin);
    if (!layout.ok) {
      failed(screen, "question");
      return answer;
    }
    int field_width = width > 0 ? width : layout.width;
    Box box(screen, layout, std::max(layout.width, field_width), margin, 1, 0);
    int input = add_field(box.ring(), FieldKind::input, box.text_rows() + 1, kCentred, kNoHotKey,
                          std::string(static_cast<std::size_t>(field_width), ' '));
    std::string result = answer;
    Field& field = box.ring().at(input);
    field.buffer = &result;
    box.draw(input);
    int current = input;
    // The input is the last field, so Enter on it is handed back. Other keys handed back, such as
    // Escape, are dropped; the field is still active, so the next call goes on with the same text
    // and cursor.
    while (drive_form(box.window(), box.ring(), current) != kKeyEnter) {
    }
    // Enter alone keeps the answer whole, also one longer than the field.
    if (field.fresh) return to_utf8(trim_right(to_cells(answer)));
    return result;
  } catch (const std::bad_alloc&) {
    failed(screen, "question");
    return answer;
  }
}

int form(Screen& screen, int style, const std::string& markup, int preselect, std::vector<FormItem> items) {
  try {
    int margin = margin_for_style(style);
    Layout layout = lay_out(markup, margin, items);
    if (!layout.ok) return kBoxFailed;
    Box box(screen, layout, layout.width, margin, 0, 0);
    int current = preselected_field(box.ring(), preselect);
    box.draw(current);
    for (;;) {
      int key = drive_form(box.window(), box.ring(), current);
      if (key == kKeyEscape) return kFormEscaped;
      if (std::optional<int> chosen = chosen_field(box.ring(), current, key))
        return buttons_before(box.ring(), *chosen) + 1;
    }
  } catch (const std::bad_alloc&) {
    return kBoxFailed;
  }
}

}  // namespace screen
