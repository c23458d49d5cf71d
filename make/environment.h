#pragma once
// The environment that make's child programs see. It starts as a copy of
// make's own environment; .EXPORT, -x, command-line macros and MAKEFLAGS
// change it, and the recipe runner passes as_vector() to every child.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mk {

class Environment {
 public:
  Environment() = default;
  // Strings of the form NAME=value (a string without "=" is a name with an
  // empty value), in order.
  explicit Environment(const std::vector<std::string>& strings);
  // A copy of this process's environment.
  static Environment from_process();

  // The value, or nullopt when the name is not set.
  std::optional<std::string> get(std::string_view name) const;
  // Sets or replaces NAME=value; false for a name that cannot be exported
  // (empty or containing "=").
  bool set(std::string_view name, std::string_view value);
  void remove(std::string_view name);

  // The strings as written ("NAME=value" or a bare name), in order.
  const std::vector<std::string>& strings() const { return strings_; }
  // The vector for a child program.
  std::vector<std::string> as_vector() const { return strings_; }

 private:
  std::string_view name_of(const std::string& entry) const;
  void reindex();
  std::vector<std::string> strings_;
  std::unordered_map<std::string, std::size_t> index_;  // name -> position
};

}  // namespace mk
