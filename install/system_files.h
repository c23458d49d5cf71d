#pragma once
// The steps after the script that adapt the user's system: customized and
// configured files, the AUTOEXEC.BAT lines and the glob placement. Every
// change is offered in a yes/no box first.
#include "install/autoexec.h"
#include "install/custom_file.h"
#include "install/glob_placement.h"
