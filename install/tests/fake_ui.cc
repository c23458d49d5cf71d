/*
 * Stands in for the person at the screen: a box becomes a line in the call log, and its reply
 * comes from the front of one shared queue. Boxes that need a reply go through next_answer, which
 * logs first and throws when the queue is empty, so an unexpected question ends the run instead of
 * waiting. Message boxes take nothing from the queue.
 */
#include "install/tests/fake_ui.h"

#include <sstream>

#include "runtime/signals.h"

namespace install::testing {

std::vector<std::string> FakeUi::calls_starting(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const auto& call : calls)
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  return found;
}

bool FakeUi::saw(const std::string& line) const {
  for (const auto& call : calls)
    if (call == line) return true;
  return false;
}

std::string FakeUi::next_answer(const std::string& call) {
  calls.push_back(call);
  for (;;) {
    if (answers_.empty()) throw std::runtime_error("no answer left for: " + call);
    std::string answer = answers_.front();
    // The answer leaves the queue before the interrupt is raised, because the hook may open a box
    // of its own that takes the next answer. The loop then answers the interrupted box without
    // logging it again.
    answers_.pop_front();
    if (answer != "^C") return answer;
    rt::raise_signal(2);
    interrupted();
  }
}

int FakeUi::alert(const std::string& text, int seconds) {
  calls.push_back("alert " + std::to_string(seconds) + ": " + text);
  if (on_alert) on_alert(text);
  return 0;
}

int FakeUi::yesno(const std::string& text, int preselected) {
  if (on_yesno) on_yesno(text);
  return std::stoi(next_answer("yesno " + std::to_string(preselected) + ": " + text));
}

std::string FakeUi::question(const std::string& text, const std::string& answer, int) {
  std::string typed = next_answer("question [" + answer + "]: " + text);
  return typed.empty() ? answer : typed;
}

// The answer "2,5,-,7" returns 2, sets the first item to 5, leaves the second and sets the third
// to 7. Values beyond the item list or for null items are dropped.
int FakeUi::form(const std::string& text, int preselected, const std::vector<std::int16_t*>& items) {
  std::string answer = next_answer("form " + std::to_string(preselected) + ": " + text);
  std::istringstream in(answer);
  std::string part;
  std::getline(in, part, ',');
  int chosen = std::stoi(part);
  for (std::size_t i = 0; std::getline(in, part, ','); ++i)
    if (part != "-" && i < items.size() && items[i] != nullptr)
      *items[i] = static_cast<std::int16_t>(std::stoi(part));
  return chosen;
}

// The prefix check catches an answer list that has slipped out of step with the boxes. A bare
// "select:" changes nothing and still logs the lines.
int FakeUi::selection_form(const screen::SelectionLayout& layout, screen::SelectionModel& model) {
  std::string answer =
      next_answer("selection " + layout.title + ": " + model.space_line());
  const std::string prefix = "select:";
  if (answer.compare(0, prefix.size(), prefix) != 0)
    throw std::runtime_error("not a selection answer: " + answer);
  std::istringstream actions(answer.substr(prefix.size()));
  for (std::string action; actions >> action;) {
    if (action == "all")
      model.choose(screen::SelectionModel::Choice::all);
    else if (action == "default")
      model.choose(screen::SelectionModel::Choice::defaults);
    else if (action == "none")
      model.choose(screen::SelectionModel::Choice::none);
    else
      model.toggle(std::stoi(action));
  }
  for (int item = 0; item < model.count(); ++item) calls.push_back("selection line: " + model.line(item));
  calls.push_back("selection end: " + model.space_line());
  return 0;
}

void FakeUi::show_title(const std::vector<TitleLabel>& labels) {
  calls.push_back("title");
  title = labels;
}

}  // namespace install::testing
