/*
 * Drives a form one key at a time: drive_form draws the ring, reads a key and lets next_for_key
 * choose the next field. An input gets the key first through edit_input; what it refuses, and what
 * other fields have no binding for, goes to the shared table and then to the buttons' hot-keys.
 * Staying on the same number continues the loop, and kNoField ends it and hands the key back.
 * Input text is edited in the field and copied to its buffer when the cursor leaves or the driver
 * ends.
 */
#include "install/screen/form_driver.h"

#include <cstdlib>
#include <cwctype>
#include <limits>

#include "install/screen/keys.h"
#include "install/screen/screen.h"
#include "install/screen/text_cells.h"
#include "install/screen/window.h"

namespace screen {

// ---- input fields ----------------------------------------------------------

namespace {

enum class Edit { none, left, right, home, end, erase, back_erase, insert };

struct EditRow {
  int key;
  Edit edit;
};

constexpr EditRow kEditKeys[] = {
    {kKeyLeft, Edit::left},     {kKeyRight, Edit::right},       {kKeyHome, Edit::home},
    {kKeyEnd, Edit::end},       {kKeyDelete, Edit::erase},      {kKeyBackspace, Edit::back_erase},
    {0x7F, Edit::back_erase},   {kKeyInsert, Edit::insert},
};

Edit edit_of(int key) {
  for (const EditRow& row : kEditKeys)
    if (row.key == key) return row.edit;
  return Edit::none;
}

int last(const Field& field) { return field.width - 1; }

// Removes the character at position, closing up with a blank at the end.
void remove_at(Field& field, int position) {
  // The text keeps its length: removing position 1 of "abc " gives "ac  ".
  field.text.erase(static_cast<std::size_t>(position), 1);
  field.text.push_back(U' ');
}

// Opens a place at position, dropping the last character.
void open_at(Field& field, int position, char32_t c) {
  field.text.insert(static_cast<std::size_t>(position), 1, c);
  field.text.pop_back();
}

}  // namespace

void enter_input(Field& field) {
  if (field.buffer != nullptr) field.text = to_cells(*field.buffer);
  // A longer buffer is cut to the field's width here, and store_input can write back no more than
  // that, which is why question looks at fresh before using its result.
  field.text.resize(static_cast<std::size_t>(field.width), U' ');
  field.cursor = 0;
  field.fresh = true;
  field.gap = false;
  field.active = true;
}

void store_input(Field& field) {
  // An open gap holds a placeholder character, which must go before the text is copied to the
  // buffer.
  if (field.gap) {
    remove_at(field, field.cursor);
    field.gap = false;
  }
  if (field.buffer != nullptr) *field.buffer = to_utf8(trim_right(field.text));
}

void leave_input(Field& field) {
  store_input(field);
  field.active = false;
}

bool edit_input(Field& field, int key) {
  char32_t c = printable_char(key);
  Edit edit = edit_of(key);
  // The code below indexes the text by cursor and looks at its last character, so it must be
  // exactly width long.
  if (field.text.size() != static_cast<std::size_t>(field.width))
    field.text.resize(static_cast<std::size_t>(field.width), U' ');
  if (field.gap && c == 0) {
    // Any other key closes the gap again and then does what it always does.
    remove_at(field, field.cursor);
    field.gap = false;
  }
  // Refusing the key before fresh is cleared lets Enter on an untouched field leave fresh set, as
  // question needs. Tab, Up and Down also pass through here to the shared table.
  if (c == 0 && edit == Edit::none) return false;
  // The first character typed replaces the old text, while a cursor or delete key keeps it for
  // editing. With "abc" in a field of 5, x gives "x", but Right and then x gives "axbc".
  if (field.fresh && (c != 0 || edit == Edit::insert)) {
    field.text.assign(static_cast<std::size_t>(field.width), U' ');
    field.cursor = 0;
  }
  field.fresh = false;
  if (field.gap) {
    field.gap = false;
    // A gap still open here means a printable key, which takes the placeholder's cell instead of
    // pushing the text along.
    field.text[static_cast<std::size_t>(field.cursor)] = c;
    if (field.cursor < last(field)) ++field.cursor;
    return true;
  }
  if (c != 0) {
    // Typing inserts while the last cell is blank and overwrites once it is not. In a field of 4,
    // "abc " with the cursor at 1 becomes "axbc" after x, and y then gives "axyc".
    if (field.text.back() == U' ')
      open_at(field, field.cursor, c);
    else
      field.text[static_cast<std::size_t>(field.cursor)] = c;
    if (field.cursor < last(field)) ++field.cursor;
    return true;
  }
  switch (edit) {
    case Edit::left:
      if (field.cursor > 0) --field.cursor;
      break;
    case Edit::right:
      if (field.cursor < last(field)) ++field.cursor;
      break;
    case Edit::home:
      field.cursor = 0;
      break;
    case Edit::end: {
      // With "ab" in a field of 5 the cursor goes to 2, just past the text; in a full field it
      // stops on the last cell, 4.
      int used = static_cast<int>(trim_right(field.text).size());
      field.cursor = used < last(field) ? used : last(field);
      break;
    }
    case Edit::erase:
      remove_at(field, field.cursor);
      break;
    case Edit::back_erase:
      if (field.cursor > 0) remove_at(field, --field.cursor);
      break;
    case Edit::insert:
      open_at(field, field.cursor, U'?');
      field.gap = true;
      break;
    case Edit::none:
      break;
  }
  return true;
}

// ---- the driver ------------------------------------------------------------

namespace {

enum class Move { none, next, previous, up, down, activate };

struct MoveRow {
  int key;
  Move move;
};

// The table every field shares.
constexpr MoveRow kDefaultKeys[] = {
    {kKeyTab, Move::next},    {kKeyRight, Move::next}, {kKeyShiftTab, Move::previous},
    {kKeyLeft, Move::previous}, {kKeyUp, Move::up},    {kKeyDown, Move::down},
    {kKeySpace, Move::activate}, {kKeyEnter, Move::activate},
};

Move move_of(int key) {
  for (const MoveRow& row : kDefaultKeys)
    if (row.key == key) return row.move;
  return Move::none;
}

// The field on the nearest row above (or below) that has fields taking the
// cursor, wrapping around, and on it the one nearest in column.
int vertical(const Window& window, const Ring& ring, int current, int direction) {
  const Field& here = ring.at(current);
  int here_column = field_column(here, window.width());
  int best_row = 0;
  int best_distance = std::numeric_limits<int>::max();
  bool found = false;
  for (int n = 0; n < ring.size(); ++n) {
    const Field& f = ring.at(n);
    if (!takes_cursor(f.kind) || f.row == here.row) continue;
    // Distance in the direction of travel, wrapping past the ends.
    int distance = direction < 0 ? here.row - f.row : f.row - here.row;
    // Rows behind the cursor get a large offset, so they rank after those ahead, the farthest one
    // first. Going down from row 9 with rows 2 and 5 behind, the distances are -7 and -4 plus the
    // offset, and row 2 wins.
    if (distance < 0) distance += std::numeric_limits<int>::max() / 2;
    if (distance < best_distance) {
      best_distance = distance;
      best_row = f.row;
      found = true;
    }
  }
  if (!found) return current;
  int best = current;
  int best_gap = std::numeric_limits<int>::max();
  for (int n = 0; n < ring.size(); ++n) {
    const Field& f = ring.at(n);
    if (!takes_cursor(f.kind) || f.row != best_row) continue;
    int gap = std::abs(field_column(f, window.width()) - here_column);
    // The strict comparison gives a tie to the field linked earlier.
    if (gap < best_gap) {
      best_gap = gap;
      best = n;
    }
  }
  return best;
}

// Marks a check box or a radio button, or runs a button; gives the next
// field.
int activate(DriverContext& context) {
  Ring& ring = context.ring;
  Field& field = ring.at(context.current);
  switch (field.kind) {
    case FieldKind::check_box: {
      // Toggling starts from the state as shown, because a bound variable may have changed since
      // the text was last set. With a variable of 1 and the text "[ ]", the box ends unmarked and
      // the variable becomes 0.
      std::u32string shown = shown_text(ring, context.current, context.current);
      bool marked = shown.size() >= 2 && shown[1] == kCheckMark;
      field.text = shown;
      toggle_check(field);
      if (field.variable != nullptr) *field.variable = marked ? 0 : 1;
      return context.current;
    }
    case FieldKind::radio:
    case FieldKind::radio_group: {
      int start = ring.group_start(context.current);
      // The group runs on through plain radio fields; another radio_group starts a new group and
      // ends the loop, so its marks are left alone.
      for (int n = start; n < ring.size() && (n == start || ring.at(n).kind == FieldKind::radio); ++n)
        if (ring.at(n).text.size() >= 2) ring.at(n).text[1] = n == context.current ? kRadioMark : U' ';
      Field& first = ring.at(start);
      if (first.variable != nullptr)
        *first.variable = static_cast<std::int16_t>(ring.group_position(context.current));
      return context.current;
    }
    case FieldKind::button:
      // A button without an action ends the driver, and the caller finds the button's number in
      // current.
      return field.action ? field.action(context) : kNoField;
    case FieldKind::input:
      // There is no wrapping here: on the last field that takes the cursor this gives kNoField, so
      // Enter is handed back to the caller.
      return ring.following(context.current);
    default:
      return context.current;
  }
}

int hotkey_button(const Ring& ring, int key) {
  char32_t c = printable_char(key);
  if (c == 0) return kNoField;
  for (int n = 0; n < ring.size(); ++n) {
    const Field& f = ring.at(n);
    if (f.kind != FieldKind::button || f.hotkey == kNoHotKey) continue;
    char32_t hot = f.text[static_cast<std::size_t>(f.hotkey)];
    if (std::towlower(static_cast<wint_t>(hot)) == std::towlower(static_cast<wint_t>(c))) return n;
  }
  return kNoField;
}

void show_cursor(Window& window, const Ring& ring, int current) {
  const Field& field = ring.at(current);
  int column = field_column(field, window.width());
  if (field.kind == FieldKind::input)
    window.place_cursor(field.row, column + field.cursor);
  else
    window.hide_cursor();
}

// One key: the field itself, its table, the shared table, the hot-keys.
// Gives the next field; kNoField hands the key back.
int next_for_key(DriverContext& context) {
  Ring& ring = context.ring;
  Field& field = ring.at(context.current);
  if (field.kind == FieldKind::input) {
    if (edit_input(field, context.key)) return context.current;
  } else {
    // A field's own bindings come before the shared table, so they can give Tab or an arrow key
    // another meaning.
    for (const KeyBinding& binding : field.keys)
      if (binding.key == context.key && binding.action) return binding.action(context);
  }
  switch (move_of(context.key)) {
    case Move::next:
      return ring.next(context.current);
    case Move::previous:
      return ring.previous(context.current);
    case Move::up:
      return vertical(context.window, ring, context.current, -1);
    case Move::down:
      return vertical(context.window, ring, context.current, +1);
    case Move::activate:
      return activate(context);
    case Move::none:
      break;
  }
  // Hot-keys do not work from an input, since edit_input has already taken any printable key as
  // text.
  int button = hotkey_button(ring, context.key);
  if (button != kNoField) {
    // The cursor leaves for the button: the field's after-action runs for
    // what it does, but the hot-key decides where the cursor goes.
    if (button != context.current && field.after) field.after(context, button);
    // activate works on context.current, and drive_form reads it back afterwards to learn that the
    // cursor moved.
    context.current = button;
    return activate(context);
  }
  return kNoField;
}

}  // namespace

int drive_form(Window& window, Ring& ring, int& current) {
  // An unusable starting number is replaced by the first field that takes the cursor; the caller
  // sees the change through the reference.
  if (current < 0 || current >= ring.size() || !takes_cursor(ring.at(current).kind)) current = ring.first();
  Screen& screen = window.screen();
  if (current == kNoField) {
    // Nothing takes the cursor, so every key is handed back.
    draw_ring(window, ring, current);
    window.hide_cursor();
    window.show();
    return screen.read_key();
  }
  // A driver started again on the field it ended on goes on editing it.
  if (ring.at(current).kind == FieldKind::input && !ring.at(current).active) enter_input(ring.at(current));
  for (;;) {
    draw_ring(window, ring, current);
    show_cursor(window, ring, current);
    window.show();
    DriverContext context{window, ring, current, screen.read_key()};
    int before = current;
    int next = next_for_key(context);
    // A hot-key may have moved the cursor to its button.
    current = context.current;
    if (before != current && ring.at(before).kind == FieldKind::input) leave_input(ring.at(before));
    Field& field = ring.at(current);
    // This runs for kNoField as well, so an after-action can keep the form going by giving the
    // current field's number.
    if (next != current && field.after) next = field.after(context, next);
    if (next == current) continue;
    if (next == kNoField) {
      // store_input is used rather than leave_input, so the field stays active and a later call
      // resumes without resetting text or cursor.
      if (field.kind == FieldKind::input) store_input(field);
      draw_ring(window, ring, current);
      window.hide_cursor();
      window.show();
      return context.key;
    }
    if (field.kind == FieldKind::input) leave_input(field);
    current = next;
    if (ring.at(current).kind == FieldKind::input) enter_input(ring.at(current));
  }
}

}  // namespace screen
