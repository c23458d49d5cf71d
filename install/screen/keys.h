#pragma once
// Key codes of the installer's screen: ordinary keys give their character
// code, keys with an extended code give 256 plus the PC scan code. The
// terminal's keypad keys are turned into these through a table, so box
// code only ever sees these values.
#include <cstdint>

namespace screen {

inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyLineFeed = 10;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;

inline constexpr int kKeyShiftTab = 0x10F;
inline constexpr int kKeyAltY = 0x115;
inline constexpr int kKeyAltC = 0x12E;
inline constexpr int kKeyAltN = 0x131;
inline constexpr int kKeyF1 = 0x13B;
inline constexpr int kKeyF2 = 0x13C;
inline constexpr int kKeyHome = 0x147;
inline constexpr int kKeyUp = 0x148;
inline constexpr int kKeyPageUp = 0x149;
inline constexpr int kKeyLeft = 0x14B;
inline constexpr int kKeyRight = 0x14D;
inline constexpr int kKeyEnd = 0x14F;
inline constexpr int kKeyDown = 0x150;
inline constexpr int kKeyPageDown = 0x151;
inline constexpr int kKeyInsert = 0x152;
inline constexpr int kKeyDelete = 0x153;

// A character beyond Latin-1 arrives as this base plus its code point, so it
// can never be taken for an extended key (256 to 511).
inline constexpr int kKeyWideBase = 0x1000000;

// What a backend reports instead of a key.
inline constexpr int kKeyNone = -1;         // input is closed (end of file, hang-up)
inline constexpr int kKeyInterrupted = -2;  // a signal interrupted the wait

// The key that a typed character gives.
constexpr int key_of_char(char32_t c) {
  return c < 0x100 ? static_cast<int>(c) : kKeyWideBase + static_cast<int>(c);
}
// The character of a printable key, or 0 when the key is not printable.
char32_t printable_char(int key);
// True for blank, tab, line feed, vertical tab, form feed and carriage return.
bool is_white_key(int key);
// True for ASCII letters, digits and punctuation.
bool is_choice_key(int key);

// The extended code of Alt with an ASCII letter or digit (the letter in
// either case), or 0 when that combination has none.
int alt_key(int c);

}  // namespace screen
