#pragma once
// The table that makes the dialog of a template: one slot per template id.
#include <array>
#include <memory>

#include "cmdpanel/command_dialog.h"

namespace cmdpanel {

using DialogMaker = std::unique_ptr<CommandDialog> (*)(PanelContext&, const std::string& command,
                                                       const CommandRecord&, int template_id);

extern const std::array<DialogMaker, kTemplateSlots> kDialogFactory;

inline constexpr const char* kCannotFindStartupProc = "Cannot find startup proc";

// The set-up dialog of the record's template (with `alternative`, the one
// drawn with the shaded controls). nullptr, after the message "Cannot find
// startup proc", for an empty slot; nullptr and no message for a template
// id outside the table.
std::unique_ptr<CommandDialog> create_dialog(PanelContext& ctx, const std::string& command,
                                             const CommandRecord& record, bool alternative);

}  // namespace cmdpanel
