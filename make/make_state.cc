/*
 * Fills a new run-state's environment from the process or given strings.
 */
#include "make/make_state.h"

namespace mk {

MakeState::MakeState() : environment(Environment::from_process()) {}

MakeState::MakeState(const std::vector<std::string>& strings) : environment(strings) {}

}  // namespace mk
