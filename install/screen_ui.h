#pragma once
// The installer's screen on the text-screen layer.
#include <memory>

#include "install/screen/dialogs.h"
#include "install/ui.h"

namespace install {

// Each box first asks the interrupt question when Control-C was pressed
// while no box waited for a key.
class ScreenUi : public Ui {
 public:
  // The style of every box: a margin of 3 columns.
  static constexpr int kBoxStyle = -1;

  explicit ScreenUi(screen::Screen& screen);

  int lines() const override { return screen_.lines(); }
  int alert(const std::string& text, int seconds) override;
  void close_alert() override;
  int yesno(const std::string& text, int preselected) override;
  std::string question(const std::string& text, const std::string& answer, int width) override;
  int form(const std::string& text, int preselected,
           const std::vector<std::int16_t*>& items) override;
  int selection_form(const screen::SelectionLayout& layout, screen::SelectionModel& model) override;
  void show_title(const std::vector<TitleLabel>& labels) override;
  void open_message_window() override;
  void close_message_window() override;
  void clear_message_window() override;
  void message_line(const std::string& text) override;
  void failure_line(const std::string& text) override;
  void suspend() override { screen_.suspend(); }
  void resume() override { screen_.resume(); }
  void shut_down() override { screen_.shut_down(); }

 private:
  // The window once it is wanted, made on first use; null before.
  screen::MessageWindow* message_window();
  screen::Screen& screen_;
  bool window_wanted_ = false;
  std::unique_ptr<screen::MessageWindow> messages_;
};

}  // namespace install
