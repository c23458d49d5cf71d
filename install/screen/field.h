#pragma once
// Fields, the unit of every box and form, kept in a ring in screen order of
// creation, and the operations on them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace screen {

class Window;
class Ring;

enum class FieldKind : int {
  input = 1,
  check_box = 2,
  radio = 3,
  button = 4,
  emphasis = 5,
  label = 6,
  radio_group = 9,  // a radio button that starts a group
};

inline constexpr int kNoField = -1;
inline constexpr int kNoHotKey = -1;
// Field columns below 0: -1 centred, -2 right-aligned, -2 - N right-aligned
// N columns from the edge.
inline constexpr int kCentred = -1;
constexpr int right_aligned(int from_edge) { return -2 - from_edge; }

// The marks as they stand in a field's text.
inline constexpr char32_t kCheckMark = U'\u221A';
inline constexpr char32_t kRadioMark = U'\u2022';

// What an action of a field sees: the window, the ring, the field the
// cursor is in and the key that ran it.
struct DriverContext {
  Window& window;
  Ring& ring;
  int current;
  int key;
};
// Runs for a key or a button; gives the next field (current to stay,
// kNoField to end the form driver).
using FieldAction = std::function<int(DriverContext&)>;
// Runs when the cursor leaves a field; gets the next field and may choose
// another.
using AfterAction = std::function<int(DriverContext&, int next)>;

struct KeyBinding {
  int key;
  FieldAction action;
};

struct Field {
  FieldKind kind = FieldKind::label;
  int row = 0;
  int column = 0;
  int width = 0;
  int hotkey = kNoHotKey;  // index into text
  std::u32string text;
  // Bound items: the text buffer of an input, the variable of a check box or
  // of a group's first radio button, the action of a button.
  std::string* buffer = nullptr;
  std::int16_t* variable = nullptr;
  FieldAction action;
  std::vector<KeyBinding> keys;
  AfterAction after;

  // Editing state while the cursor is in an input field.
  int cursor = 0;
  bool fresh = false;  // no key handled since the cursor came in
  bool gap = false;    // Insert opened a gap at the cursor
  bool active = false; // the cursor is in the field (set on entering)
};

bool is_radio(FieldKind kind);
// Kinds 5 and 6 cannot take the cursor.
bool takes_cursor(FieldKind kind);

// Makes a field, or gives nothing when its text is too short for its kind
// (an input or label needs 1 character, the other kinds 2). The text is
// UTF-8; a byte 251 or 7 that is not part of a UTF-8 sequence is the check
// mark or the radio mark. A check box or radio button whose second
// character is "*" starts marked.
std::unique_ptr<Field> make_field(FieldKind kind, int row, int column, int hotkey,
                                  const std::string& text);
// Sets the shown text; an input keeps its width (padded or cut).
void set_text(Field& field, const std::string& text);
std::string field_text(const Field& field);
void toggle_check(Field& field);
bool is_checked(const Field& field);

class Ring {
 public:
  // Links a field at the end of the ring and gives its number (from 0).
  int link(std::unique_ptr<Field> field);
  int size() const { return static_cast<int>(fields_.size()); }
  bool empty() const { return fields_.empty(); }
  Field& at(int number) { return *fields_.at(static_cast<std::size_t>(number)); }
  const Field& at(int number) const { return *fields_.at(static_cast<std::size_t>(number)); }
  void clear() { fields_.clear(); }

  // Fields that can take the cursor, wrapping around; kNoField when none.
  int next(int number) const;
  int previous(int number) const;
  int first() const;
  // The next one after number without wrapping, or kNoField.
  int following(int number) const;
  // The field that starts the radio group of number, and number's position
  // in it (from 0).
  int group_start(int number) const;
  int group_position(int number) const;

 private:
  std::vector<std::unique_ptr<Field>> fields_;
};

// The window column where a field's text starts.
int field_column(const Field& field, int window_width);
// The text as drawn now: bound items applied (a check box marked when its
// variable is not 0, a radio group marked at its variable's position, an
// input showing its buffer unless the cursor is in it).
std::u32string shown_text(const Ring& ring, int number, int current);
// Draws every field into the window; the current field in reverse.
void draw_ring(Window& window, const Ring& ring, int current);

}  // namespace screen
