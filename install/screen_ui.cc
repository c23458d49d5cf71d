/*
 * Implements the installer's interface by passing each box to the screen layer's function of the
 * same name, with one common style. Each box runs interrupted() first, the same handler the screen
 * gets as on_interrupt. Progress lines take another path: opening only sets a flag, and
 * message_window() makes the window when a line or a clear first needs it.
 */
#include "install/screen_ui.h"

#include "install/screen/selection_form.h"

namespace install {

ScreenUi::ScreenUi(screen::Screen& screen) : screen_(screen) {
  // The handler captures this, so the screen may call it only while this object exists.
  screen_.on_interrupt = [this] { interrupted(); };
}

int ScreenUi::alert(const std::string& text, int seconds) {
  interrupted();
  return screen::alert(screen_, kBoxStyle, text, seconds);
}

void ScreenUi::close_alert() { screen::close_alert(screen_); }

int ScreenUi::yesno(const std::string& text, int preselected) {
  interrupted();
  return screen::yesno(screen_, kBoxStyle, text, preselected);
}

std::string ScreenUi::question(const std::string& text, const std::string& answer, int width) {
  interrupted();
  return screen::question(screen_, kBoxStyle, text, answer, width);
}

int ScreenUi::form(const std::string& text, int preselected, const std::vector<std::int16_t*>& items) {
  interrupted();
  std::vector<screen::FormItem> bound;
  // A null item still adds an entry, one bound to nothing, so the entries keep the order and count
  // of items.
  for (std::int16_t* item : items)
    bound.push_back(item ? screen::FormItem::bind(*item) : screen::FormItem::none());
  return screen::form(screen_, kBoxStyle, text, preselected, bound);
}

int ScreenUi::selection_form(const screen::SelectionLayout& layout, screen::SelectionModel& model) {
  interrupted();
  return screen::selection_form(screen_, kBoxStyle, layout, model);
}

void ScreenUi::show_title(const std::vector<TitleLabel>& labels) {
  screen::Ring ring;
  for (const TitleLabel& label : labels) {
    if (label.text.empty()) continue;  // a field needs a text
    auto kind = label.emphasised ? screen::FieldKind::emphasis : screen::FieldKind::label;
    ring.link(screen::make_field(kind, label.row, label.column, screen::kNoHotKey, label.text));
  }
  // Blanks the area first, so labels of an earlier title do not remain between the new ones.
  screen_.standard().fill(screen_.normal());
  screen::draw_ring(screen_.standard(), ring, screen::kNoField);
  screen_.show();
}

// The window is made with its first line, over the title screen, so that
// taking it away at the end puts the title back.
void ScreenUi::open_message_window() { window_wanted_ = true; }

void ScreenUi::close_message_window() {
  messages_.reset();
  // If the flag stayed set, the next message line would make a new window.
  window_wanted_ = false;
}

void ScreenUi::clear_message_window() {
  if (auto* window = message_window()) window->clear();
}

screen::MessageWindow* ScreenUi::message_window() {
  if (window_wanted_ && !messages_) {
    messages_ = std::make_unique<screen::MessageWindow>(screen_);
    // Draws the frame and blanks the inside before the first line is written.
    messages_->clear();
  }
  return messages_.get();
}

// The text is dropped without an error when no window is wanted.
void ScreenUi::message_line(const std::string& text) {
  if (auto* window = message_window()) window->scrollmsg(text);
}

void ScreenUi::failure_line(const std::string& text) {
  if (auto* window = message_window()) window->failmsg(text);
}

}  // namespace install
