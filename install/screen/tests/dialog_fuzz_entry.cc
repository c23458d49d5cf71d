/*
 * Turns the fuzzer's bytes into a screen, a box and typed keys, runs the box and aborts when the
 * screen does not look as it did before. The first four bytes choose the size, the box and its
 * style; the text follows up to a zero byte, and the rest are keys. The fake screen throws
 * OutOfKeys when a box wants more keys than there are, which counts as a normal end. For a
 * selection form the text's lines become the items through FuzzModel.
 */
#include "dialog_fuzz_entry.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fake_screen.h"
#include "install/screen/selection_form.h"

namespace screen_test {

namespace {

// Key bytes above 0x7F pick one of these, so the fuzzer reaches the
// extended keys.
constexpr int kExtendedKeys[] = {
    screen::kKeyUp,    screen::kKeyDown,     screen::kKeyLeft,   screen::kKeyRight,
    screen::kKeyHome,  screen::kKeyEnd,      screen::kKeyInsert, screen::kKeyDelete,
    screen::kKeyPageUp, screen::kKeyPageDown, screen::kKeyF1,    screen::kKeyF2,
    screen::kKeyShiftTab, screen::kKeyAltC,  screen::kKeyAltY,   screen::kKeyAltN,
    screen::key_of_char(U'\u00E9'), screen::key_of_char(U'\u20AC'),
};

// The text's lines as the items of a selection form. A toggle of an item
// the form does not have is a fault of the form.
class FuzzModel : public screen::SelectionModel {
 public:
  // std::min turns the npos of a last line without a line feed into the text's end. "a\n\nb" gives
  // three items, the middle one empty; "a\n" gives one and an empty text none.
  explicit FuzzModel(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = std::min(text.find('\n', start), text.size());
      items_.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    marked_.assign(items_.size(), false);
  }
  int count() const override { return static_cast<int>(items_.size()); }
  std::string line(int item) const override {
    return std::string(" ") + (marked_.at(static_cast<std::size_t>(item)) ? '\xfb' : ' ') + " " +
           items_.at(static_cast<std::size_t>(item));
  }
  void toggle(int item) override {
    if (item < 0 || item >= count()) std::abort();
    marked_[static_cast<std::size_t>(item)] = !marked_[static_cast<std::size_t>(item)];
  }
  void choose(Choice choice) override { marked_.assign(items_.size(), choice == Choice::all); }
  std::string space_line() const override {
    // Empty now and then, which the form must still draw.
    return std::count(marked_.begin(), marked_.end(), true) % 3 == 0 ? "" : "Space  required: some";
  }

 private:
  std::vector<std::string> items_;
  std::vector<bool> marked_;
};

}  // namespace

void fuzz_dialog(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  int lines = 1 + data[0] % 40;
  int columns = 1 + data[1] % 100;
  // Values 3 and 4 have no case of their own and run the form.
  int box = data[2] % 7;
  int style = static_cast<int>(data[3] % 7) - 3;
  std::size_t at = 4;
  std::string text;
  while (at < size && data[at] != 0) text += static_cast<char>(data[at++]);
  ++at;
  std::vector<int> keys;
  // 0x80 is 128 and the table has 18 entries, so that byte types entry 2, Left.
  for (; at < size; ++at)
    keys.push_back(data[at] < 0x80 ? data[at] : kExtendedKeys[data[at] % std::size(kExtendedKeys)]);

  FakeScreen fake(lines, columns, keys);
  fake.record->keep_frames = false;
  // Dots rather than blanks, so that blanks left by a box show up in the comparison.
  for (int row = 0; row < lines; ++row)
    fake.screen.standard().put(row, 0, std::string(static_cast<std::size_t>(columns), '.'), fake.screen.normal());
  std::string before = fake.screen.dump();
  std::string answer = "preset";
  std::int16_t numbers[3] = {0, 1, 2};
  try {
    switch (box) {
      case 0:
        // The time is -1 or 0 and not above, so no input makes the alert pause; the one with -1
        // stays up until close_alert.
        screen::alert(fake.screen, style, text, style < 0 ? -1 : 0);
        screen::close_alert(fake.screen);
        break;
      case 1:
        screen::yesno(fake.screen, style, text, style & 1);
        break;
      case 2:
        screen::question(fake.screen, style, text, answer, style + 3);
        break;
      case 5:
      case 6: {
        FuzzModel model(text);
        screen::SelectionLayout layout{style & 1 ? "" : "Select Files", "      Size  File", box == 6};
        screen::selection_form(fake.screen, style, layout, model);
        break;
      }
      default:
        screen::form(fake.screen, style, text, style + 3,
                     {screen::FormItem::bind(answer), screen::FormItem::bind(numbers[0]),
                      screen::FormItem::bind(numbers[1]), screen::FormItem::bind(numbers[2])});
        break;
    }
  } catch (const OutOfKeys&) {
  }
  // Reached after OutOfKeys too, so a box must also clean up when an exception takes it down.
  if (fake.screen.dump() != before) std::abort();
}

}  // namespace screen_test
