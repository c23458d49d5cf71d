#include "make/engine_state.h"

namespace mk {

EngineState::EngineState()
    : disk(std::make_unique<RealDisk>()), runner(std::make_unique<ChildCommandRunner>()) {}

}  // namespace mk
