#pragma once
// Making sure the shared `glob` program can be found: placed under the
// root's etc directory, or pointed at by a GLOB line in AUTOEXEC.BAT.
#include "install/session.h"

namespace install {

// Asked at most once per run, and only when `glob` is set, GLOB is not set
// and the program is not in place yet.
void offer_glob(Session& session);

}  // namespace install
