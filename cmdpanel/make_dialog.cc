/*
 * Builds the widgets of the make dialog, sets them from remembered choices and turns their state
 * into a make command. Widgets and build step are tied together only by numeric ids: layOut
 * attaches them, control() finds widgets by them, and controlState files checks and texts under
 * them for build_make_command. restore and build mirror each other, since the keys and indexes
 * that build stores are the ones restore reads back. layOut has to run before either, because they
 * look the widgets up by id.
 */
#include "cmdpanel/make_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cmdpanel/control_id.h"

namespace cmdpanel {

using namespace make_id;

namespace {

// Returns the widget with its own type, so that it can be made, given its id and placed in a
// layout within one expression.
template <typename W>
W* with_id(W* widget, int id) {
  set_control_id(widget, id);
  return widget;
}

QPlainTextEdit* macro_field(int id) {
  auto* edit = with_id(new QPlainTextEdit, id);
  // Tab moves on to the next control instead of entering a tab character in a definition.
  edit->setTabChangesFocus(true);
  // Four lines of text in the current font plus 10 pixels; a line spacing of 15 gives a height of
  // 70.
  edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 10);
  return edit;
}

}  // namespace

// One bit of the template id selects the control kit; the arrangement of the controls is the same
// for both.
MakeDialog::MakeDialog(PanelContext& ctx, std::string command, const CommandRecord& record, int template_id)
    : CommandDialog(ctx, std::move(command), record, template_id) {
  layOut(*control_kit((template_id & kAlternativeTemplate) != 0));
}

// Edit fields and push buttons are created without a parent; adding them to a layout installed on
// the dialog or on one of its panels gives them their owner.
void MakeDialog::layOut(ControlKit& kit) {
  auto check = [&kit](const char* text, int id) { return with_id(kit.check(text), id); };
  auto* layout = new QVBoxLayout(this);

  // Radio buttons of one group; ids first_id onwards.
  auto group = [this, &kit](const QString& title, int first_id, std::initializer_list<const char*> texts) {
    QWidget* panel = kit.panel(title);
    auto* box = new QVBoxLayout(panel);
    box->setSpacing(2);
    // The button group makes these radio buttons exclusive among themselves. It is not a widget,
    // so it takes no part in the layout and is owned by the dialog.
    auto* buttons = new QButtonGroup(this);
    int id = first_id;
    for (const char* text : texts) {
      // Ids count up with the texts, so the texts must stand in the order of the id constants and
      // of the letters in RadioGroup. For "On error" that is 44 for -S, 45 for -k and 46 for -i.
      QAbstractButton* b = with_id(kit.radio(text), id++);
      buttons->addButton(b);
      box->addWidget(b);
    }
    return panel;
  };

  auto* targets_row = new QHBoxLayout;
  QLabel* targets_label = kit.label("&Targets:");
  auto* targets = with_id(new QLineEdit, kTargets);
  // The buddy makes the label's mnemonic move the focus to the edit field.
  targets_label->setBuddy(targets);
  targets_row->addWidget(targets_label);
  targets_row->addWidget(targets, 1);
  layout->addLayout(targets_row);

  // Makefile names and the start-up directory.
  auto* files_row = new QHBoxLayout;
  QWidget* makefile = kit.panel("Makefile");
  auto* makefile_box = new QGridLayout(makefile);
  // These two buttons share a grid with an edit field, so group() does not fit here, but they need
  // the same exclusivity.
  auto* makefile_buttons = new QButtonGroup(this);
  QAbstractButton* default_makefile = with_id(kit.radio("Default"), kDefaultMakefile);
  QAbstractButton* other_makefile = with_id(kit.radio("Other (-f):"), kOtherMakefile);
  makefile_buttons->addButton(default_makefile);
  makefile_buttons->addButton(other_makefile);
  makefile_box->addWidget(default_makefile, 0, 0);
  makefile_box->addWidget(other_makefile, 1, 0);
  makefile_box->addWidget(with_id(new QLineEdit, kMakefileNames), 1, 1);
  files_row->addWidget(makefile, 1);

  QWidget* startup = kit.panel("Start-up directory");
  auto* startup_box = new QGridLayout(startup);
  startup_box->addWidget(check("&Change directory at startup (-c):", kChangeDirectory), 0, 0, 1, 2);
  // The label has an id as well, yet controlState takes nothing from it, as it is neither a button
  // nor an edit field.
  startup_box->addWidget(with_id(kit.label("Directory:"), kDirectoryLabel), 1, 0);
  startup_box->addWidget(with_id(new QLineEdit, kDirectory), 1, 1);
  files_row->addWidget(startup, 1);
  layout->addLayout(files_row);

  // Macro definitions.
  QWidget* macros = kit.panel("Macro definitions");
  auto* macro_box = new QGridLayout(macros);
  QLabel* before_label = kit.label("Defined &before processing makefile:");
  QLabel* after_label = kit.label("Defined &after processing makefile:");
  QPlainTextEdit* before = macro_field(kDefinedBefore);
  QPlainTextEdit* after = macro_field(kDefinedAfter);
  before_label->setBuddy(before);
  after_label->setBuddy(after);
  QLabel* before_note = kit.label("(Makefile macro def'ns override these macro def'ns)");
  QLabel* after_note = kit.label("(These macro def'ns override makefile macro def'ns)");
  macro_box->addWidget(before_label, 0, 0);
  macro_box->addWidget(before, 1, 0);
  macro_box->addWidget(before_note, 2, 0);
  macro_box->addWidget(after_label, 0, 1);
  macro_box->addWidget(after, 1, 1);
  macro_box->addWidget(after_note, 2, 1);
  layout->addWidget(macros);

  auto* options = new QGridLayout;
  options->addWidget(group("Update", kExecute,
                           {"Execute the associated recipe lines", "Touch the target file only (-t)",
                            "Display the recipe lines only (-n)"}),
                     0, 0);
  options->addWidget(group("On error", kTerminate,
                           {"Terminate the make (-S)", "Continue at next independent target (-k)",
                            "Continue at next target (Ignore errors) (-i)"}),
                     0, 1);
  QWidget* environment = group("Environment", kEnvBefore,
                               {"&Read environment before processing makefile",
                                "Rea&d environment after processing makefile (-e)", "Don't read the e&nvironment (-E)"});
  // The cast relies on group() giving its panel a QVBoxLayout. The check box joins the panel but
  // not the button group, so it can be set along with any of the radio buttons.
  static_cast<QVBoxLayout*>(environment->layout())
      ->addWidget(check("Export make&file macro def'ns to the environment (-x)", kExport));
  options->addWidget(environment, 1, 0);
  // These buttons, 51 to 53, have no option letters; their index picks the program to run instead.
  options->addWidget(group("Memory model", kSmall, {"&Small", "&Large", "32-bit E&xtended"}), 1, 1);

  QWidget* rules = kit.panel("Rules");
  auto* rules_box = new QVBoxLayout(rules);
  rules_box->addWidget(check("&Ignore default rules (-r)", kIgnoreRules));
  rules_box->addWidget(check("&Unconditional update (-u)", kUnconditional));
  rules_box->addStretch();
  options->addWidget(rules, 2, 0);
  QWidget* display = kit.panel("Display");
  auto* display_box = new QVBoxLayout(display);
  display_box->setSpacing(2);
  display_box->addWidget(check("Display built-in rules &only (-V)", kBuiltinOnly));
  display_box->addWidget(check("Display &processed makefile (-p)", kProcessed));
  display_box->addWidget(check("Display &verbose info (-v)", kVerbose));
  display_box->addWidget(check("Don't displa&y commands (-s)", kSilent));
  options->addWidget(display, 2, 1);
  layout->addLayout(options);

  auto* buttons = new QHBoxLayout;
  auto* launch = with_id(new QPushButton("Launch!"), button_id::kLaunch);
  // As the default button, it is pressed by Enter in a one-line field.
  launch->setDefault(true);
  buttons->addWidget(launch);
  buttons->addWidget(with_id(new QPushButton("Cancel"), button_id::kCancel));
  buttons->addStretch();
  buttons->addWidget(with_id(new QPushButton("About..."), button_id::kAbout));
  buttons->addWidget(with_id(new QPushButton("Help..."), button_id::kHelp));
  layout->addLayout(buttons);
}

ControlState MakeDialog::controlState() const {
  ControlState state;
  // The search goes through all levels, so controls inside the panels are found too. The text of a
  // disabled field is also collected; the build step ignores it while the button belonging to it
  // is off.
  for (QWidget* w : findChildren<QWidget*>()) {
    int id = control_id(w);
    if (id == 0) continue;
    // Only checked buttons enter the set; an unchecked one also fails both edit field tests and
    // leaves no trace. Push buttons such as "Launch!" are not checkable and so stay out.
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isCheckable() && button->isChecked())
      state.checked.insert(id);
    else if (auto* line = qobject_cast<QLineEdit*>(w))
      state.text[id] = line->text().toStdString();
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
      state.text[id] = edit->toPlainText().toStdString();
  }
  return state;
}

BuildResult MakeDialog::build(std::string& program, std::string& arguments) {
  MakeCommand command = build_make_command(controlState(), shellMode());
  // Choices are stored whatever the result. A build that stops for a blank directory still stores
  // what was processed before it, while "-f", which comes later, keeps its old entry.
  if (saveOptions()) {
    for (const auto& [key, value] : command.remembered) commandSection().put_integer(key, value);
  }
  // A too_long result gets no message here; the caller learns of it from the return value.
  if (command.result == BuildResult::stopped && !command.message.empty())
    message(QString::fromStdString(command.message), QMessageBox::Warning);
  // Both are set for every result, so after a stop they may hold only part of a command.
  program = command.program;
  arguments = command.arguments;
  return command.result;
}

void MakeDialog::choose(const RadioGroup& group, int index) {
  // A damaged profile may hold any number; the first button stands in for
  // one outside the group, so that no control of another group is touched.
  if (index < 0 || index > 2) index = 0;
  // Without the limit above, index 5 in kErrorGroup would reach 44 + 5 = 49, a button of the
  // environment group. Checking one button clears the others of its group through the
  // QButtonGroup.
  if (auto* b = qobject_cast<QAbstractButton*>(control(group.first_id + index))) b->setChecked(true);
}

void MakeDialog::restore() {
  // The remembered choices count only while SaveOptions is on; else every
  // control starts from its default.
  ProfileSection& section = commandSection();
  // A 0 stands for an unchecked box, the first radio button of a group or the default makefile, so
  // it serves as the default for every kind of control.
  auto stored = [this, &section](const std::string& key) { return saveOptions() ? section.get_integer(key, 0) : 0; };
  auto set = [this](int id, bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(control(id))) b->setChecked(on);
  };
  set(stored("-f") == 1 ? kOtherMakefile : kDefaultMakefile, true);
  set(kChangeDirectory, stored("-c") != 0);
  // The keys come from the same option_key as in the build step, so each box reads the entry that
  // was written for it.
  for (const CheckOption* c : {&kRuleChecks[0], &kRuleChecks[1], &kExportCheck, &kDisplayChecks[0],
                               &kDisplayChecks[1], &kDisplayChecks[2], &kDisplayChecks[3]})
    set(c->id, stored(option_key(c->letter)) != 0);
  // Every group gets a chosen button, which the build step needs at least for the memory model.
  for (const RadioGroup* g : {&kUpdateGroup, &kErrorGroup, &kEnvironmentGroup, &kModelGroup})
    choose(*g, stored(g->key));
  // Brings the edit fields into line with the buttons just set, without relying on a notification
  // from them.
  enableFields();
}

// Needs layOut to have run, since both edit fields must exist.
void MakeDialog::enableFields() {
  auto checked = [this](int id) {
    auto* b = qobject_cast<QAbstractButton*>(control(id));
    return b && b->isChecked();
  };
  control(kMakefileNames)->setEnabled(checked(kOtherMakefile));
  control(kDirectory)->setEnabled(checked(kChangeDirectory));
}

void MakeDialog::controlNotify(int id) {
  // Both makefile buttons are named, so that a switch in either direction updates the field.
  if (id == kDefaultMakefile || id == kOtherMakefile || id == kChangeDirectory) enableFields();
}

}  // namespace cmdpanel
