/*
 * Finds the maker function for a record's template id, calls it and sets the new dialog up before
 * returning it.
 */
#include "cmdpanel/dialog_factory.h"

#include "cmdpanel/make_dialog.h"
#include "cmdpanel/message_box.h"

namespace cmdpanel {

namespace {
std::unique_ptr<CommandDialog> make_make_dialog(PanelContext& ctx, const std::string& command,
                                                const CommandRecord& record, int template_id) {
  return std::make_unique<MakeDialog>(ctx, command, record, template_id);
}
}  // namespace

const std::array<DialogMaker, kTemplateSlots> kDialogFactory = [] {
  // The braces set every slot to null, which create_dialog tests for. A further dialog needs its
  // own slot filled here.
  std::array<DialogMaker, kTemplateSlots> table{};
  table[kMakeTemplate] = make_make_dialog;
  return table;
}();

std::unique_ptr<CommandDialog> create_dialog(PanelContext& ctx, const std::string& command,
                                             const CommandRecord& record, bool alternative) {
  // Must come before the cast, which would turn a negative id into a huge index.
  if (record.template_id < 0 || record.template_id >= kTemplateSlots) return nullptr;
  DialogMaker maker = kDialogFactory[static_cast<std::size_t>(record.template_id)];
  if (!maker) {
    show_message(nullptr, "CmdPanel", kCannotFindStartupProc, QMessageBox::Critical);
    return nullptr;
  }
  // The table is indexed by the plain id; only the maker sees the offset, so id 5 becomes 16389.
  int template_id = record.template_id + (alternative ? kAlternativeTemplate : 0);
  std::unique_ptr<CommandDialog> dialog = maker(ctx, command, record, template_id);
  dialog->setUp();
  return dialog;
}

}  // namespace cmdpanel
