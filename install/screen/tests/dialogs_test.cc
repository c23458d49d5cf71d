/*
 * Runs the alert, yes/no, question and form boxes on a fake screen with keys typed in advance, and
 * checks their answer, the rows they drew and what they left behind. The drawings are read with
 * back 1, the frame before the last, since the last frame is shown once the box is gone. An empty
 * key queue at the end proves that the box read as far as the last key, and a box that wants more
 * keys than were typed throws OutOfKeys.
 */
#include "install/screen/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_screen.h"

namespace {

using namespace screen;
using screen_test::FakeScreen;
using screen_test::OutOfKeys;

// dump drops trailing blanks, so an untouched screen of 25 lines is 25 line feeds. It fits no
// other screen height.
const std::string kBlankScreen = [] {
  std::string s;
  for (int i = 0; i < 25; ++i) s += "\n";
  return s;
}();

TEST(MarginTest, FollowsTheStyle) {
  // The margin counts the border's column: style 0 with margin 1 puts the text right beside the
  // border, and styles -1 and 2 with margin 3 leave two blanks, as the drawings below show.
  const std::pair<int, int> cases[] = {{-1, 3}, {0, 1}, {2, 3}, {-2, 1}, {-5, 4}};
  for (auto [style, margin] : cases) EXPECT_EQ(margin_for_style(style), margin) << style;
}

TEST(AlertTest, WithTimeZeroShowsContinueAndWaitsForAnyKey) {
  FakeScreen fake(25, 80, {'q'});
  EXPECT_EQ(alert(fake.screen, 0, "Hi", 0), 0);
  // The box is 20 by 4 on a screen of 80 by 25, so it starts in column 30, (80 - 20) / 2, and row
  // 10, (25 - 4) / 2 rounded down. Row 14 is asked for to show that nothing hangs below it.
  EXPECT_EQ(fake.rows(10, 14, 1),
            "                              ┌──────────────────┐\n"
            "                              │Hi                │\n"
            "                              │     CONTINUE     │\n"
            "                              └──────────────────┘\n"
            "\n");
  EXPECT_TRUE(fake.record->keys.empty());
  EXPECT_FALSE(fake.record->cursor.visible);
  // Gone, and what was under it put back.
  EXPECT_EQ(fake.screen.dump(), kBlankScreen);
}

TEST(AlertTest, WithAPositiveTimeStaysThatLongWithoutReadingKeys) {
  FakeScreen fake(25, 80, {'q'});
  EXPECT_EQ(alert(fake.screen, -1, "Copying files", 3), 0);
  EXPECT_EQ(fake.record->pauses, std::vector<int>{3});
  EXPECT_EQ(fake.rows(11, 13, 1),
            "                              ┌─────────────────┐\n"
            "                              │  Copying files  │\n"
            "                              └─────────────────┘\n");
  EXPECT_EQ(fake.record->keys.size(), 1u);
  EXPECT_EQ(fake.screen.dump(), kBlankScreen);
}

TEST(AlertTest, WithANegativeTimeStaysUntilTheNextBoxOrClose) {
  FakeScreen fake(25, 80, {kKeyEnter});
  // The one-line box covers rows 11 to 13, so this fills the row its text lands on and a bad
  // restore would show.
  fake.screen.standard().put(12, 0, std::string(80, '#'), fake.screen.normal());
  std::string before = fake.screen.dump();
  EXPECT_EQ(alert(fake.screen, 0, "Working", -1), 0);
  EXPECT_NE(fake.screen.dump().find("│Working│"), std::string::npos);
  // The next box takes it away before it is drawn.
  EXPECT_EQ(yesno(fake.screen, 0, "Go on?", 1), kYes);
  EXPECT_EQ(fake.screen.dump(), before);
  for (const std::string& frame : {fake.record->frames.back(), fake.record->frames[fake.record->frames.size() - 2]})
    EXPECT_EQ(frame.find("Working"), std::string::npos);

  EXPECT_EQ(alert(fake.screen, 0, "Again", -1), 0);
  close_alert(fake.screen);
  EXPECT_EQ(fake.screen.dump(), before);
  EXPECT_EQ(alert(fake.screen, 0, "Third", -1), 0);
  // The Enter was used up by yesno, so waiting for a key here would throw OutOfKeys.
  EXPECT_EQ(alert(fake.screen, 0, "", 0), 0);  // no text: only takes it away
  EXPECT_EQ(fake.screen.dump(), before);
}

TEST(BoxTest, FailsWhenAFieldCannotBeMade) {
  FakeScreen fake;
  std::vector<std::string> reports;
  // Collects the reports; the calls below then return kBoxFailed, or the preset answer in the case
  // of question. The form fails too but reports nothing, which is why five calls give four
  // entries.
  fake.screen.on_fatal = [&](const std::string& message, const std::string& place) {
    reports.push_back(message + " / " + place);
  };
  EXPECT_EQ(alert(fake.screen, 0, "~[x~]", 0), kBoxFailed);
  EXPECT_EQ(yesno(fake.screen, 0, "~<y~>", 1), kBoxFailed);
  EXPECT_EQ(question(fake.screen, 0, "~'~'", "kept", 4), "kept");
  EXPECT_EQ(question(fake.screen, 0, "", "empty field", 0), "empty field");
  EXPECT_EQ(form(fake.screen, 0, "Options:\n~[x~] one", 1, {}), kBoxFailed);
  EXPECT_EQ(reports, (std::vector<std::string>{"Out of memory / alert", "Out of memory / yesno",
                                               "Out of memory / question", "Out of memory / question"}));
  EXPECT_EQ(fake.screen.dump(), kBlankScreen);
}

TEST(YesNoTest, LaysOutYesAndNoUnderTheText) {
  FakeScreen fake(25, 80, {kKeyEnter});
  EXPECT_EQ(yesno(fake.screen, 0, "Is this correct?", 1), kYes);
  EXPECT_EQ(fake.rows(10, 14, 1),
            "                           ┌───────────────────────┐\n"
            "                           │Is this correct?       │\n"
            "                           │   YES           NO    │\n"
            "                           └───────────────────────┘\n"
            "\n");
}

TEST(YesNoTest, AnswersByTheKeyTable) {
  struct Case {
    const char* name;
    int preselect;
    std::vector<int> keys;
    int answer;
  };
  // From NO, Shift-Tab, Left and Right go to YES, NO and YES again, so the line feed answers YES.
  // Alt-N does not stand for n: with YES preselected it answers YES.
  const Case cases[] = {
      {"Enter on the preselected YES", 1, {kKeyEnter}, kYes},
      {"Enter on the preselected NO", 0, {kKeyEnter}, kNo},
      {"Tab moves to the other button", 1, {kKeyTab, kKeySpace}, kNo},
      {"Shift-Tab, Left and Right too", 0, {kKeyShiftTab, kKeyLeft, kKeyRight, kKeyLineFeed}, kYes},
      {"n answers at once", 1, {'n'}, kNo},
      {"Y answers at once", 0, {'Y'}, kYes},
      {"Escape, Up and other letters are ignored", 0, {kKeyEscape, kKeyUp, 'q', kKeyF1, kKeyTab, kKeyEnter}, kYes},
      {"Alt-N answers with the button under the cursor", 1, {kKeyAltN}, kYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScreen fake(25, 80, c.keys);
    EXPECT_EQ(yesno(fake.screen, 0, "Sure?", c.preselect), c.answer);
    EXPECT_TRUE(fake.record->keys.empty());
  }
}

TEST(QuestionTest, TypingReplacesThePresetAnswerAndEnterKeepsIt) {
  struct Case {
    const char* name;
    const char* answer;
    int width;
    std::string keys;
    const char* result;
  };
  // The first letter blanks the preset answer, but Escape and Tab do not count as that first key,
  // so z still replaces c. In the last case the field has room for 4 characters, yet Enter without
  // an edit gives back the whole path.
  const Case cases[] = {
      {"Enter alone keeps it", "c:/prod", 20, "\r", "c:/prod"},
      {"a letter replaces it", "c:/prod", 20, "d\r", "d"},
      {"trailing blanks are dropped", "", 20, "d:/x   \r", "d:/x"},
      {"Escape and Tab stay in the field", "c", 1, "\x1b\tz\r", "z"},
      {"a preset longer than the field is kept whole", "c:/a/long/path", 4, "\r", "c:/a/long/path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScreen fake;
    fake.type_text(c.keys);
    EXPECT_EQ(question(fake.screen, 0, "Where?", c.answer, c.width), c.result);
  }
}

TEST(QuestionTest, CentresTheFieldUnderTheText) {
  FakeScreen fake(25, 80, {'a', 'b'});
  // No Enter is typed, so the wait for a third key throws while the box is up. The box starts in
  // column 29, the border and two blanks put the field in column 32, and two letters move the
  // cursor to 34.
  EXPECT_THROW(question(fake.screen, 2, "Which directory?", "c:", 0), OutOfKeys);
  EXPECT_EQ(fake.rows(10, 13, 1),
            "                             ┌────────────────────┐\n"
            "                             │  Which directory?  │\n"
            "                             │  ab                │\n"
            "                             └────────────────────┘\n");
  EXPECT_TRUE(fake.record->cursor.visible);
  EXPECT_EQ(fake.record->cursor.row, 12);
  EXPECT_EQ(fake.record->cursor.column, 34);
  // The box went with the exception.
  EXPECT_EQ(fake.screen.dump(), kBlankScreen);
}

TEST(FormTest, EmptyButtonsAreLetteredAndTheLetterChooses) {
  FakeScreen fake(25, 80, {'b'});
  // The buttons get A, B and C in order and count from 1, so b gives 2.
  EXPECT_EQ(form(fake.screen, 0, "Pick one:\n~<~> ~<~> ~<~>", 1, {}), 2);
  EXPECT_EQ(fake.rows(10, 13, 1),
            "                              ┌─────────────────┐\n"
            "                              │Pick one:        │\n"
            "                              │  A     B     C  │\n"
            "                              └─────────────────┘\n");
}

TEST(FormTest, BoundVariablesOverrideTheMarksAndChangeOnlyWhenTouched) {
  // The markup marks both check boxes, but docs is 0 and shows clear. A value other than 0 shows
  // as checked, and 7 stays 7 as long as the box is not changed. The radio variable counts from 0,
  // so 2 marks the third button.
  std::int16_t docs = 0, sources = 7, model = 2;
  FakeScreen fake(25, 80, {kKeyEscape});
  EXPECT_EQ(form(fake.screen, 0, "~[[*] docs~] ~[[*] sources~]\n~(( ) s~)~(( ) m~)~(( ) l~)\n~<Ok~>", 1,
                 {FormItem::bind(docs), FormItem::bind(sources), FormItem::bind(model)}),
            kFormEscaped);
  EXPECT_EQ(fake.rows(11, 13, 1),
            "                             │[ ] docs [√] sources│\n"
            "                             │( ) s( ) m(•) l     │\n"
            "                             │Ok                  │\n");
  EXPECT_EQ(docs, 0);
  EXPECT_EQ(sources, 7);
  EXPECT_EQ(model, 2);

  // Space sets docs, two Tabs pass sources and reach the first radio button, and Space there makes
  // model 0. The changes stay although Escape ends the form.
  fake.type({kKeySpace, kKeyTab, kKeyTab, kKeySpace, kKeyEscape});
  form(fake.screen, 0, "~[[*] docs~] ~[[*] sources~]\n~(( ) s~)~(( ) m~)~(( ) l~)\n~<Ok~>", 1,
       {FormItem::bind(docs), FormItem::bind(sources), FormItem::bind(model)});
  EXPECT_EQ(docs, 1);
  EXPECT_EQ(sources, 7);
  EXPECT_EQ(model, 0);
}

TEST(FormTest, EndsWithTheButtonChosen) {
  struct Case {
    const char* name;
    int preselect;
    std::vector<int> keys;
    int result;
  };
  // The preselect counts fields from 1, the input among them, while the result counts buttons:
  // preselect 3 is Skip, and Enter on it gives 2.
  const char* markup = "~{    ~}\n~< Install ~> ~< Skip ~> ~< Quit ~>";
  const Case cases[] = {
      {"Escape", 1, {kKeyEscape}, kFormEscaped},
      {"Enter on the preselected second button", 3, {kKeyEnter}, 2},
      {"a preselect beyond the fields means the first", 9, {kKeyTab, kKeyTab, kKeyEnter}, 2},
      {"a letter ends with the button it starts", 1, {kKeyTab, 'q'}, 3},
      {"hot-key from the input field", 1, {'x', kKeyTab, 's'}, 2},
      {"Enter in an input moves on to the next field", 1, {kKeyEnter, kKeyEnter}, 1},
      {"keys nothing takes are ignored", 2, {kKeyF2, '#', kKeyAltY, kKeySpace}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeScreen fake(25, 80, c.keys);
    std::string text;
    EXPECT_EQ(form(fake.screen, 0, markup, c.preselect, {FormItem::bind(text)}), c.result);
    EXPECT_TRUE(fake.record->keys.empty());
  }
  // Enter in an input that is the last field ends with it: one more than
  // the buttons before it.
  FakeScreen fake(25, 80, {kKeyTab, 'o', 'k', kKeyEnter});
  std::string text = "preset";
  EXPECT_EQ(form(fake.screen, 0, "~<Back~> ~{      ~}", 1, {FormItem::bind(text)}), 2);
  EXPECT_EQ(text, "ok");
}

TEST(BoxTest, ABoxLargerThanTheScreenIsCutAndPutsEverythingBack) {
  FakeScreen fake(6, 20, {kKeyEnter});
  for (int row = 0; row < 6; ++row) fake.screen.standard().put(row, 0, std::string(20, '.'), fake.screen.normal());
  std::string before = fake.screen.dump();
  std::string text;
  for (int i = 0; i < 10; ++i) text += "a line much wider than this screen\n";
  EXPECT_EQ(alert(fake.screen, 0, text, 0), 0);
  EXPECT_EQ(fake.rows(0, 1, 1),
            "┌───────────────────\n"
            "│a line much wider t\n");
  EXPECT_EQ(fake.screen.dump(), before);
  // Ten lines of text on a screen of six rows push the buttons out of sight, and y still answers.
  fake.type({'y'});
  EXPECT_EQ(yesno(fake.screen, 0, text, 0), kYes);
  EXPECT_EQ(fake.screen.dump(), before);
}

}  // namespace
