/*
 * Text is copied in one left-to-right pass that turns escapes and "$" names into their values.
 * Inserted values go straight to the output and are not scanned again, so a "$" or backslash
 * inside one stays literal.
 */
#include "install/text_expand.h"

#include <array>
#include <cctype>

#include "install/directories.h"

namespace install {
namespace {

enum class BuiltIn { boot, product, root, home, temp, install };
// The order must match BuiltIn, because a matching index is cast straight to the enum.
constexpr std::array<std::string_view, 6> kBuiltInNames = {"boot", "product", "root",
                                                           "home", "temp",    "install"};

std::string built_in_value(Session& session, BuiltIn which) {
  RunState& state = session.state;
  switch (which) {
    // The drive is looked up before state.boot is read, so expanding this name works on the
    // session.
    case BuiltIn::boot:
      find_boot_drive(session, ".");
      return state.boot;
    case BuiltIn::product: return "";
    case BuiltIn::root: return state.root;
    case BuiltIn::home: return state.home;
    case BuiltIn::temp: return state.temp;
    case BuiltIn::install: return state.install_drive;
  }
  return "";
}

}  // namespace

std::string expand_text(Session& session, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
      out += text[i + 1];
      i += 2;
      continue;
    }
    if (c == '$') {
      std::size_t end = i + 1;
      while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end]))) ++end;
      std::string_view name = text.substr(i + 1, end - i - 1);
      bool found = false;
      for (std::size_t b = 0; !name.empty() && b < kBuiltInNames.size() && !found; ++b) {
        // The first prefix match wins: "$h" gives home, while "$roots" is longer than "root",
        // matches nothing and is copied unchanged.
        if (kBuiltInNames[b].substr(0, name.size()) == name) {
          out += built_in_value(session, static_cast<BuiltIn>(b));
          found = true;
        }
      }
      if (!found) out += text.substr(i, end - i);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  return out;
}

}  // namespace install
