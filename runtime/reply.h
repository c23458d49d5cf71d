#pragma once
#include <string_view>

namespace rt {

// 1 for an affirmative reply ("^[yY]"), 0 for a negative one ("^[nN]"),
// -1 for anything else.
int classify_reply(std::string_view reply);

}  // namespace rt
