/*
 * Starts EngineState with the real disk and command runner, and destroys it where JobScheduler is
 * complete, as its unique_ptr requires.
 */
#include "make/engine_state.h"

#include "make/job_scheduler.h"

namespace mk {

EngineState::EngineState()
    : disk(std::make_unique<RealDisk>()), runner(std::make_unique<ChildCommandRunner>()) {}

EngineState::~EngineState() = default;

}  // namespace mk
