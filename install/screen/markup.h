#pragma once
// The marked-up dialogue text: rows at line feeds, fields between "~" and
// an opener of "{[(<!'" and "~" and the matching closer of "}])>!'", plain
// text as labels, "~l", "~c", "~r" placement.
#include <cstdint>
#include <string>
#include <vector>

#include "install/screen/field.h"

namespace screen {

// One bound item of a form: a text buffer for an input field, a 16-bit
// variable for a check box or a radio group, or nothing.
struct FormItem {
  std::string* text = nullptr;
  std::int16_t* number = nullptr;
  static FormItem bind(std::string& buffer) { return FormItem{&buffer, nullptr}; }
  static FormItem bind(std::int16_t& variable) { return FormItem{nullptr, &variable}; }
  static FormItem none() { return FormItem{}; }
};

struct Layout {
  Ring ring;
  int width = 0;   // the longest line
  int height = 0;  // the number of rows
  bool ok = true;  // false when a field could not be made
};

// Lays the text out for a box whose text starts margin columns from its
// left edge (the first text row is row 1). Items are bound in the order the
// input fields, check boxes and radio groups appear.
Layout lay_out(const std::string& markup, int margin, const std::vector<FormItem>& items = {});

}  // namespace screen
