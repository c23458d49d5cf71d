#pragma once
// What the installer asks of its screen: boxes, forms, the title screen and
// the message window. The program runs on a text-screen implementation; the
// tests run the same steps on one that answers from a script.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "install/screen/selection_model.h"

namespace install {

// One label of the title screen. Column -1 centres the text, -2 - N places it
// right-aligned N columns from the edge.
struct TitleLabel {
  int row = 0;
  int column = 0;
  std::string text;
  bool emphasised = false;
};

class Ui {
 public:
  virtual ~Ui() = default;

  // Number of screen lines.
  virtual int lines() const = 0;

  // A message box. seconds 0: a CONTINUE button and a wait for a key;
  // positive: shown that long; negative: left on the screen until the next
  // box or close_alert. 0, or -1 when the box could not be made.
  virtual int alert(const std::string& text, int seconds) = 0;
  // Takes away a box that alert left on the screen.
  virtual void close_alert() = 0;
  // 1 for YES, 0 for NO, -1 when the box could not be made.
  virtual int yesno(const std::string& text, int preselected) = 0;
  // An input box whose field starts with `answer`; width 0 makes the field
  // as wide as the text. The accepted answer without trailing blanks.
  virtual std::string question(const std::string& text, const std::string& answer, int width) = 0;
  // A form of marked-up text. Each item is taken, in order, by the next
  // input field, check box or radio group; a null item binds nothing. The
  // cursor starts on field `preselected` (from 1). The chosen button's
  // number (from 1), 0 for Escape, -1 when the form could not be made.
  virtual int form(const std::string& text, int preselected,
                   const std::vector<std::int16_t*>& items) = 0;
  // The option form or the file form over the model, until the user
  // continues. 0, or -1 when the form could not be made.
  virtual int selection_form(const screen::SelectionLayout& layout,
                             screen::SelectionModel& model) = 0;

  // The title screen: drawn over the whole screen and shown.
  virtual void show_title(const std::vector<TitleLabel>& labels) = 0;
  // The framed message window under the title, and one progress line in it.
  virtual void open_message_window() = 0;
  virtual void close_message_window() = 0;
  // Empties the message window; the next line goes to its top.
  virtual void clear_message_window() = 0;
  virtual void message_line(const std::string& text) = 0;
  // The same in the window's highlighted attribute, for failures.
  virtual void failure_line(const std::string& text) = 0;

  // Around a child program: the terminal is given back with the cursor on
  // the last line, then the whole screen is repainted.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // At the end: cursor shown, screen cleared, terminal given back.
  virtual void shut_down() = 0;

  // Run when the user presses Control-C while a box waits for a key; the
  // box goes on afterwards unless the hook ends the program.
  void set_interrupt_hook(std::function<void()> hook) { interrupt_hook_ = std::move(hook); }

 protected:
  void interrupted() {
    if (interrupt_hook_) interrupt_hook_();
  }

 private:
  std::function<void()> interrupt_hook_;
};

}  // namespace install
