/*
 * Carries one command's dialog from its saved settings to a launched program. The constructor
 * loads the ini file and fixes the modes, and setUp, which must wait until the controls exist,
 * connects them by id and restores their state. A launch then passes through the subclass's
 * prepare, build and finish steps, any of which can stop it, before run hands the request to
 * run_command. Both profile sections work on the one ini_ object, so a single save writes the
 * changes made through either.
 */
#include "cmdpanel/command_dialog.h"

#include <QAbstractButton>
#include <QUrl>
#include <cstdlib>

#include "cmdpanel/about_box.h"
#include "cmdpanel/command_icon.h"
#include "cmdpanel/command_runner.h"
#include "cmdpanel/control_id.h"
#include "cmdpanel/message_box.h"

namespace cmdpanel {

// The initializers depend on the members' declaration order: ini_ must exist before the two
// sections that refer to it, and pipe_to_more_ before close_mode_. When output is piped to more, a
// close mode of 0 (wait) becomes 1 (wait after failure); other modes stay as the record gives
// them.
CommandDialog::CommandDialog(PanelContext& ctx, std::string command, const CommandRecord& record, int template_id)
    : ctx_(ctx),
      command_(std::move(command)),
      template_id_(template_id),
      ini_(IniFile::load(ctx.ini_path)),
      settings_(ini_, "cmdpanel"),
      command_section_(ini_, command_),
      save_options_(settings_.get_integer("SaveOptions", 0) == 1),
      pipe_to_more_(settings_.get_integer("PipeToMore", 0) == 1 && record.pipe_to_more_allowed),
      close_style_(settings_.get_integer("CloseStyle", 0)),
      shell_mode_(std::getenv("SHELL") != nullptr),
      show_mode_(record.show_mode),
      close_mode_(record.close_mode == 0 && pipe_to_more_ ? 1 : record.close_mode) {
  // Uses the record's id rather than template_id_, cut to its low twelve bits, so an added 16384
  // would not change the icon.
  setWindowIcon(command_icon(record.template_id & 0xfff));
}

namespace {
QString settings_not_saved(const std::filesystem::path& file, const std::string& reason) {
  // Both texts go into one arg call, so a "%2" inside a file name is not taken for a placeholder.
  return QString("Cannot save the settings in %1: %2")
      .arg(QString::fromStdString(file.string()), QString::fromStdString(reason));
}
}  // namespace

// Every change is saved (and a failure shown) at the launch that made it;
// this is only the last try.
CommandDialog::~CommandDialog() { ini_.save(); }

void CommandDialog::saveSettings() {
  std::string reason = ini_.save();
  // A failed save leaves the file marked as changed, so later launches try again even though the
  // box is not repeated.
  if (reason.empty() || save_failure_shown_) return;
  save_failure_shown_ = true;
  message(settings_not_saved(ini_.path(), reason), QMessageBox::Warning);
}

QWidget* CommandDialog::control(int id) const { return find_control(this, id); }

void CommandDialog::setUp() {
  setWindowTitle(caption());
  setObjectName(windowClass());
  for (QWidget* w : findChildren<QWidget*>()) {
    int id = control_id(w);
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (button && id == button_id::kLaunch) connect(button, &QAbstractButton::clicked, this, &CommandDialog::launch);
    if (button && id == button_id::kCancel) connect(button, &QAbstractButton::clicked, this, &QDialog::reject);
    if (button && id == button_id::kAbout) connect(button, &QAbstractButton::clicked, this, &CommandDialog::about);
    if (button && id == button_id::kHelp) connect(button, &QAbstractButton::clicked, this, &CommandDialog::help);
    // Controls without an id count as 0 and stop here, along with the common buttons.
    if (id <= 32) continue;
    // Keyboard choices in a radio group change a button without a click, so
    // the notification follows the state.
    if (button && button->isCheckable())
      connect(button, &QAbstractButton::toggled, this, [this, id] { controlNotify(id); });
    else if (button)
      connect(button, &QAbstractButton::clicked, this, [this, id] { controlNotify(id); });
  }
  // Comes after the connections, so a checkable control that restore switches reaches
  // controlNotify through its toggled signal.
  restore();
}

void CommandDialog::message(const QString& text, QMessageBox::Icon icon) {
  show_message(this, windowTitle(), text, icon);
}

void CommandDialog::launch() {
  const bool pipe_to_more = pipe_to_more_;
  try {
    launchSteps();
  } catch (const std::bad_alloc&) {
    message(kOutOfMemory, QMessageBox::Critical);
  }
  pipe_to_more_ = pipe_to_more;
}

void CommandDialog::launchSteps() {
  // The command's own name is the program unless build chooses another.
  std::string program = command_;
  std::string arguments;
  if (prepare() == -1) return;
  switch (build(program, arguments)) {
    case BuildResult::too_long:
      message(kCommandLineTooLong, QMessageBox::Warning);
      return;
    case BuildResult::stopped:
      return;
    case BuildResult::ready:
      break;
  }
  if (finish() == -1) return;
  // With close mode -1 nothing is run or saved, but the close style below still applies.
  if (close_mode_ != -1) {
    if (save_options_) saveSettings();
    // After a failed start the dialog stays as it is, so the user can correct something and launch
    // again.
    if (!run(program, arguments)) return;
  }
  // Style 1 minimizes the dialog and 2 closes it; any other value leaves it open.
  if (close_style_ == 1) showMinimized();
  if (close_style_ == 2) done(QDialog::Accepted);
}

bool CommandDialog::run(const std::string& program, const std::string& arguments) {
  ScriptRequest request;
  request.shell_mode = shell_mode_;
  request.program = program;
  request.arguments = arguments;
  request.pipe_to_more = pipe_to_more_;
  request.close_mode = close_mode_;
  request.title = windowTitle().toStdString();
  request.command = command_;
  RunResult result = run_command(request, show_mode_, ctx_, settings_);
  if (!result.started) message(QString("%1\n%2").arg(kCannotExecute, QString::fromStdString(result.problem)),
                               QMessageBox::Critical);
  // Needed even when the start failed or saving options is off, since run_command receives
  // settings_ and the script step may have changed it.
  saveSettings();
  return result.started;
}

void CommandDialog::about() {
  AboutBox box(windowIcon(), this);
  box.exec();
}

void CommandDialog::help() {
  // For make this is make.html in the program's folder.
  std::filesystem::path file = ctx_.program_dir / (command_ + ".html");
  if (!ctx_.open_document(QUrl::fromLocalFile(QString::fromStdString(file.string()))))
    message(QString("Cannot open help file %1").arg(QString::fromStdString(file.string())), QMessageBox::Warning);
}

}  // namespace cmdpanel
