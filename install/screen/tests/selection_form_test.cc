/*
 * Drives selection_form with scripted keys and checks what it draws, which calls it makes on its
 * model and what it leaves behind. TestModel stands on the far side: it supplies the item lines
 * and the space line, holds the marks and logs each change as text, so the order of calls can be
 * compared. FakeScreen supplies the keys and records the screen at each key wait, where wait 0 is
 * the form before the first key. A script has to end the form itself, in most tests with c, and an
 * empty key queue afterwards shows that the form did not end early.
 */
#include "install/screen/selection_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake_screen.h"

namespace {

using namespace screen;
using screen_test::FakeScreen;

// Items of 100, 200, 300 ... bytes named file00, file01 ...; the even ones
// are selected by default. Every call the form makes is logged.
class TestModel : public SelectionModel {
 public:
  // The defaults are kept apart from the marks, so that choosing the defaults can bring them back
  // after toggles.
  explicit TestModel(int count) {
    for (int i = 0; i < count; ++i) defaults_.push_back(i % 2 == 0);
    marks_ = defaults_;
  }
  int count() const override { return static_cast<int>(marks_.size()); }
  // The mark is the single byte 0xFB, which the screen layer decodes to the check mark seen in the
  // expected rows. The leading blank is part of the line: the text starts at column 2 and the mark
  // stands in column 3.
  std::string line(int item) const override {
    char text[64];
    std::snprintf(text, sizeof text, " %c  %6d  file%02d", marks_.at(item) ? '\xfb' : ' ', size(item), item);
    return text;
  }
  void toggle(int item) override {
    calls += "toggle " + std::to_string(item) + ";";
    // Called before the mark changes, so the spy sees the form as it stood when the key was typed.
    // Models without a spy or a screen skip it.
    if (spy && screen != nullptr) spy(*screen);
    marks_.at(item) = !marks_.at(item);
  }
  void choose(Choice choice) override {
    calls += choice == Choice::all ? "all;" : choice == Choice::defaults ? "defaults;" : "none;";
    // Choice::none matches neither half of the condition, so it clears every mark.
    for (std::size_t i = 0; i < marks_.size(); ++i)
      marks_[i] = choice == Choice::all || (choice == Choice::defaults && defaults_[i]);
  }
  // Counted afresh from the marks at each call. With three items and the default marks it is 100 +
  // 300 = 400 required and 1000 - 400 = 600 remaining; the remainder may go below zero.
  std::string space_line() const override {
    int required = 0;
    for (int i = 0; i < count(); ++i) required += marks_[i] ? size(i) : 0;
    char text[100];
    std::snprintf(text, sizeof text, "Space  required: %d  available: %d  remaining: %d", required, kAvailable,
                  kAvailable - required);
    return text;
  }
  std::string calls;
  // Run at each toggle with the screen, to look at it while the form is up.
  std::function<void(Screen&)> spy;
  // Not owned. It is set after the model is built, because in the test that uses it the FakeScreen
  // comes later than the model.
  Screen* screen = nullptr;

 private:
  static constexpr int kAvailable = 1000;
  static int size(int item) { return (item + 1) * 100; }
  std::vector<bool> defaults_;
  std::vector<bool> marks_;
};

// The last value picks the form's shape: false gives a window as high as its items need, true one
// that fills the screen and pages through the items.
const SelectionLayout kOptions{"Select Options", "        Size   Option", false};
const SelectionLayout kFiles{"Select Files", "      Size  File          Brief", true};

// The keys typed, then c to end the form.
std::vector<int> ending_with_c(std::vector<int> keys) {
  keys.push_back('c');
  return keys;
}

// Compares the form before and after one Space. The window has 8 rows besides the items: five from
// the top frame to the heading, a blank row, the space line and the bottom frame. Three items make
// 11, so it takes rows 7 to 17.
TEST(SelectionFormTest, OptionFormLaysOutItsWindowInTheScreensMiddle) {
  TestModel model(3);
  std::string attributes;
  model.spy = [&](Screen& screen) { attributes = screen.dump_attributes(); };
  FakeScreen fake(25, 80, {kKeySpace, 'c'});
  model.screen = &fake.screen;
  EXPECT_EQ(selection_form(fake.screen, -1, kOptions, model), 0);
  const char* frame =
      "┌──────────────────────────────────────────────────────────────────────────────┐\n"
      "│  Select Options   Choose :  All  Default  None  Continue                     │\n"
      "│                   Press  :  SPACE or ENTER for individual options.           │\n"
      "│                                                                              │\n"
      "│         Size   Option                                                        │\n";
  // (25 - 10 - 11) / 2 + 5: the window's top is row 7.
  EXPECT_EQ(fake.wait_rows(0, 0, 6), std::string(7, '\n'));
  // The range ends one row below the window, so the last line feed shows that row 18 is untouched.
  EXPECT_EQ(fake.wait_rows(0, 7, 18), std::string(frame) +
            "│  √     100  file00                                                           │\n"
            "│        200  file01                                                           │\n"
            "│  √     300  file02                                                           │\n"
            "│                                                                              │\n"
            "│            Space  required: 400  available: 1000  remaining: 600             │\n"
            "└──────────────────────────────────────────────────────────────────────────────┘\n"
            "\n");
  // After Space on the first line: its mark and the space line from the model.
  EXPECT_EQ(fake.wait_rows(1, 7, 17), std::string(frame) +
            "│        100  file00                                                           │\n"
            "│        200  file01                                                           │\n"
            "│  √     300  file02                                                           │\n"
            "│                                                                              │\n"
            "│            Space  required: 300  available: 1000  remaining: 700             │\n"
            "└──────────────────────────────────────────────────────────────────────────────┘\n");
  // The cursor's line reversed over its 76 columns, the buttons intense and
  // the C of Continue reversed.
  std::string row8 = attributes.substr(8 * 81, 80);
  // The items start five rows below the window's top, 7 + 5 = 12. A row of the attribute dump is
  // 80 cells and a line feed, hence the factor 81.
  std::string row12 = attributes.substr(12 * 81, 80);
  // The slice starts at column 29, one blank before All. The reversed cell follows 21 intense
  // ones, so it is column 29 + 21 = 50, the C of Continue.
  EXPECT_EQ(row8.substr(29, 30), "!!!!!!!!!!!!!!!!!!!!!r!!!!!!!!");
  // The bar covers columns 2 to 77 and leaves the frame and one blank on each side alone.
  EXPECT_EQ(row12, ".." + std::string(76, 'r') + "..");
  EXPECT_EQ(model.calls, "toggle 0;");
}

TEST(SelectionFormTest, FileFormFillsTheScreenAndShowsAPageOfItems) {
  // 14 lines: item lines on rows 5 to 10, the space line on row 12.
  FakeScreen fake(14, 80, {kKeyPageDown, 'c'});
  TestModel model(8);
  EXPECT_EQ(selection_form(fake.screen, -1, kFiles, model), 0);
  const char* head =
      "┌──────────────────────────────────────────────────────────────────────────────┐\n"
      "│  Select Files     Choose :  All  Default  None  Continue                     │\n"
      "│                   Press  :  SPACE or ENTER for individual options.           │\n"
      "│                                                                              │\n"
      "│       Size  File          Brief                                              │\n";
  // Both pages end with the same space line, because it counts all eight items and not just those
  // shown: 100 + 300 + 500 + 700 = 1600, which is 600 more than is available.
  const char* foot =
      "│                                                                              │\n"
      "│           Space  required: 1600  available: 1000  remaining: -600            │\n"
      "└──────────────────────────────────────────────────────────────────────────────┘\n";
  EXPECT_EQ(fake.wait_rows(0, 0, 13), std::string(head) +
            "│  √     100  file00                                                           │\n"
            "│        200  file01                                                           │\n"
            "│  √     300  file02                                                           │\n"
            "│        400  file03                                                           │\n"
            "│  √     500  file04                                                           │\n"
            "│        600  file05                                                           │\n" +
            foot);
  // Page Down: the page starts at the item after the last one shown, and
  // the rows past the last item are blank.
  const std::string blank = "│                                                                              │\n";
  // Six items fit, so the second page starts at item 6 and holds two. The four rows left must be
  // blanked, or items 2 to 5 of the first page would still show there.
  EXPECT_EQ(fake.wait_rows(1, 0, 13), std::string(head) +
            "│  √     700  file06                                                           │\n"
            "│        800  file07                                                           │\n" +
            blank + blank + blank + blank + foot);
}

// Each case types its keys and then c, and compares the toggles made with the first item on the
// page at the end. The toggles tell where the cursor was, since toggle names the item under it.
TEST(SelectionFormTest, KeysOnTheItemLines) {
  struct Case {
    const char* name;
    bool files;  // the file form of 8 items on 14 lines (6 a page), else 3 options
    std::vector<int> keys;
    const char* calls;
    const char* first_shown = "file00";  // the page's first line when the form ends
  };
  // Two cases traced: six Downs move the cursor to item 5 and then shift the page to start at
  // file01, with item 6 on its last row; Page Up after that stops at file00 and keeps the row, so
  // Space toggles item 5. Five Shift-Tabs from the first line pass Continue, None, Default and All
  // and come to the last line, item 2.
  const Case cases[] = {
      {"Space toggles the line under the cursor", false, {kKeySpace, kKeySpace}, "toggle 0;toggle 0;"},
      {"Enter toggles and moves down", false, {kKeyEnter, kKeyEnter, kKeySpace}, "toggle 0;toggle 1;toggle 2;"},
      {"a line feed is Enter", false, {kKeyLineFeed, kKeySpace}, "toggle 0;toggle 1;"},
      {"Up on the first line stays", false, {kKeyUp, kKeySpace}, "toggle 0;"},
      {"Down on the last line stays", false, {kKeyDown, kKeyDown, kKeyDown, kKeySpace}, "toggle 2;"},
      {"Enter on the last line stays", false, {kKeyDown, kKeyDown, kKeyEnter, kKeyEnter}, "toggle 2;toggle 2;"},
      {"the option form does not page", false, {kKeyPageDown, kKeyF2, kKeySpace}, "toggle 0;"},
      {"Tab goes to the next field, the last line to All", false,
       {kKeyTab, kKeySpace, kKeyTab, kKeyTab, kKeyShiftTab, kKeySpace}, "toggle 1;toggle 2;"},
      {"Shift-Tab from the first line goes round the buttons", false,
       {kKeyShiftTab, kKeyShiftTab, kKeyShiftTab, kKeyShiftTab, kKeyShiftTab, kKeySpace}, "toggle 2;"},
      {"Down from the buttons comes to the lines", false, {kKeyShiftTab, kKeyDown, kKeySpace}, "toggle 0;"},
      {"Down on the page's last line moves the page by one", true,
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeySpace}, "toggle 6;", "file01"},
      {"Enter on the page's last line too", true,
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter, kKeySpace}, "toggle 5;toggle 6;", "file01"},
      {"Down on the last item stays", true, std::vector<int>(12, kKeyDown), "", "file02"},
      {"Up on the page's first line moves it back by one", true,
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp,
        kKeySpace},
       "toggle 0;"},
      {"Page Down keeps the cursor's row", true, {kKeyDown, kKeyPageDown, kKeySpace}, "toggle 7;", "file06"},
      {"Page Down to a short page puts the cursor on its last item", true,
       {kKeyDown, kKeyDown, kKeyDown, kKeyPageDown, kKeySpace}, "toggle 7;", "file06"},
      {"Page Down on the last page stays", true, {kKeyPageDown, kKeyPageDown, kKeySpace}, "toggle 6;", "file06"},
      {"F2 and F1 page on and back", true, {kKeyDown, kKeyF2, kKeyF1, kKeySpace}, "toggle 1;"},
      {"Page Up never goes before the first item", true,
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyPageUp, kKeySpace}, "toggle 5;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScreen fake(c.files ? 14 : 25, 80, ending_with_c(c.keys));
    TestModel model(c.files ? 8 : 3);
    EXPECT_EQ(selection_form(fake.screen, -1, c.files ? kFiles : kOptions, model), 0);
    EXPECT_EQ(model.calls, c.calls);
    // The first item row: 5 in the form that fills the screen, and 12 in the window of three
    // options, whose top is row 7.
    int first_line = c.files ? 5 : 12;
    // The last wait is the one for the closing c, so it shows the form after all of the case's
    // keys have worked.
    EXPECT_NE(fake.wait_rows(fake.record->waits.size() - 1, first_line, first_line).find(c.first_shown),
              std::string::npos);
    // A key left over would mean that the form ended before the script did.
    EXPECT_TRUE(fake.record->keys.empty());
  }
}

// The first key toggles item 0, so the marks differ from the defaults before any button is
// pressed. Each answer can then be told from the others by the required space: 300 if nothing
// changed, 600 for everything, 400 for the defaults and 0 for none.
TEST(SelectionFormTest, ButtonsAskFirstAndYesRebuildsTheLines) {
  struct Case {
    // Shift-Tab goes backwards from the first line through Continue, None and Default to All, so
    // 2, 3 and 4 steps reach the three buttons that ask.
    int shift_tabs;  // from the first line to the button
    const char* question;
    int answer_key;
    const char* calls;
    const char* first_line;  // the first item line afterwards
    const char* space_line;
  };
  const char* kToggled = "│        100  file00                                                           │\n";
  const char* kMarked = "│  √     100  file00                                                           │\n";
  const char* kAfterToggle = "│            Space  required: 300  available: 1000  remaining: 700             │\n";
  const Case cases[] = {
      {4, "Do you really want to select everything?", kKeyEnter, "toggle 0;all;", kMarked,
       "│            Space  required: 600  available: 1000  remaining: 400             │\n"},
      {4, "Do you really want to select everything?", 'n', "toggle 0;", kToggled, kAfterToggle},
      {3, "Do you really want the default selection?", kKeyEnter, "toggle 0;defaults;", kMarked,
       "│            Space  required: 400  available: 1000  remaining: 600             │\n"},
      {3, "Do you really want the default selection?", 'N', "toggle 0;", kToggled, kAfterToggle},
      {2, "Do you really want to de-select everything?", kKeyEnter, "toggle 0;none;", kToggled,
       "│             Space  required: 0  available: 1000  remaining: 1000             │\n"},
      {2, "Do you really want to de-select everything?", kKeyTab, "toggle 0;", kToggled, kAfterToggle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.question) + " " + std::to_string(c.answer_key));
    // The script is Space, the Shift-Tabs, Enter on the button, the answer and the closing c.
    std::vector<int> keys{kKeySpace};
    keys.insert(keys.end(), static_cast<std::size_t>(c.shift_tabs), kKeyShiftTab);
    keys.push_back(kKeyEnter);
    keys.push_back(c.answer_key);
    // Tab only moves the cursor inside the question, so it needs an Enter after it to give the
    // answer.
    if (c.answer_key == kKeyTab) keys.push_back(kKeyEnter);  // NO under the cursor
    FakeScreen fake(25, 80, ending_with_c(keys));
    TestModel model(3);
    EXPECT_EQ(selection_form(fake.screen, -1, kOptions, model), 0);
    EXPECT_EQ(model.calls, c.calls);
    // The question, with YES under the cursor, over the form.
    std::size_t asked = static_cast<std::size_t>(c.shift_tabs) + 2;
    // Wait 0 takes the Space, the next ones the Shift-Tabs and one more the Enter on the button.
    // With four Shift-Tabs the question is therefore up at wait 4 + 2 = 6.
    EXPECT_NE(fake.record->waits.at(asked).find(c.question), std::string::npos);
    EXPECT_EQ(fake.wait_rows(fake.record->waits.size() - 1, 12, 12), c.first_line);
    // Three items from row 12 end on row 14; row 15 is blank and row 16 has the space line.
    EXPECT_EQ(fake.wait_rows(fake.record->waits.size() - 1, 16, 16), c.space_line);
  }
}

TEST(SelectionFormTest, EndsOnContinueCOrAltCAndPutsTheScreenBack) {
  const std::vector<int> cases[] = {
      {'c'}, {'C'}, {kKeyAltC}, {kKeyShiftTab, kKeyEnter}, {kKeyShiftTab, kKeySpace}, {kKeyShiftTab, kKeyLineFeed},
      // Keys no field takes leave the form going.
      {kKeyEscape, 'x', kKeyF1, kKeyDown, kKeyEnd, 'C'},
  };
  for (bool files : {false, true}) {
    for (const std::vector<int>& keys : cases) {
      SCOPED_TRACE(testing::PrintToString(keys) + (files ? " files" : " options"));
      FakeScreen fake(25, 80, keys);
      // Every row gets a letter of its own, a to y, so a row put back in the wrong place would
      // differ from the first dump.
      for (int row = 0; row < 25; ++row)
        fake.screen.standard().put(row, 0, std::string(80, 'a' + row), fake.screen.normal());
      // Taken before the alert, so the comparison at the end asks for both the alert's box and the
      // form to be gone.
      std::string before = fake.screen.dump();
      // A box an alert left on the screen goes before the form comes.
      EXPECT_EQ(alert(fake.screen, 0, "Reading the list", -1), 0);
      TestModel model(4);
      EXPECT_EQ(selection_form(fake.screen, -1, files ? kFiles : kOptions, model), 0);
      EXPECT_EQ(model.calls, "");
      EXPECT_TRUE(fake.record->keys.empty());
      EXPECT_EQ(fake.screen.dump(), before);
      // The dump is what the layer holds and the last frame is what it sent to the backend, so the
      // clean-up must have been shown too.
      EXPECT_EQ(fake.record->frames.back(), before);
      EXPECT_EQ(fake.record->waits.front().find("Reading the list"), std::string::npos);
    }
  }
}

TEST(SelectionFormTest, AnEmptyModelStillHasItsButtons) {
  for (const SelectionLayout& layout : {kOptions, kFiles}) {
    SCOPED_TRACE(layout.title);
    // The cursor starts on All; keys for item lines find none.
    FakeScreen fake(25, 80, {kKeyDown, kKeyUp, kKeyPageDown, kKeyEnter, kKeyEnter, 'c'});
    // With no item lines the movement keys change nothing. The first Enter presses All, the second
    // answers YES, and the model still gets its call although there is nothing to mark.
    TestModel model(0);
    EXPECT_EQ(selection_form(fake.screen, -1, layout, model), 0);
    EXPECT_EQ(model.calls, "all;");
    EXPECT_NE(fake.record->waits.back().find("Space  required: 0  available: 1000  remaining: 1000"),
              std::string::npos);
    EXPECT_EQ(fake.screen.dump(), std::string(25, '\n'));
  }
}

TEST(SelectionFormTest, ElevenOptionsFitOnTwentyFiveLines) {
  // Eleven Enters toggle items 0 to 10 and move down each time; the twelfth finds the cursor held
  // on the last line and toggles item 10 again.
  FakeScreen fake(25, 80, ending_with_c(std::vector<int>(12, kKeyEnter)));
  TestModel model(11);
  EXPECT_EQ(selection_form(fake.screen, -1, kOptions, model), 0);
  // (25 - 10 - 19) / 2 rounds toward zero: the window takes rows 3 to 21.
  EXPECT_EQ(fake.wait_rows(0, 2, 3), "\n┌──────────────────────────────────────────────────────────────────────────────┐\n");
  // The items start at row 3 + 5 = 8, so the eleventh is on row 18. The six default items, 100 to
  // 1100 in steps of 200, add up to 3600.
  EXPECT_EQ(fake.wait_rows(0, 18, 22),
            "│  √    1100  file10                                                           │\n"
            "│                                                                              │\n"
            "│           Space  required: 3600  available: 1000  remaining: -2600           │\n"
            "└──────────────────────────────────────────────────────────────────────────────┘\n"
            "\n");
  // Each entry is 10 characters long, so the last 20 are the last two toggles.
  EXPECT_EQ(model.calls.substr(model.calls.size() - 20), "toggle 10;toggle 10;");
}

}  // namespace
