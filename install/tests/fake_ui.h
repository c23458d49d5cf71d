#pragma once
// A screen for tests: records every call as a line of text and answers
// boxes from a list given beforehand.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/ui.h"

namespace install::testing {

class FakeUi : public Ui {
 public:
  // Answers in order: "1"/"0" for yes/no boxes, the typed text for input
  // boxes, "N" or "N,v1,v2,..." for forms (the values go to the bound
  // items in order, "-" leaves one as it is). An empty answer to an input box keeps its
  // preset text, as Enter alone does. A selection form takes an answer
  // "select:A1 A2 ..." whose actions run in order: a number toggles that
  // item (from 0), "all", "default" and "none" choose the button as if
  // answered YES; then the form continues. The answer "^C" raises
  // Control-C (signal 2) and tells the interrupt hook, as the screen does
  // when a signal breaks its key wait, then takes the next answer.
  explicit FakeUi(std::vector<std::string> answers = {}, int lines = 25)
      : answers_(answers.begin(), answers.end()), lines_(lines) {}

  // One line per call: "alert <seconds>: <text>", "close", "yesno <pre>:
  // <text>", "question [<answer>]: <text>", "form <pre>: <text>",
  // "title", "message: <text>", "failure: <text>", "suspend", "resume", "shutdown", and the
  // window calls.
  std::vector<std::string> calls;
  std::vector<TitleLabel> title;
  // Called with the text of each message box after it is recorded, in
  // place of the key a person would press (a test may change files here).
  std::function<void(const std::string&)> on_alert;
  // Runs with the text of each yes/no box before its answer is taken, as
  // a user would change something while the box waits.
  std::function<void(const std::string&)> on_yesno;

  bool answers_left() const { return !answers_.empty(); }
  // The calls whose line starts with the prefix.
  std::vector<std::string> calls_starting(const std::string& prefix) const;
  bool saw(const std::string& line) const;

  int lines() const override { return lines_; }
  int alert(const std::string& text, int seconds) override;
  void close_alert() override { calls.push_back("close"); }
  int yesno(const std::string& text, int preselected) override;
  std::string question(const std::string& text, const std::string& answer, int width) override;
  int form(const std::string& text, int preselected,
           const std::vector<std::int16_t*>& items) override;
  // Recorded as "selection <title>: <space line>" when the form opens and
  // "selection end: <space line>" when it closes, with each line as
  // "selection line: <line>" after the last action.
  int selection_form(const screen::SelectionLayout& layout, screen::SelectionModel& model) override;
  void show_title(const std::vector<TitleLabel>& labels) override;
  void open_message_window() override { calls.push_back("open window"); }
  void close_message_window() override { calls.push_back("close window"); }
  void clear_message_window() override { calls.push_back("clear window"); }
  void message_line(const std::string& text) override { calls.push_back("message: " + text); }
  void failure_line(const std::string& text) override { calls.push_back("failure: " + text); }
  void suspend() override { calls.push_back("suspend"); }
  void resume() override { calls.push_back("resume"); }
  void shut_down() override { calls.push_back("shutdown"); }

 private:
  std::string next_answer(const std::string& call);
  std::deque<std::string> answers_;
  int lines_;
};

}  // namespace install::testing
