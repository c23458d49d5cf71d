/*
 * Reads and writes integers and text under one fixed section name; the calls go straight to the
 * shared IniFile, so nothing is cached here.
 */
#include "cmdpanel/profile_section.h"

#include <cctype>
#include <climits>

namespace cmdpanel {

int ProfileSection::get_integer(std::string_view key, int fallback) const {
  auto value = file_.get(section_, key);
  if (!value) return fallback;
  const std::string& v = *value;
  std::size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) {
    n = n * 10 + (v[i] - '0');
    // Stopping one past INT_MAX keeps n from overflowing however many digits follow, yet lets
    // -2147483648 through exactly; 99999999999999 stops after ten digits and is clamped below.
    if (n > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

std::string ProfileSection::get_text(std::string_view key, std::string_view fallback) const {
  auto value = file_.get(section_, key);
  return value ? *value : std::string(fallback);
}

void ProfileSection::put_integer(std::string_view key, int value) {
  file_.put(section_, key, std::to_string(value));
}

void ProfileSection::put_text(std::string_view key, std::string_view text) {
  file_.put(section_, key, text);
}

}  // namespace cmdpanel
