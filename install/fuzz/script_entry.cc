/*
 * Puts one fuzz input through the script language in three ways on the same session: as statements
 * that are skipped, as an expression from the start of each line, and as text for both expansions.
 * AnsweringUi answers its boxes at once with fixed or preselected values, so no run waits for a
 * user.
 */
#include "install/fuzz/script_entry.h"

#include <string>

#include "install/expression.h"
#include "install/interpreter.h"
#include "install/script.h"
#include "install/session.h"
#include "install/template_expand.h"
#include "install/text_expand.h"

namespace install {
namespace {

class AnsweringUi : public Ui {
 public:
  int lines() const override { return 25; }
  int alert(const std::string&, int) override { return 0; }
  void close_alert() override {}
  int yesno(const std::string&, int preselected) override { return preselected; }
  std::string question(const std::string&, const std::string& answer, int) override { return answer; }
  int form(const std::string&, int, const std::vector<std::int16_t*>&) override { return 1; }
  int selection_form(const screen::SelectionLayout&, screen::SelectionModel& model) override {
    // Every line drawn and every choice made once, as a user might.
    for (int item = 0; item < model.count(); ++item) {
      (void)model.line(item);
      model.toggle(item);
    }
    model.choose(screen::SelectionModel::Choice::defaults);
    (void)model.space_line();
    return 0;
  }
  void show_title(const std::vector<TitleLabel>&) override {}
  void open_message_window() override {}
  void close_message_window() override {}
  void clear_message_window() override {}
  void message_line(const std::string&) override {}
  void failure_line(const std::string&) override {}
  void suspend() override {}
  void resume() override {}
  void shut_down() override {}
};

}  // namespace

void fuzz_script(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  AnsweringUi ui;
  Session session(ui);
  session.state.root = session.state.home = "c:/prod";
  session.state.temp = "c:/prod/tmp";
  session.state.boot = "c:";
  session.state.boot_known = true;

  Script script;
  script.assign(text, "fuzz.scr");
  // run_block returns true at an `end if` that no `if` opened; the position then goes to the end
  // of that line and the loop goes on. Without a further line feed it becomes npos, past the text,
  // and the next call returns false. A ScriptError is an expected result of bad input.
  try {
    while (run_block(session, script, false)) script.pos = script.text.find('\n', script.pos) ;
  } catch (const ScriptError&) {
  }

  // evaluate moves a copy of the position, so `start` goes on by one line whatever it does.
  for (std::size_t start = 0; start < script.text.size();) {
    std::size_t pos = start;
    evaluate(script.text, pos, session.variables);
    std::size_t nl = script.text.find('\n', start);
    start = nl == std::string::npos ? script.text.size() : nl + 1;
  }
  expand_text(session, script.text);
  expand_value(session, script.text);
}

}  // namespace install
