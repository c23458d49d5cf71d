#include "dialog_fuzz_entry.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "fake_screen.h"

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

}  // namespace

void fuzz_dialog(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  int lines = 1 + data[0] % 40;
  int columns = 1 + data[1] % 100;
  int box = data[2] % 5;
  int style = static_cast<int>(data[3] % 7) - 3;
  std::size_t at = 4;
  std::string text;
  while (at < size && data[at] != 0) text += static_cast<char>(data[at++]);
  ++at;
  std::vector<int> keys;
  for (; at < size; ++at)
    keys.push_back(data[at] < 0x80 ? data[at] : kExtendedKeys[data[at] % std::size(kExtendedKeys)]);

  FakeScreen fake(lines, columns, keys);
  fake.record->keep_frames = false;
  for (int row = 0; row < lines; ++row)
    fake.screen.standard().put(row, 0, std::string(static_cast<std::size_t>(columns), '.'), fake.screen.normal());
  std::string before = fake.screen.dump();
  std::string answer = "preset";
  std::int16_t numbers[3] = {0, 1, 2};
  try {
    switch (box) {
      case 0:
        screen::alert(fake.screen, style, text, style < 0 ? -1 : 0);
        screen::close_alert(fake.screen);
        break;
      case 1:
        screen::yesno(fake.screen, style, text, style & 1);
        break;
      case 2:
        screen::question(fake.screen, style, text, answer, style + 3);
        break;
      default:
        screen::form(fake.screen, style, text, style + 3,
                     {screen::FormItem::bind(answer), screen::FormItem::bind(numbers[0]),
                      screen::FormItem::bind(numbers[1]), screen::FormItem::bind(numbers[2])});
        break;
    }
  } catch (const OutOfKeys&) {
  }
  if (fake.screen.dump() != before) std::abort();
}

}  // namespace screen_test
