/*
 * Builds fields, finds the way between them in the ring and works out what they show. A field's
 * index in the ring is its number, and the moves and group lookups all work on such numbers.
 * draw_ring combines field_column and shown_text for each field, and bound variables are read
 * afresh there, so a value changed elsewhere appears at the next draw.
 */
#include "install/screen/field.h"

#include <algorithm>

#include "install/screen/screen.h"
#include "install/screen/text_cells.h"
#include "install/screen/window.h"

namespace screen {

bool is_radio(FieldKind kind) { return kind == FieldKind::radio || kind == FieldKind::radio_group; }

bool takes_cursor(FieldKind kind) { return kind != FieldKind::emphasis && kind != FieldKind::label; }

namespace {

// The mark of a check box or radio button is the second character, so text[1] has to exist.
std::size_t shortest_text(FieldKind kind) {
  return kind == FieldKind::input || kind == FieldKind::label || kind == FieldKind::emphasis ? 1 : 2;
}

bool has_mark(FieldKind kind) { return kind == FieldKind::check_box || is_radio(kind); }

char32_t mark_of(FieldKind kind) { return kind == FieldKind::check_box ? kCheckMark : kRadioMark; }

}  // namespace

std::unique_ptr<Field> make_field(FieldKind kind, int row, int column, int hotkey,
                                  const std::string& text) {
  std::u32string cells = to_cells(text);
  if (cells.size() < shortest_text(kind)) return nullptr;
  auto field = std::make_unique<Field>();
  field->kind = kind;
  field->row = row;
  field->column = column;
  // An index outside the text is dropped here, and again in set_text, because hotkey_button later
  // uses it to index the text unchecked.
  field->hotkey = hotkey >= 0 && static_cast<std::size_t>(hotkey) < cells.size() ? hotkey : kNoHotKey;
  if (has_mark(kind) && cells[1] == U'*') cells[1] = mark_of(kind);
  field->text = std::move(cells);
  field->width = static_cast<int>(field->text.size());
  return field;
}

void set_text(Field& field, const std::string& text) {
  std::u32string cells = to_cells(text);
  if (field.kind == FieldKind::input)
    cells.resize(static_cast<std::size_t>(field.width), U' ');
  else
    field.width = static_cast<int>(cells.size());
  field.text = std::move(cells);
  if (field.hotkey >= field.width) field.hotkey = kNoHotKey;
}

std::string field_text(const Field& field) { return to_utf8(field.text); }

void toggle_check(Field& field) {
  if (field.text.size() < 2) return;
  field.text[1] = field.text[1] == kCheckMark ? U' ' : kCheckMark;
}

bool is_checked(const Field& field) { return field.text.size() >= 2 && field.text[1] == kCheckMark; }

int Ring::link(std::unique_ptr<Field> field) {
  fields_.push_back(std::move(field));
  return size() - 1;
}

int Ring::next(int number) const {
  // The last step comes back to number itself, so a lone field finds itself. Adding size() makes a
  // negative start work: in a ring of 3, previous(0) tries (-1 + 3) % 3 = 2 first.
  for (int step = 1; step <= size(); ++step) {
    int candidate = ((number + step) % size() + size()) % size();
    if (takes_cursor(at(candidate).kind)) return candidate;
  }
  return kNoField;
}

int Ring::previous(int number) const {
  for (int step = 1; step <= size(); ++step) {
    int candidate = ((number - step) % size() + size()) % size();
    if (takes_cursor(at(candidate).kind)) return candidate;
  }
  return kNoField;
}

// Starting from the last field wraps at once, so field 0 is the first one tried.
int Ring::first() const { return empty() ? kNoField : next(size() - 1); }

int Ring::following(int number) const {
  for (int candidate = number + 1; candidate < size(); ++candidate)
    if (takes_cursor(at(candidate).kind)) return candidate;
  return kNoField;
}

int Ring::group_start(int number) const {
  // The walk stops at a radio_group field or where the field before is no radio button. With a
  // radio_group at 2 and radios at 3 and 4, number 4 starts at 2 and has position 2.
  int start = number;
  while (start > 0 && at(start).kind == FieldKind::radio && is_radio(at(start - 1).kind)) --start;
  return start;
}

int Ring::group_position(int number) const { return number - group_start(number); }

int field_column(const Field& field, int window_width) {
  if (field.column >= 0) return field.column;
  if (field.column == kCentred) return (window_width - field.width) / 2;
  // Column -4, width 7 and a window of 30 give 30 - 7 - 2 = 21.
  return window_width - field.width - (-2 - field.column);
}

std::u32string shown_text(const Ring& ring, int number, int current) {
  const Field& field = ring.at(number);
  std::u32string text = field.text;
  if (field.kind == FieldKind::input) {
    // The field with the cursor shows its own text, since edits reach the buffer only when
    // store_input runs.
    if (field.buffer != nullptr && number != current) {
      text = to_cells(*field.buffer);
      text.resize(static_cast<std::size_t>(field.width), U' ');
    }
  } else if (field.kind == FieldKind::check_box) {
    if (field.variable != nullptr && text.size() >= 2) text[1] = *field.variable != 0 ? kCheckMark : U' ';
  } else if (is_radio(field.kind)) {
    // Only the group's first button is asked for its variable; a value that matches no position
    // leaves the whole group unmarked.
    const Field& first = ring.at(ring.group_start(number));
    if (first.variable != nullptr && text.size() >= 2)
      text[1] = *first.variable == ring.group_position(number) ? kRadioMark : U' ';
  }
  return text;
}

namespace {

Attr attribute_of(const Screen& screen, FieldKind kind) {
  switch (kind) {
    case FieldKind::button:
    case FieldKind::emphasis:
      return screen.intense();
    case FieldKind::input:
      return kInputAttr;
    default:
      return screen.normal();
  }
}

}  // namespace

void draw_ring(Window& window, const Ring& ring, int current) {
  Screen& screen = window.screen();
  for (int number = 0; number < ring.size(); ++number) {
    const Field& field = ring.at(number);
    int column = field_column(field, window.width());
    Attr attr = number == current && takes_cursor(field.kind) ? screen.reverse()
                                                                : attribute_of(screen, field.kind);
    window.put(field.row, column, shown_text(ring, number, current), attr);
    // The hot-key is painted after put, which has just written the whole text in one attribute.
    if (field.hotkey != kNoHotKey) window.paint(field.row, column + field.hotkey, 1, screen.reverse());
  }
}

}  // namespace screen
