#pragma once
// The dialog of make: one control per option of make, the choices
// remembered in the [make] section, and the build step that turns them into
// make's command line.
#include <QButtonGroup>

#include "cmdpanel/command_dialog.h"
#include "cmdpanel/control_kit.h"

namespace cmdpanel {

inline constexpr int kMakeTemplate = 12;

class MakeDialog : public CommandDialog {
 public:
  MakeDialog(PanelContext& ctx, std::string command, const CommandRecord& record, int template_id);

  // The states of every check box, radio button and edit field.
  ControlState controlState() const;

 protected:
  QString caption() const override { return "VLM Make"; }
  QString windowClass() const override { return "VLM_Make"; }
  BuildResult build(std::string& program, std::string& arguments) override;
  void controlNotify(int id) override;
  void restore() override;

 private:
  void layOut(ControlKit& kit);
  void choose(const RadioGroup& group, int index);
  void enableFields();
};

}  // namespace cmdpanel
