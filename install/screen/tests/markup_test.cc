/*
 * Checks how lay_out turns marked-up text into a ring of fields, and how a form's items are then
 * tied to those fields. The layouts are table cases: describe flattens a ring into one string, so
 * a wrong kind, place, text or hot-key shows in a single comparison, with width and height
 * compared beside it. Bindings are checked on the fields' own pointers, which describe leaves out.
 */
#include "install/screen/markup.h"

#include <gtest/gtest.h>

#include <string>

#include "install/screen/text_cells.h"

namespace {

using screen::FieldKind;
using screen::FormItem;
using screen::lay_out;

// "kind row,column 'text'" per field, kinds as their numbers, a hot-key as
// "^index".
std::string describe(const screen::Ring& ring) {
  std::string out;
  for (int n = 0; n < ring.size(); ++n) {
    const screen::Field& f = ring.at(n);
    out += std::to_string(static_cast<int>(f.kind)) + " " + std::to_string(f.row) + "," +
           std::to_string(f.column) + " '" + screen::to_utf8(f.text) + "'";
    // Index 0 is a real hot-key, as in 'Go' with ^0, so a missing one is told by kNoHotKey and not
    // by zero.
    if (f.hotkey != screen::kNoHotKey) out += " ^" + std::to_string(f.hotkey);
    out += "\n";
  }
  return out;
}

// Width and height are expected without the margin: in "left with a column", 'cd' at text column 7
// gives a width of 7 + 2 = 9, while the field itself is listed at window column 7 + 2 = 9.
struct LayoutCase {
  const char* name;
  const char* markup;
  const char* fields;
  int width;
  int height;
};

// Margin 2 throughout: a left-placed segment at text column c lands in
// window column c + 2.
const LayoutCase kLayouts[] = {
    {"plain lines", "Hello\nWorld!", "6 1,2 'Hello'\n6 2,2 'World!'\n", 6, 2},
    {"blanks advance, inner blanks stay", "  two  words", "6 1,4 'two  words'\n", 12, 1},
    {"every opener",
     "~{ab~}~[[*] x~]~((*) y~)~<Go~>~!Em~!~'~[q~'",
     "1 1,2 'ab'\n2 1,4 '[√] x'\n9 1,9 '(•) y'\n4 1,14 'Go' ^0\n5 1,16 'Em'\n6 1,18 '[q'\n", 18, 1},
    {"empty texts and button letters", "~[~]~(~)~<~>~<Named~>~<~>",
     "2 1,2 '[ ]'\n9 1,5 '( )'\n4 1,8 '  A  ' ^2\n4 1,13 'Named' ^0\n4 1,18 '  B  ' ^2\n", 21, 1},
    {"tilde escapes", "a~~b ~x~", "6 1,2 'a~b x~'\n", 6, 1},
    {"white space in a segment", "~'a\tb\rc~'", "6 1,2 'a b c'\n", 5, 1},
    {"segment runs over a line feed", "~!a\nb~!", "5 1,2 'a b'\n", 3, 1},
    {"centred, column starts again", "~!~cTitle~! x", "5 1,-1 'Title'\n6 1,3 'x'\n", 5, 1},
    {"left with a column", "ab~'~l+7cd~'", "6 1,2 'ab'\n6 1,9 'cd'\n", 9, 1},
    {"right with a distance", "~'~r-3end~'", "6 1,-7 'end'\n", 6, 1},
    {"right at the edge", "~r.", "6 1,-4 '.'\n", 1, 1},
    {"hot-key is the first letter or digit", "~< (Q)uit~>~<..9~>", "4 1,2 ' (Q)uit' ^2\n4 1,9 '..9' ^2\n", 10, 1},
    {"radio groups break at other segments", "~((a)~)~((b)~) x ~((c)~)\n~((d)~)",
     "9 1,2 '(a)'\n3 1,5 '(b)'\n6 1,9 'x '\n9 1,11 '(c)'\n3 2,2 '(d)'\n", 12, 2},
    {"line feeds at both ends count as rows", "\nmiddle\n", "6 2,2 'middle'\n", 6, 3},
};

TEST(MarkupTest, LaysOutSegmentsAsFields) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    screen::Layout layout = lay_out(c.markup, 2);
    ASSERT_TRUE(layout.ok);
    EXPECT_EQ(describe(layout.ring), c.fields);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
  }
}

// One character is too few for a check box, a radio button or a button, and none is too few for
// the other kinds. An empty ~[~] is another matter: the layouts above show it filled in as '[ ]'.
TEST(MarkupTest, FieldsTooShortForTheirKindFailTheLayout) {
  const char* kTooShort[] = {"ok ~[x~]", "~(y~)", "~<z~>", "~'~'", "~!~!", "~{~}"};
  for (const char* markup : kTooShort) {
    SCOPED_TRACE(markup);
    EXPECT_FALSE(lay_out(markup, 1).ok);
  }
  // The shortest that can be made.
  EXPECT_TRUE(lay_out("~[xy~]~{ ~}~'a~'", 1).ok);
}

TEST(MarkupTest, ItemsBindInputsCheckBoxesAndRadioGroupsInOrder) {
  std::string name = "me";
  std::int16_t docs = 1, model = 2, unused = 5;
  std::string ignored;
  // Eight fields meet six items, because the three radio buttons form one group and take one item.
  // An item of the wrong type is used up all the same: unused stops at field 6, an input, and is
  // not carried on to the check box at 7.
  screen::Layout layout = lay_out(
      "~{    ~} ~[[ ] docs~]\n~(( ) s~)~(( ) m~)~(( ) l~) ~[[ ] a~] ~{  ~} ~[[ ] b~]", 1,
      {FormItem::bind(name), FormItem::bind(docs), FormItem::bind(model), FormItem::none(),
       FormItem::bind(unused), FormItem::bind(ignored)});
  ASSERT_TRUE(layout.ok);
  const screen::Ring& ring = layout.ring;
  EXPECT_EQ(ring.at(0).buffer, &name);
  EXPECT_EQ(ring.at(1).variable, &docs);
  EXPECT_EQ(ring.at(2).variable, &model);  // the group's first button
  EXPECT_EQ(ring.at(3).variable, nullptr);
  EXPECT_EQ(ring.at(4).variable, nullptr);
  EXPECT_EQ(ring.at(5).variable, nullptr);  // "*" bound nothing
  // A number given to an input, a text to a check box: nothing is bound.
  EXPECT_EQ(ring.at(6).buffer, nullptr);
  EXPECT_EQ(ring.at(7).variable, nullptr);
  // More fields than items: the rest stay unbound.
  layout = lay_out("~[[ ] a~]~[[ ] b~]", 1, {FormItem::bind(docs)});
  EXPECT_EQ(layout.ring.at(1).variable, nullptr);
}

}  // namespace
