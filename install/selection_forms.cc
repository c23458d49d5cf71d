/*
 * Runs two selection forms, one over options and one over the files of a set. Each form function
 * builds a model over the session's data and passes it to session.ui, which works through the
 * model's methods. The models write their changes straight into the session, so no separate step
 * applies the result. Free space is measured once before a form opens, while the required space is
 * worked out anew for each space line.
 */
#include "install/selection_forms.h"

#include <algorithm>
#include <cctype>

#include "install/file_list.h"
#include "install/messages.h"
#include "install/termination.h"

namespace install {
namespace {

using Choice = screen::SelectionModel::Choice;

// Alone this byte is not valid UTF-8, so to_cells() turns it into the check mark.
constexpr char kMark = '\xFB';  // the check mark of the PC character set
// Screen lines the option form needs besides its option lines.
constexpr int kOptionFormFrame = 14;

// The cast matters: tolower() is undefined for negative values other than EOF, and a plain char
// can be negative.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

class OptionModel : public screen::SelectionModel {
 public:
  struct Option {
    // Index into session.variables; it also gives the letter of the option's set, 1 being 'a' and
    // 2 being 'b'.
    int variable;
    // The variable's value when the form was opened, which Choice::defaults puts back.
    std::int16_t default_value;
    std::int64_t size;
    std::string text;
  };

  OptionModel(Session& session, std::vector<Option> options, std::int64_t available)
      : session_(session), options_(std::move(options)), available_(available) {}

  int count() const override { return static_cast<int>(options_.size()); }
  std::string line(int item) const override {
    const Option& option = options_.at(static_cast<std::size_t>(item));
    return format(" %c  %8lld  %-50s", value(option) != 0 ? kMark : ' ',
                  static_cast<long long>(option.size), option.text.c_str());
  }
  void toggle(int item) override {
    std::int16_t& v = session_.variables[options_.at(static_cast<std::size_t>(item)).variable];
    // Any nonzero value counts as chosen, so 5 becomes 0 and the next toggle makes it 1.
    v = v != 0 ? 0 : 1;
  }
  void choose(Choice choice) override {
    for (const Option& option : options_)
      session_.variables[option.variable] =
          choice == Choice::all ? 1 : choice == Choice::none ? 0 : option.default_value;
  }
  // The qualifier is needed because this member hides the free function of the same name.
  std::string space_line() const override { return install::space_line(required(), available_); }

 private:
  std::int16_t value(const Option& option) const { return session_.variables[option.variable]; }
  // Entries selected in any chosen option's set, each counted once.
  std::int64_t required() const {
    // Collects the set letters of the chosen options: variables 1 and 3 give 'a' and 'c'.
    std::string chosen;
    for (const Option& option : options_)
      if (value(option) != 0) chosen += static_cast<char>('a' + option.variable - 1);
    std::int64_t total = 0;
    // The outer loop runs over entries, not options: an entry of 4096 bytes selected in both a and
    // c adds 4096 once, so the options' sizes cannot simply be added up.
    for (const ListEntry& entry : session_.list.entries)
      if (std::any_of(chosen.begin(), chosen.end(), [&entry](char set) { return selected_in(entry, set); }))
        total += entry.allocated;
    return total;
  }

  Session& session_;
  std::vector<Option> options_;
  std::int64_t available_;
};

// Shows the entries of one set and changes their selection in that set. The model keeps pointers
// into list_.entries, so entries must not be added, removed or reordered while it exists.
class FileModel : public screen::SelectionModel {
 public:
  FileModel(FileList& list, char set, std::int64_t available) : list_(list), set_(set), available_(available) {
    for (ListEntry& entry : list_.entries)
      if (in_set(entry, set_)) items_.push_back(&entry);
  }

  int count() const override { return static_cast<int>(items_.size()); }
  std::string line(int item) const override {
    const ListEntry& entry = *items_.at(static_cast<std::size_t>(item));
    std::string name(display_name(entry.path));
    return format(" %c  %6lld  %-12s  %-50s", selected_in(entry, set_) ? kMark : ' ',
                  static_cast<long long>(entry.allocated), name.c_str(), entry.brief.c_str());
  }
  void toggle(int item) override {
    ListEntry& entry = *items_.at(static_cast<std::size_t>(item));
    select_in(entry, set_, !selected_in(entry, set_));
  }
  void choose(Choice choice) override {
    for (ListEntry* entry : items_) {
      bool by_default = entry->default_sets.find(set_) != std::string::npos;
      // Choice::none makes both tests false and so deselects the entry.
      select_in(*entry, set_, choice == Choice::all || (choice == Choice::defaults && by_default));
    }
  }
  std::string space_line() const override { return install::space_line(set_size(list_, set_), available_); }

 private:
  FileList& list_;
  char set_;
  std::int64_t available_;
  std::vector<ListEntry*> items_;
};

}  // namespace

rt::DiskSpace root_disk_space(Session& session) {
  auto space = rt::disk_space(session.state.root);
  if (!space) {
    session.ui.alert(format("ERROR\nBad ROOTDIR \"%s\".", session.state.root.c_str()), 0);
    // Relies on terminate() not returning, since space is empty here and is dereferenced below.
    terminate(session, 1);
  }
  return *space;
}

std::int64_t available_bytes(Session& session) {
  return static_cast<std::int64_t>(root_disk_space(session).free_bytes);
}

// Signed values let the remainder go below zero: 500 required with 300 available shows -200.
std::string space_line(std::int64_t required, std::int64_t available) {
  return format("Space  required: %lld  available: %lld  remaining: %lld", static_cast<long long>(required),
                static_cast<long long>(available), static_cast<long long>(available - required));
}

void options_form(Session& session, const std::vector<OptionLine>& lines) {
  // A screen of 25 lines allows 11 options. The size is cast to int so that the comparison also
  // holds on a screen of fewer than 14 lines, where the limit is negative.
  if (static_cast<int>(lines.size()) > session.ui.lines() - kOptionFormFrame)
    fatal_report(session, "too many options", "setup_options(2)");
  std::vector<OptionModel::Option> options;
  for (const OptionLine& line : lines)
    options.push_back({line.variable, session.variables[line.variable],
                       set_size(session.list, static_cast<char>('a' + line.variable - 1)), line.text});
  OptionModel model(session, std::move(options), available_bytes(session));
  // A negative result is taken as lack of memory.
  if (session.ui.selection_form({"Select Options", "        Size   Option", false}, model) < 0)
    fatal_report(session, kOutOfMemory, "options(1)");
}

void files_select(Session& session, char set) {
  set = lower(set);
  std::int64_t available = available_bytes(session);
  // Must come before the model is made, because the model points at entries by their place in the
  // list. The new order stays in the session's list; files with equal display names keep their
  // relative order.
  std::stable_sort(session.list.entries.begin(), session.list.entries.end(),
                   [](const ListEntry& a, const ListEntry& b) { return display_name(a.path) < display_name(b.path); });
  FileModel model(session.list, set, available);
  if (session.ui.selection_form({"Select Files", "      Size  File          Brief", true}, model) < 0)
    fatal_report(session, kOutOfMemory, "files_select(1)");
}

}  // namespace install
