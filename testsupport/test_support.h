#pragma once
// Everything the shared test-support library offers, in one include.
#include "testsupport/files.h"
#include "testsupport/run_program.h"
#include "testsupport/scratch_dir.h"
#include "testsupport/tmux_session.h"
