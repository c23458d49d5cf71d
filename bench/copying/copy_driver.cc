// The installer's copy of one file, without a screen, for timing against
// other programs:  copy_driver MODE SOURCE DESTINATION
// MODE is "-" for a plain file or a compression mode ("$", "1", "9", "!").
// Exits 0 when the file was copied.
#include <cstdio>
#include <string>

#include "install/copying.h"
#include "install/session.h"
#include "install/ui.h"

namespace {

// Answers every question with YES and shows nothing.
class SilentUi : public install::Ui {
 public:
  int lines() const override { return 25; }
  int alert(const std::string& text, int) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 0;
  }
  void close_alert() override {}
  int yesno(const std::string&, int) override { return 1; }
  std::string question(const std::string&, const std::string& answer, int) override { return answer; }
  int form(const std::string&, int, const std::vector<std::int16_t*>&) override { return 0; }
  int selection_form(const screen::SelectionLayout&, screen::SelectionModel&) override {
    return 0;
  }
  void show_title(const std::vector<install::TitleLabel>&) override {}
  void open_message_window() override {}
  void close_message_window() override {}
  void clear_message_window() override {}
  void message_line(const std::string&) override {}
  void failure_line(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  void suspend() override {}
  void resume() override {}
  void shut_down() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: copy_driver MODE SOURCE DESTINATION\n");
    return 2;
  }
  SilentUi ui;
  install::Session session(ui);
  install::CopyFlags flags;
  flags.compression = argv[1][0] == '-' ? 0 : argv[1][0];
  return install::copy_file(session, argv[2], flags, std::string(argv[3])) ? 0 : 1;
}
