/*
 * Tests the parts under the boxes: the screen size, text decoding, key codes, windows and the
 * screen's own life cycle. The first tests call plain functions on tables of values. The later
 * ones draw on a FakeScreen, which is fed a list of keys and keeps a record, so that they can
 * compare dumps of text and attributes without a terminal. The last one lets a child process end
 * itself and looks at its exit status.
 */
#include "install/screen/screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_screen.h"
#include "install/screen/curses_backend.h"
#include "install/screen/keys.h"
#include "install/screen/text_cells.h"
#include "install/screen/window.h"
#include "testsupport/test_support.h"

namespace {

using namespace screen;
using screen_test::FakeScreen;

TEST(ScreenSizeTest, EnvironmentWinsOnlyWithANumberOfAtLeastOne) {
  // The whole value has to be a number: 43x falls back to 25 just as an unset variable does.
  const std::pair<std::optional<std::string>, int> cases[] = {
      {std::nullopt, 25}, {"43", 43}, {"1", 1}, {"0", 25}, {"-4", 25}, {"abc", 25}, {"43x", 25}, {"", 25},
  };
  for (const auto& [value, lines] : cases) {
    SCOPED_TRACE(value.value_or("(unset)"));
    test_support::ScopedEnv env("LINES", value);
    EXPECT_EQ(size_from_environment(25, "LINES"), lines);
  }
}

TEST(TextCellsTest, DecodesUtf8AndTakesStrayBytesAsPcCharacters) {
  EXPECT_EQ(to_cells("a\xC3\xA9\xE2\x82\xAC"), U"aé€");
  // 0xFB cannot start a UTF-8 sequence, so it is taken alone and becomes the check mark. In the
  // broken input below, each bad byte gives its own question mark, and the '(' after 0xC3 survives
  // because it is no continuation byte.
  EXPECT_EQ(to_cells("[\xFB]\x07"), std::u32string(U"[") + kCheckMark + U"]" + kRadioMark);
  // Broken and overlong sequences, a lone continuation byte, a surrogate.
  EXPECT_EQ(to_cells("\xC3(\xC0\x80\x80\xED\xA0\x80"), U"?(??????");
  EXPECT_EQ(to_utf8(U"aé€\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(KeysTest, TablesGiveThePcCodes) {
  const std::pair<int, int> alt[] = {{'c', kKeyAltC}, {'Y', kKeyAltY}, {'n', kKeyAltN}, {'1', 0x178}, {'0', 0x181}, {'-', 0}};
  for (auto [c, code] : alt) EXPECT_EQ(alt_key(c), code) << static_cast<char>(c);
  using curses_terminal::Pad;
  // Keys without a character have codes above 0xFF, so Up, 0x148, cannot be mistaken for 'H',
  // 0x48. Backspace and Enter keep their control codes 8 and 13.
  const std::pair<Pad, int> pads[] = {{Pad::Up, 0x148},     {Pad::Down, 0x150},    {Pad::Left, 0x14B},
                                      {Pad::Right, 0x14D},  {Pad::Home, 0x147},    {Pad::End, 0x14F},
                                      {Pad::Insert, 0x152}, {Pad::Erase, 0x153},   {Pad::PageUp, 0x149},
                                      {Pad::PageDown, 0x151}, {Pad::F1, 0x13B},    {Pad::F2, 0x13C},
                                      {Pad::BackTab, 0x10F}, {Pad::Backspace, 8},  {Pad::Enter, 13},
                                      {Pad::Unknown, kKeyNone}, {Pad::Resize, kKeyNone}};
  for (auto [pad, code] : pads) EXPECT_EQ(pc_key(pad), code) << static_cast<int>(pad);
  EXPECT_EQ(printable_char('a'), U'a');
  EXPECT_EQ(printable_char(0xE9), U'é');
  // A character above 0xFF goes through key_of_char, since a bare number there can be a key:
  // U+0148 is a letter, but 0x148 is Up.
  EXPECT_EQ(printable_char(key_of_char(U'€')), U'€');
  for (int key : {kKeyEnter, kKeyEscape, 0x7F, 0x9B, kKeyUp, kKeyAltC}) EXPECT_EQ(printable_char(key), 0u) << key;
}

TEST(WindowTest, PutsBackWhatWasUnderItInAnyOrder) {
  FakeScreen fake(6, 10);
  fake.screen.standard().put(2, 0, std::string("0123456789"), fake.screen.normal());
  std::string before = fake.screen.dump();
  // Held by pointer so that the test decides when each window goes: its destruction is what puts
  // the covered cells back.
  auto outer = std::make_unique<Window>(fake.screen, 1, 1, 4, 6);
  outer->fill(fake.screen.normal());
  outer->frame(fake.screen.normal());
  // Partly off the screen: only the visible part is drawn and saved.
  auto inner = std::make_unique<Window>(fake.screen, 2, 7, 3, 8);
  inner->fill(fake.screen.reverse());
  // The window starts at column 7 of a screen 10 wide, so a, b and c land in columns 7 to 9 and
  // the other five letters are cut off.
  inner->put(0, 0, std::string("abcdefgh"), fake.screen.reverse());
  EXPECT_EQ(fake.screen.dump(), "\n ┌────┐\n0│    │abc\n │    │\n └────┘\n\n");
  inner.reset();
  EXPECT_EQ(fake.screen.dump(), "\n ┌────┐\n0│    │789\n │    │\n └────┘\n\n");
  outer.reset();
  EXPECT_EQ(fake.screen.dump(), before);
}

TEST(MessageWindowTest, WritesLinesFromColumnThreeAndScrollsOnTheLastLine) {
  FakeScreen fake(16, 30);  // the window is rows 5 to 10: four lines inside
  MessageWindow messages(fake.screen);
  messages.clear();
  for (const char* line : {"one", "two", "three"}) messages.scrollmsg(line);
  messages.failmsg("FAILED to copy a file with a long name");
  messages.scrollmsg("five");
  // Of the four lines inside, the last is kept blank after each scroll, so three messages stay and
  // "one" and "two" are gone. The long text is cut after 24 characters, columns 3 to 26.
  EXPECT_EQ(fake.rows(5, 10),
            "┌────────────────────────────┐\n"
            "│  three                     │\n"
            "│  FAILED to copy a file wi  │\n"
            "│  five                      │\n"
            "│                            │\n"
            "└────────────────────────────┘\n");
  std::string attributes = fake.screen.dump_attributes();
  // A dumped row is 30 cells and a line feed, hence 31 to a row. Row 7 holds the failed message,
  // intense over its 24 text columns; row 8, an ordinary message, is normal throughout.
  EXPECT_EQ(attributes.substr(7 * 31, 30), "..." + std::string(24, '!') + "...");
  EXPECT_EQ(attributes.substr(8 * 31, 30), std::string(30, '.'));

  // A screen too small for any line inside the frame takes none.
  FakeScreen tiny(10, 30);
  MessageWindow none(tiny.screen);
  none.clear();
  none.scrollmsg("lost");
  EXPECT_EQ(tiny.screen.dump().find("lost"), std::string::npos);
}

TEST(ScreenTest, ResumeRepaintsAndShutDownHappensOnce) {
  FakeScreen fake(25, 80);
  fake.screen.standard().put(0, 0, std::string("title"), fake.screen.normal());
  fake.screen.suspend();
  fake.screen.resume();
  EXPECT_EQ(fake.record->suspends, 1);
  EXPECT_EQ(fake.record->resumes, 1);
  EXPECT_EQ(fake.record->frames.back().substr(0, 6), "title\n");
  fake.screen.shut_down();
  fake.screen.shut_down();
  EXPECT_TRUE(fake.record->shut);
}

TEST(ScreenTest, AnInterruptedKeyWaitRunsTheHookAndGoesOn) {
  FakeScreen fake(25, 80, {kKeyInterrupted, 'x'});
  int interrupts = 0;
  fake.screen.on_interrupt = [&] { ++interrupts; };
  // One call takes both queued entries: the interruption runs the hook and is not returned, then
  // 'x' is.
  EXPECT_EQ(fake.screen.read_key(), 'x');
  EXPECT_EQ(interrupts, 1);
}

}  // namespace

namespace {

TEST(ScreenDeathTest, ClosedInputWhileAKeyIsAwaitedShutsTheScreenDownWithStatusOne) {
  // The threadsafe style runs the test program anew for the child. The screen is built inside the
  // statement, so it is the child's own, and with no hook for closed input the key wait has to end
  // the process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        FakeScreen fake;
        fake.screen.on_input_closed = nullptr;
        screen::yesno(fake.screen, 0, "Sure?", 1);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
