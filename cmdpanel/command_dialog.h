#pragma once
// The dialog shared by every command cmdpanel presents: its settings, the
// common buttons, and the launch sequence that calls a subclass's prepare,
// build and finish steps and then runs the command.
#include <QDialog>
#include <QMessageBox>
#include <string>

#include "cmdpanel/command_table.h"
#include "cmdpanel/ini_file.h"
#include "cmdpanel/make_command_line.h"
#include "cmdpanel/panel_context.h"
#include "cmdpanel/profile_section.h"

namespace cmdpanel {

// Ids of the buttons every command dialog has.
namespace button_id {
constexpr int kLaunch = 1, kCancel = 2, kAbout = 11, kHelp = 12;
}

inline constexpr const char* kCommandLineTooLong = "Command line too long";
inline constexpr const char* kOutOfMemory = "Out of memory";

class CommandDialog : public QDialog {
 public:
  CommandDialog(PanelContext& ctx, std::string command, const CommandRecord& record, int template_id);
  ~CommandDialog() override;

  // Called once the controls exist: the title, the buttons, the
  // notifications of controls above id 32, and the restore step.
  void setUp();

  // The launch sequence ("Launch!"); pipe-to-more is as before afterwards,
  // whatever the steps did with it.
  void launch();
  void about();
  void help();
  // Beeps and shows a modal box captioned with the dialog's title.
  void message(const QString& text, QMessageBox::Icon icon);

  bool shellMode() const { return shell_mode_; }
  bool saveOptions() const { return save_options_; }
  bool pipeToMore() const { return pipe_to_more_; }
  int closeStyle() const { return close_style_; }
  int closeMode() const { return close_mode_; }
  int templateId() const { return template_id_; }
  const std::string& command() const { return command_; }
  QWidget* control(int id) const;

 protected:
  // The template's caption, which becomes the dialog's title.
  virtual QString caption() const = 0;
  virtual QString windowClass() const = 0;
  // -1 stops the launch.
  virtual int prepare() { return 1; }
  // Chooses the program and sets its argument text.
  virtual BuildResult build(std::string& program, std::string& arguments) = 0;
  // -1 stops the launch.
  virtual int finish() { return 1; }
  // A control above id 32 was clicked or changed.
  virtual void controlNotify(int /*id*/) {}
  virtual void restore() {}

  ProfileSection& commandSection() { return command_section_; }

 private:
  void launchSteps();
  bool run(const std::string& program, const std::string& arguments);
  // Writes cmdpanel.ini when it changed; the first failure of a session is
  // shown, later ones would only repeat it.
  void saveSettings();

  PanelContext& ctx_;
  std::string command_;
  int template_id_;
  IniFile ini_;
  ProfileSection settings_;         // [cmdpanel]
  ProfileSection command_section_;  // [make]
  bool save_options_;
  bool pipe_to_more_;
  int close_style_;
  bool shell_mode_;
  int show_mode_;
  int close_mode_;
  bool save_failure_shown_ = false;
};

}  // namespace cmdpanel
