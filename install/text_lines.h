#pragma once
#include <string_view>

namespace install {

// The first line of `rest` without its line feed; `rest` goes on after it.
inline std::string_view take_line(std::string_view& rest) {
  std::size_t nl = rest.find('\n');
  std::string_view line = rest.substr(0, nl);
  rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
  return line;
}

}  // namespace install
