#include "install/screen/selection_form.h"

#include <algorithm>
#include <memory>
#include <new>

#include "install/screen/dialogs.h"
#include "install/screen/text_cells.h"

namespace screen {

namespace {

// Rows and columns counted from the form's top left corner.
constexpr int kTopRow = 1;
constexpr int kTitleColumn = 3;
constexpr int kChooseColumn = 17;
constexpr int kPressRow = 2;
constexpr int kHeadingRow = 4;
constexpr int kFirstLineRow = 5;
constexpr int kLineColumn = 2;
constexpr int kLineWidth = 76;

// The option form: count + 8 lines of 80 columns, the space line at
// count + 6, placed in the screen's middle part.
constexpr int kOptionWidth = 80;
constexpr int kOptionExtraLines = 8;
constexpr int kOptionSpaceBelow = 6;
constexpr int kOptionScreenMargin = 10;
constexpr int kOptionScreenTop = 5;
// The file form: item lines down to lines - 4, the space line at lines - 2.
constexpr int kFileLinesBelow = 4;
constexpr int kFileSpaceFromBottom = 2;

constexpr const char* kChooseText = "   Choose : ";
constexpr const char* kPressText = "   Press  :  SPACE or ENTER for individual options.";

struct ChoiceButton {
  int column;
  const char* text;
  const char* question;
  SelectionModel::Choice choice;
};

constexpr ChoiceButton kChoiceButtons[] = {
    {29, " All ", "Do you really want to select everything?", SelectionModel::Choice::all},
    {34, " Default ", "Do you really want the default selection?", SelectionModel::Choice::defaults},
    {43, " None ", "Do you really want to de-select everything?", SelectionModel::Choice::none},
};
constexpr int kContinueColumn = 49;
constexpr const char* kContinueText = " Continue ";
constexpr int kContinueHotKey = 1;  // its C, so c and C end the form too

// The text cut or padded with blanks to width cells.
std::string fitted(const std::string& text, int width) {
  std::u32string cells = to_cells(text);
  cells.resize(static_cast<std::size_t>(width), U' ');
  return to_utf8(cells);
}

class SelectionForm {
 public:
  SelectionForm(Screen& screen, int style, const SelectionLayout& layout, SelectionModel& model)
      : screen_(screen), style_(style), layout_(layout), model_(model), count_(std::max(model.count(), 0)) {}

  int run() {
    close_alert(screen_);
    build();
    refresh();
    int current = count_ > 0 ? line_field(0) : ring_.first();
    while (!done_)
      if (drive_form(*window_, ring_, current) == kKeyAltC) done_ = true;
    return 0;
  }

  // Puts back the screen under the form, also when a key wait ended it.
  ~SelectionForm() {
    if (!window_) return;
    window_.reset();
    screen_.repaint();
  }

 private:
  int line_field(int row) const { return first_line_ + row; }
  int row_of(int field) const { return field - first_line_; }
  // Item lines on the page that show an item.
  int rows_used() const { return std::min(rows_, count_ - top_item_); }

  // Links a field and gives it; a field that cannot be made fails the form
  // as when memory runs out.
  Field& add(FieldKind kind, int row, int column, int hotkey, const std::string& text) {
    std::unique_ptr<Field> field = make_field(kind, row, column, hotkey, text);
    if (!field) throw std::bad_alloc();
    return ring_.at(ring_.link(std::move(field)));
  }

  void build() {
    int space_row = 0;
    if (layout_.whole_screen) {
      rows_ = std::max(screen_.lines() - kFileLinesBelow - kFirstLineRow + 1, 1);
      space_row = screen_.lines() - kFileSpaceFromBottom;
      window_ = std::make_unique<Window>(screen_, 0, 0, screen_.lines(), screen_.columns());
    } else {
      rows_ = count_;
      int height = count_ + kOptionExtraLines;
      int top = (screen_.lines() - kOptionScreenMargin - height) / 2 + kOptionScreenTop;
      space_row = count_ + kOptionSpaceBelow;
      window_ = std::make_unique<Window>(screen_, top, 0, height, kOptionWidth);
    }
    if (!layout_.title.empty()) add(FieldKind::emphasis, kTopRow, kTitleColumn, kNoHotKey, layout_.title);
    add(FieldKind::label, kTopRow, kChooseColumn, kNoHotKey, kChooseText);
    for (const ChoiceButton& button : kChoiceButtons) {
      Field& field = add(FieldKind::button, kTopRow, button.column, kNoHotKey, button.text);
      bind_button(field, [this, &button](DriverContext& context) {
        if (yesno(screen_, style_, button.question, kYes) == kYes) {
          model_.choose(button.choice);
          refresh();
        }
        return context.current;
      });
    }
    Field& continue_button = add(FieldKind::button, kTopRow, kContinueColumn, kContinueHotKey, kContinueText);
    bind_button(continue_button, [this](DriverContext&) {
      done_ = true;
      return kNoField;
    });
    add(FieldKind::label, kPressRow, kChooseColumn, kNoHotKey, kPressText);
    add(FieldKind::label, kHeadingRow, kLineColumn, kNoHotKey, fitted(layout_.heading, kLineWidth));
    first_line_ = ring_.size();
    for (int row = 0; row < rows_; ++row)
      bind_line_keys(add(FieldKind::check_box, kFirstLineRow + row, kLineColumn, kNoHotKey, fitted("", kLineWidth)));
    space_field_ = ring_.size();
    add(FieldKind::label, space_row, kCentred, kNoHotKey, " ");
  }

  // A line feed counts as Enter in these forms.
  static void bind_button(Field& field, FieldAction action) {
    field.keys.push_back({kKeyLineFeed, action});
    field.action = std::move(action);
  }

  void bind_line_keys(Field& field) {
    auto toggle = [this](DriverContext& c) { return toggle_item(c.current); };
    auto toggle_down = [this](DriverContext& c) { return move(toggle_item(c.current), +1); };
    auto up = [this](DriverContext& c) { return move(c.current, -1); };
    auto down = [this](DriverContext& c) { return move(c.current, +1); };
    field.keys = {{kKeySpace, toggle}, {kKeyEnter, toggle_down}, {kKeyLineFeed, toggle_down},
                  {kKeyUp, up},        {kKeyDown, down}};
    if (!layout_.whole_screen) return;
    auto back = [this](DriverContext& c) { return page(c.current, -1); };
    auto on = [this](DriverContext& c) { return page(c.current, +1); };
    field.keys.insert(field.keys.end(), {{kKeyPageUp, back}, {kKeyF1, back}, {kKeyPageDown, on}, {kKeyF2, on}});
  }

  int toggle_item(int field) {
    model_.toggle(top_item_ + row_of(field));
    refresh();
    return field;
  }

  // Up or Down by one item; at the page's first or last line the page
  // moves instead and the cursor keeps its row.
  int move(int field, int step) {
    int row = row_of(field);
    int item = top_item_ + row + step;
    if (item < 0 || item >= count_) return field;
    if (row + step >= 0 && row + step < rows_) return line_field(row + step);
    top_item_ += step;
    refresh();
    return field;
  }

  // One screenful back or on, never before the first item and never to a
  // page without items; the cursor keeps its row while an item is there.
  int page(int field, int direction) {
    int top = direction < 0 ? std::max(top_item_ - rows_, 0)
                            : (top_item_ + rows_ < count_ ? top_item_ + rows_ : top_item_);
    if (top == top_item_) return field;
    top_item_ = top;
    refresh();
    return line_field(std::min(row_of(field), rows_used() - 1));
  }

  // The item lines and the space line from the model, the form redrawn.
  void refresh() {
    for (int row = 0; row < rows_; ++row) {
      Field& field = ring_.at(line_field(row));
      int item = top_item_ + row;
      // Rows past the last item are blank and cannot take the cursor.
      field.kind = item < count_ ? FieldKind::check_box : FieldKind::label;
      set_text(field, fitted(item < count_ ? model_.line(item) : "", kLineWidth));
    }
    std::string space = model_.space_line();
    set_text(ring_.at(space_field_), space.empty() ? " " : space);
    window_->fill(screen_.normal());
    window_->frame(screen_.normal());
    draw_ring(*window_, ring_, kNoField);
  }

  Screen& screen_;
  int style_;
  const SelectionLayout& layout_;
  SelectionModel& model_;
  int count_;
  int rows_ = 0;      // item lines on a page
  int top_item_ = 0;  // the item on the page's first line
  std::unique_ptr<Window> window_;
  Ring ring_;
  int first_line_ = 0;
  int space_field_ = 0;
  bool done_ = false;
};

}  // namespace

int selection_form(Screen& screen, int style, const SelectionLayout& layout, SelectionModel& model) {
  try {
    SelectionForm form(screen, style, layout, model);
    return form.run();
  } catch (const std::bad_alloc&) {
    return kBoxFailed;
  }
}

}  // namespace screen
