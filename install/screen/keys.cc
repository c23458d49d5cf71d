#include "install/screen/keys.h"


namespace screen {

namespace {

// PC scan codes of the letter keys, A to Z.
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

char32_t printable_char(int key) {
  // Decided without the locale: everything but the C0 and C1 controls,
  // Delete and what is no character at all.
  char32_t c = static_cast<char32_t>(key >= kKeyWideBase ? key - kKeyWideBase : key);
  if (key >= 0x100 && key < kKeyWideBase) return 0;  // an extended key
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return c;
}

bool is_white_key(int key) {
  return key == ' ' || (key >= '\t' && key <= '\r');
}

bool is_choice_key(int key) {
  return key > ' ' && key < 0x7F;
}

int alt_key(int c) {
  if (c >= 'a' && c <= 'z') return 0x100 + kLetterScan[c - 'a'];
  if (c >= 'A' && c <= 'Z') return 0x100 + kLetterScan[c - 'A'];
  if (c >= '1' && c <= '9') return 0x178 + (c - '1');
  if (c == '0') return 0x181;
  return 0;
}

}  // namespace screen
