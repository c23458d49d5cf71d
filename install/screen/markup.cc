/*
 * Builds a ring of fields from marked-up text in a single pass. The main loop keeps the row and
 * column and steps over blanks and line feeds; anything else is read as one segment, either a
 * field between its marks or a run of plain text. Each segment is turned into a field, bound to
 * the next item if its kind takes one, and linked into the ring in text order. A field that cannot
 * be made ends the pass with ok false and only the earlier fields in the ring.
 */
#include "install/screen/markup.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace screen {

namespace {

// These three tables run in parallel: "[" is at index 1, so its closer is "]" and its kind is
// check_box. A new kind needs an entry at the same place in each.
constexpr std::string_view kOpeners = "{[(<!'";
constexpr std::string_view kClosers = "}])>!'";
constexpr FieldKind kKinds[] = {FieldKind::input,  FieldKind::check_box, FieldKind::radio,
                                FieldKind::button, FieldKind::emphasis,  FieldKind::label};

enum class Place { flow, left, centre, right };

struct Segment {
  FieldKind kind = FieldKind::label;
  bool plain = true;
  Place place = Place::flow;
  int offset = 0;  // the column after "~l+", the distance after "~r-"
  std::string text;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool done() const { return i_ >= text_.size(); }
  // Past the end this gives '\0', so callers can look ahead without checking the length.
  char peek(std::size_t ahead = 0) const {
    return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0';
  }
  void skip(std::size_t count = 1) { i_ += count; }
  bool field_opener() const {
    return peek() == '~' && peek(1) != '\0' && kOpeners.find(peek(1)) != std::string_view::npos;
  }
  // Stops once the value has reached 10000, so it cannot overflow; digits left over stay in the
  // text. "123456" gives 12345 and leaves "6".
  int number() {
    int value = 0;
    while (std::isdigit(static_cast<unsigned char>(peek())) && value < 10000) {
      value = value * 10 + (peek() - '0');
      skip();
    }
    return value;
  }

 private:
  std::string_view text_;
  std::size_t i_ = 0;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A number after its sign ("+" after "~l", "-" after "~r"), or 0.
int read_offset(Reader& in, char sign) {
  // A sign without a digit is not consumed and becomes text: "~l+x" gives offset 0 and the text
  // "+x".
  if (in.peek() != sign || !std::isdigit(static_cast<unsigned char>(in.peek(1)))) return 0;
  in.skip();
  return in.number();
}

// Placement counts only at the start of a segment, after the opener if there is one. Later in the
// text "~c" is just an escaped "c".
void read_placement(Reader& in, Segment& segment) {
  if (in.peek() != '~') return;
  char letter = in.peek(1);
  if (letter != 'l' && letter != 'c' && letter != 'r') return;
  in.skip(2);
  segment.place = letter == 'l' ? Place::left : letter == 'c' ? Place::centre : Place::right;
  if (letter == 'l') segment.offset = read_offset(in, '+');
  if (letter == 'r') segment.offset = read_offset(in, '-');
}

Segment read_segment(Reader& in) {
  Segment segment;
  char closer = '\0';
  if (in.field_opener()) {
    std::size_t which = kOpeners.find(in.peek(1));
    segment.kind = kKinds[which];
    segment.plain = false;
    closer = kClosers[which];
    in.skip(2);
  }
  read_placement(in, segment);
  while (!in.done()) {
    char c = in.peek();
    // The line feed or opener is left unread, for the main loop to handle.
    if (segment.plain && (c == '\n' || in.field_opener())) break;
    // Must come before the escape below, which would otherwise take the closer as a literal
    // character. A field without its closer runs to the end of the markup.
    if (!segment.plain && c == '~' && in.peek(1) == closer) {
      in.skip(2);
      break;
    }
    // A tilde makes the next character literal, so "~~" gives "~"; a tilde at the very end is kept
    // as it is.
    if (c == '~' && in.peek(1) != '\0') {
      segment.text += in.peek(1);
      in.skip(2);
      continue;
    }
    // A line feed inside a field becomes a blank and starts no new row.
    segment.text += c == '\n' || is_space(c) ? ' ' : c;
    in.skip();
  }
  return segment;
}

// The text a field gets when the markup gives it none.
std::string empty_text(FieldKind kind, char& next_letter) {
  switch (kind) {
    case FieldKind::check_box:
      return "[ ]";
    case FieldKind::radio:
      return "( )";
    // Successive empty buttons get "  A  ", "  B  " and so on, staying at Z once it is reached.
    case FieldKind::button: {
      std::string text = "  x  ";
      text[2] = next_letter;
      if (next_letter < 'Z') ++next_letter;
      return text;
    }
    default:
      return "";
  }
}

int first_letter_or_digit(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(text[i]))) return static_cast<int>(i);
  return kNoHotKey;
}

}  // namespace

Layout lay_out(const std::string& markup, int margin, const std::vector<FormItem>& items) {
  Layout layout;
  Reader in(markup);
  int row = 1;
  int column = 0;
  std::size_t next_item = 0;
  char next_letter = 'A';
  bool after_radio = false;
  auto take_item = [&]() -> FormItem {
    return next_item < items.size() ? items[next_item++] : FormItem::none();
  };
  while (!in.done()) {
    char c = in.peek();
    if (c == '\n') {
      ++row;
      column = 0;
      in.skip();
      continue;
    }
    if (is_space(c)) {
      ++column;
      in.skip();
      continue;
    }
    Segment segment = read_segment(in);
    bool empty = segment.text.empty();
    if (empty) segment.text = empty_text(segment.kind, next_letter);
    FieldKind kind = segment.kind;
    bool radio = kind == FieldKind::radio;
    // The first radio of a run becomes the group and takes the item. Blanks and line feeds do not
    // end a run, but any other segment does, plain text included.
    if (radio && !after_radio) kind = FieldKind::radio_group;
    after_radio = radio;

    int field_column = margin + column;
    if (segment.place == Place::left) field_column = margin + segment.offset;
    if (segment.place == Place::centre) field_column = kCentred;
    if (segment.place == Place::right) field_column = right_aligned(margin + segment.offset);
    int hotkey = kNoHotKey;
    // Index 2 is where empty_text puts the letter.
    if (kind == FieldKind::button) hotkey = empty ? 2 : first_letter_or_digit(segment.text);

    std::unique_ptr<Field> field = make_field(kind, row, field_column, hotkey, segment.text);
    if (!field) {
      layout.ok = false;
      return layout;
    }
    // Read now, because the field is moved into the ring before the width is used.
    int width = field->width;
    if (kind == FieldKind::input) field->buffer = take_item().text;
    if (kind == FieldKind::check_box || kind == FieldKind::radio_group) field->variable = take_item().number;
    layout.ring.link(std::move(field));

    switch (segment.place) {
      case Place::flow:
        column += width;
        layout.width = std::max(layout.width, column);
        break;
      case Place::left:
        column = segment.offset + width;
        layout.width = std::max(layout.width, column);
        break;
      // Centred and right-aligned segments set the column back to 0, so text flowing after them on
      // the same row starts at the margin again.
      case Place::centre:
        layout.width = std::max(layout.width, width);
        column = 0;
        break;
      case Place::right:
        layout.width = std::max(layout.width, width + segment.offset);
        column = 0;
        break;
    }
  }
  // A line feed at the end counts as one more row: "A\n" has height 2, and empty markup has height
  // 1.
  layout.height = row;
  return layout;
}

}  // namespace screen
