/*
 * Converts text between UTF-8 strings and screen cells, one code point per cell. Decoding tries a
 * whole sequence at each position and falls back to a single byte when that fails, so any input
 * yields cells and no error is reported. Encoding writes each cell back as one to four bytes.
 */
#include "install/screen/text_cells.h"

#include "install/screen/field.h"

namespace screen {

namespace {

char32_t pc_char(unsigned char byte) {
  if (byte == 251) return kCheckMark;
  if (byte == 7) return kRadioMark;
  return U'?';
}

// Length of a valid UTF-8 sequence at s[i] and its code point, or 0.
std::size_t decode_one(std::string_view s, std::size_t i, char32_t& out) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  std::size_t length;
  char32_t c;
  if (b < 0x80) {
    out = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    length = 2;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before any byte past it is read.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(s[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values beyond Unicode: C0 80 decodes to 0, below the
  // 0x80 that two bytes need.
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  out = c;
  return length;
}

}  // namespace

std::u32string to_cells(std::string_view utf8) {
  std::u32string cells;
  cells.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c;
    std::size_t length = decode_one(utf8, i, c);
    // Only one byte is consumed, so decoding resumes at the very next one. Byte 251 (0xFB) fits no
    // lead pattern and ends up here.
    if (length == 0) {
      cells += pc_char(static_cast<unsigned char>(utf8[i]));
      ++i;
    } else {
      // Byte 7 is valid ASCII and decodes, so its bullet is put in here.
      cells += c == 7 ? kRadioMark : c;
      i += length;
    }
  }
  return cells;
}

std::string to_utf8(std::u32string_view cells) {
  std::string out;
  out.reserve(cells.size());
  for (char32_t c : cells) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+2500 becomes E2 94 80.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u32string trim_right(std::u32string_view cells) {
  std::size_t end = cells.size();
  while (end > 0 && cells[end - 1] == U' ') --end;
  return std::u32string(cells.substr(0, end));
}

}  // namespace screen
