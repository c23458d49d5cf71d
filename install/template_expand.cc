#include "install/template_expand.h"

#include <vector>

#include "install/directories.h"

namespace install {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The parts of a braced text separated by line feeds; missing parts are empty.
std::vector<std::string_view> parts(std::string_view text, std::size_t count) {
  std::vector<std::string_view> result;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) break;
    result.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
  result.push_back(text);
  result.resize(count);
  return result;
}

// The choice for the button a form returned: the Nth text that follows a
// tab (running to the next line feed or the end), nothing for Escape.
std::string choice(std::string_view form_text, int number) {
  int seen = 0;
  for (std::size_t tab = form_text.find('\t'); tab != std::string_view::npos;
       tab = form_text.find('\t', tab + 1)) {
    if (++seen != number) continue;
    std::size_t end = form_text.find('\n', tab + 1);
    return std::string(form_text.substr(tab + 1, end == std::string_view::npos ? end : end - tab - 1));
  }
  return "";
}

}  // namespace

std::string expand_value(Session& session, std::string_view text) {
  std::string out;
  Ui& ui = session.ui;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i++];
    if (c != '$') {
      out += c;
      continue;
    }
    if (i == text.size()) break;  // "$" at the end gives nothing
    char code = text[i++];
    if (code == 'r' || code == 't') {
      const std::string& directory = code == 'r' ? ask_root(session) : ask_temp(session);
      out += directory;
      if (!directory.empty() && is_separator(directory.back()) && i < text.size() &&
          is_separator(text[i]))
        ++i;
      continue;
    }
    if (code == 'v' && i < text.size() && text[i] >= '1' && text[i] <= '9') {
      out += text[i++];
      continue;
    }
    bool braced_code = code == 'Y' || code == '?' || code == 'c';
    if (code != '{' && !braced_code) {
      out += code;  // "$$" and any other character
      continue;
    }
    if (braced_code) {
      if (i == text.size() || text[i] != '{') continue;  // the code yields nothing
      ++i;
    }
    std::size_t close = text.find('}', i);
    if (close == std::string_view::npos) continue;  // the text after "{" is copied
    std::string_view inside = text.substr(i, close - i);
    i = close + 1;
    switch (code) {
      case '{': ui.alert(std::string(inside), 0); break;
      case 'Y': {
        auto p = parts(inside, 3);
        out += ui.yesno(std::string(p[2]), 1) == 1 ? p[0] : p[1];
        break;
      }
      case '?': {
        auto p = parts(inside, 2);
        out += ui.question(std::string(p[1]), std::string(p[0]), 0);
        break;
      }
      case 'c': out += choice(inside, ui.form(std::string(inside), 1, {})); break;
    }
  }
  return out;
}

}  // namespace install
