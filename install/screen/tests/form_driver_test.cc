/*
 * Tests the form's key handling in two layers. The first tests give keys straight to one input
 * field through enter_input, edit_input and leave_input; the later ones run drive_form, mostly
 * over a small form built by DriverFixture. Its drive sets the starting field, returns the field
 * the loop ended in and keeps the ending key in last_key. The form's fields are bound to the
 * fixture's variables, so a test can type more keys or change a variable and drive the same form
 * again.
 */
#include "install/screen/form_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_screen.h"
#include "install/screen/text_cells.h"

namespace {

using namespace screen;
using screen_test::FakeScreen;

struct EditCase {
  const char* name;
  const char* text;  // the field's text when the cursor comes in
  std::vector<int> keys;
  const char* after;  // the text after the keys
  int cursor;
};

// Typing inserts while the last cell is blank and overwrites once the field is full: x after Right
// gives "pxreset   " in ten cells but "axc" in three. A "?" in the result is an open gap. With
// "ab" and the keys 1, 2, 3, the 1 blanks the field, 2 fills the second cell, and 3 replaces it
// because the cursor cannot go on: "13".
const EditCase kEdits[] = {
    {"typing replaces a preset answer", "preset    ", {'x', 'y'}, "xy        ", 2},
    {"a moved cursor keeps the answer", "preset    ", {kKeyRight, 'x'}, "pxreset   ", 2},
    {"a full field overwrites", "abc", {kKeyRight, 'x'}, "axc", 2},
    {"the cursor stops at the last character", "ab", {'1', '2', '3'}, "13", 1},
    {"End goes after the last non-blank", "ab    ", {kKeyEnd, '!'}, "ab!   ", 3},
    {"End in a full field stays on the last", "abcd", {kKeyEnd, 'x'}, "abcx", 3},
    {"End in a blank field goes to the first", "    ", {kKeyEnd}, "    ", 0},
    {"Home", "abc ", {kKeyEnd, kKeyHome, kKeyDelete}, "bc  ", 0},
    {"Delete closes up with a blank", "abcd", {kKeyRight, kKeyDelete}, "acd ", 1},
    {"Backspace removes the one before", "abcd", {kKeyRight, kKeyRight, kKeyBackspace}, "acd ", 1},
    {"Backspace on the first does nothing", "ab", {kKeyBackspace}, "ab", 0},
    {"Insert opens a gap the next key fills", "abc ", {kKeyRight, kKeyInsert}, "a?bc", 1},
    {"the gap filled", "abc ", {kKeyRight, kKeyInsert, 'x'}, "axbc", 2},
    {"another key closes the gap first", "abc ", {kKeyRight, kKeyInsert, kKeyRight}, "abc ", 2},
    {"Insert as the first key blanks the field", "abc ", {kKeyInsert}, "?   ", 0},
    {"Left and Right stay inside", "ab", {kKeyLeft, kKeyRight, kKeyRight, kKeyRight, 'z'}, "az", 1},
    {"a wide character is one cell", "    ", {key_of_char(U'é'), key_of_char(U'€')}, "é€  ", 2},
};

TEST(InputFieldTest, EditsByKeys) {
  for (const EditCase& c : kEdits) {
    SCOPED_TRACE(c.name);
    auto field = make_field(FieldKind::input, 1, 1, kNoHotKey, c.text);
    enter_input(*field);
    for (int key : c.keys) EXPECT_TRUE(edit_input(*field, key));
    EXPECT_EQ(to_utf8(field->text), c.after);
    EXPECT_EQ(field->cursor, c.cursor);
  }
}

TEST(InputFieldTest, LeavesOtherKeysAndCopiesWithoutTrailingBlanks) {
  std::string buffer = "old";
  auto field = make_field(FieldKind::input, 1, 1, kNoHotKey, "      ");
  // The buffer wins over the text the field was made with: "old" is padded to the field's six
  // cells.
  field->buffer = &buffer;
  enter_input(*field);
  EXPECT_EQ(to_utf8(field->text), "old   ");
  for (int key : {kKeyTab, kKeyEnter, kKeyEscape, kKeyUp, kKeyF1, kKeyShiftTab}) EXPECT_FALSE(edit_input(*field, key));
  // Keys the field did not take leave the first-key blanking armed.
  EXPECT_TRUE(edit_input(*field, 'n'));
  EXPECT_TRUE(edit_input(*field, ' '));
  leave_input(*field);
  EXPECT_EQ(buffer, "n");
}

// A form of two rows for the driver: an input, a check box and a radio
// group on the first; two buttons on the second.
struct DriverFixture {
  // The items bind to the members below, which are set before this body runs. The window is
  // declared after fake and so is destroyed first, while its screen still exists.
  explicit DriverFixture(std::vector<int> keys) : fake(25, 80, std::move(keys)) {
    layout = lay_out("~{     ~} ~[[ ] c~] ~((*) a~)~(( ) b~)\n~<Ok~>   ~<Quit~>", 1,
                     {FormItem::bind(text), FormItem::bind(check), FormItem::bind(radio)});
    // Two more each way for the border. The content is 22 wide and 2 high, so the window of 24 by
    // 4 starts in column 28 and row 10, and the fields in column 29 and row 11, where the drawings
    // below have them.
    window = Window::centred(fake.screen, layout.height + 2, layout.width + 2);
  }
  int drive(int start) {
    current = start;
    last_key = drive_form(*window, layout.ring, current);
    return current;
  }
  FakeScreen fake;
  std::string text = "abc";
  std::int16_t check = 0;
  std::int16_t radio = 0;
  Layout layout;
  std::unique_ptr<Window> window;
  int current = 0;
  int last_key = 0;
};
// Field numbers in that form.
constexpr int kInput = 0, kCheck = 1, kRadioA = 2, kRadioB = 3, kOk = 4, kQuit = 5;

struct MoveCase {
  const char* name;
  int start;
  std::vector<int> keys;  // then Escape, which no field takes
  int end;
};

// Up and Down compare columns: the first row's fields start in columns 29, 35, 41 and 46, Ok and
// Quit in 29 and 34, so Up from the check box takes Quit, one column off. From the input,
// Shift-Tab twice goes round to Quit and then to Ok.
const MoveCase kMoves[] = {
    {"Tab moves on in screen order", kInput, {kKeyTab, kKeyTab}, kRadioA},
    {"Right as Tab, wrapping", kQuit, {kKeyRight}, kInput},
    {"Shift-Tab and Left move back, wrapping", kInput, {kKeyShiftTab, kKeyShiftTab}, kOk},
    {"Left in a check box", kCheck, {kKeyLeft}, kInput},
    {"Down to the nearest in column", kRadioB, {kKeyDown}, kQuit},
    {"Down wraps to the first row", kOk, {kKeyDown}, kInput},
    {"Up wraps to the last row", kInput, {kKeyUp}, kOk},
    {"Up to the nearest in column", kCheck, {kKeyUp}, kQuit},
    {"unknown keys are ignored by the input", kInput, {kKeyF2, kKeyPageDown}, kInput},
};

TEST(FormDriverTest, MovesBetweenFieldsThatTakeTheCursor) {
  for (const MoveCase& c : kMoves) {
    SCOPED_TRACE(c.name);
    std::vector<int> keys = c.keys;
    keys.push_back(kKeyEscape);
    DriverFixture form(keys);
    EXPECT_EQ(form.drive(c.start), c.end);
    // F2 ends the loop by itself, as nothing takes it, so that case stops before its PageDown and
    // the added Escape.
    EXPECT_EQ(form.last_key, c.end == kInput && c.keys.front() == kKeyF2 ? kKeyF2 : kKeyEscape);
  }
}

TEST(FormDriverTest, SpaceAndEnterMarkCheckBoxesAndRadioButtons) {
  // Space sets check to 1, two Tabs reach the second radio button, and Enter there sets radio to
  // 1, its place in the group counted from 0.
  DriverFixture form({kKeySpace, kKeyTab, kKeyTab, kKeyEnter, kKeyEscape});
  EXPECT_EQ(form.drive(kCheck), kRadioB);
  EXPECT_EQ(form.check, 1);
  EXPECT_EQ(form.radio, 1);
  EXPECT_EQ(form.fake.rows(11, 11), "                             abc   [√] c ( ) a(•) b\n");
  form.fake.type({kKeyShiftTab, kKeyShiftTab, kKeyEnter, kKeyEscape});
  form.drive(kRadioB);
  EXPECT_EQ(form.check, 0);
  // The radio mark follows the variable, not the text.
  form.radio = 0;
  form.fake.type({kKeyEscape});
  form.drive(kCheck);
  EXPECT_EQ(form.fake.rows(11, 11), "                             abc   [ ] c (•) a( ) b\n");
}

TEST(FormDriverTest, HandsBackButtonsHotKeysAndTheLastInputsEnter) {
  struct Case {
    const char* name;
    int start;
    std::vector<int> keys;
    int end;
    int key;
  };
  // A hot-key ends the loop on the button it names and not on the starting field. Enter in an
  // input moves on, so that case needs Escape to end.
  const Case cases[] = {
      {"Enter on a button", kOk, {kKeyEnter}, kOk, kKeyEnter},
      {"Space on a button", kQuit, {kKeySpace}, kQuit, kKeySpace},
      {"a hot-key in either case", kCheck, {'q'}, kQuit, 'q'},
      {"Enter in an input goes on", kInput, {kKeyEnter, kKeyEscape}, kCheck, kKeyEscape},
      {"a key no table knows", kRadioA, {'z'}, kRadioA, 'z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriverFixture form(c.keys);
    EXPECT_EQ(form.drive(c.start), c.end);
    EXPECT_EQ(form.last_key, c.key);
  }
}

TEST(FormDriverTest, InputCopiesIntoItsBufferWhenLeftOrWhenTheLoopEnds) {
  // The x blanks "abc", y follows, and Tab out of the field copies "xy" without the blank.
  DriverFixture form({'x', 'y', ' ', kKeyTab, kKeyEscape});
  form.drive(kInput);
  EXPECT_EQ(form.text, "xy");
  // The field shows its buffer once the cursor is gone.
  form.text = "new";
  form.fake.type({kKeyEscape});
  form.drive(kCheck);
  EXPECT_EQ(form.fake.rows(11, 11), "                             new   [ ] c (•) a( ) b\n");

  // Ending on the last input of a form copies too.
  FakeScreen fake(25, 80, {'h', 'i', kKeyEnter});
  std::string answer;
  // The input is the form's last field, so Enter ends the loop in it, and the text must be copied
  // without a move to another field.
  Layout layout = lay_out("~{    ~}", 1, {FormItem::bind(answer)});
  Window window(fake.screen, 0, 0, 3, 8);
  int current = 0;
  EXPECT_EQ(drive_form(window, layout.ring, current), kKeyEnter);
  EXPECT_EQ(answer, "hi");
}

TEST(FormDriverTest, FieldKeyTablesAndAfterActionsChooseTheNextField) {
  // The "+" stays on the check box, so after is not called. The first Tab would go to the first
  // radio button, but after sends it to Quit; the second Tab wraps round to the input, where
  // Escape ends the loop.
  DriverFixture form({'+', kKeyTab, kKeyTab, kKeyEscape});
  std::vector<std::pair<int, int>> leaving;
  Field& check = form.layout.ring.at(kCheck);
  // A table of its own on the check box: "+" marks it and stays.
  check.keys.push_back({'+', [](DriverContext& context) {
                          set_text(context.ring.at(context.current), "[√] c");
                          return context.current;
                        }});
  // Leaving the check box always goes to the Quit button.
  check.after = [&](DriverContext& context, int next) {
    leaving.emplace_back(context.current, next);
    return kQuit;
  };
  EXPECT_EQ(form.drive(kCheck), kInput);
  EXPECT_TRUE(is_checked(check));
  ASSERT_EQ(leaving.size(), 1u);
  EXPECT_EQ(leaving[0], std::make_pair(kCheck, kRadioA));
  // A hot-key leaves the field too, for the button it names.
  form.fake.type({'o'});
  // The after action is told of the hot-key's target, but its kQuit is not followed: the loop
  // still ends on Ok.
  EXPECT_EQ(form.drive(kCheck), kOk);
  ASSERT_EQ(leaving.size(), 2u);
  EXPECT_EQ(leaving[1], std::make_pair(kCheck, kOk));

  // A button's action gives the next field; kNoField from it ends the loop.
  DriverFixture buttons({kKeyEnter, kKeyEnter});
  buttons.layout.ring.at(kOk).action = [](DriverContext&) { return kRadioB; };
  // This entry goes before the usual Enter, which would mark the radio button and stay in the
  // loop.
  buttons.layout.ring.at(kRadioB).keys.push_back({kKeyEnter, [](DriverContext&) { return kNoField; }});
  EXPECT_EQ(buttons.drive(kOk), kRadioB);
  EXPECT_EQ(buttons.last_key, kKeyEnter);
}

TEST(FormDriverTest, DrawsTheCurrentFieldReversedAndHotKeysReversed) {
  DriverFixture form({kKeyEscape});
  form.drive(kCheck);
  std::string attributes = form.fake.screen.dump_attributes();
  // A dumped row is 80 cells and a line feed, hence 81.
  auto row = [&](int r) { return attributes.substr(static_cast<std::size_t>(r) * 81, 80); };
  // The cursor's field in reverse, the input in its own colours, buttons
  // intense with their hot-key letters reversed.
  EXPECT_EQ(row(11).substr(29, 22), "fffff.rrrrr...........");
  EXPECT_EQ(row(12).substr(29, 9), "r!...r!!!");
}

}  // namespace
