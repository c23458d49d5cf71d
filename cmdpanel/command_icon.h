#pragma once
// The icons of the commands, drawn rather than stored.
#include <QIcon>

namespace cmdpanel {

QIcon command_icon(int icon_id);

}  // namespace cmdpanel
