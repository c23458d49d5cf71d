#pragma once
// What a selection form shows and changes: the option form and the file
// form of the installer are the same form over different lines. The form
// owns the layout, the keys, the paging and the button questions; the
// model owns the lines, the marks and the sizes.
#include <string>

namespace screen {

class SelectionModel {
 public:
  enum class Choice { all, defaults, none };

  virtual ~SelectionModel() = default;
  // Number of item lines.
  virtual int count() const = 0;
  // The item's line as shown, mark included (byte 251 or a blank).
  virtual std::string line(int item) const = 0;
  // Space or Enter on the item's line.
  virtual void toggle(int item) = 0;
  // A button answered YES.
  virtual void choose(Choice choice) = 0;
  // "Space  required: ...  available: ...  remaining: ...", as it stands now.
  virtual std::string space_line() const = 0;
};

struct SelectionLayout {
  std::string title;    // "Select Options", "Select Files"
  std::string heading;  // the column heading over the item lines
  // The file form: the whole screen, item lines from row 5 to lines - 4
  // with paging, the space line at lines - 2. Otherwise the option form: a
  // window of count + 8 lines, every item shown, the space line under them.
  bool whole_screen = false;
};

}  // namespace screen
