/*
 * Keeps the environment strings in their order, with a map from name to position for quick lookup.
 * Each change must leave the map in step with the vector: set replaces in place or appends, while
 * remove rebuilds the map.
 */
#include "make/environment.h"

extern char** environ;

namespace mk {

Environment::Environment(const std::vector<std::string>& strings) : strings_(strings) { reindex(); }

Environment Environment::from_process() {
  std::vector<std::string> strings;
  for (char** e = environ; e && *e; ++e) strings.emplace_back(*e);
  return Environment(strings);
}

std::string_view Environment::name_of(const std::string& entry) const {
  std::string_view view(entry);
  // Without a "=", find gives npos and substr returns the whole string as the name.
  return view.substr(0, view.find('='));
}

void Environment::reindex() {
  index_.clear();
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    index_.emplace(std::string(name_of(strings_[i])), i);  // the first of duplicates wins
  }
}

std::optional<std::string> Environment::get(std::string_view name) const {
  auto it = index_.find(std::string(name));
  if (it == index_.end()) return std::nullopt;
  const std::string& entry = strings_[it->second];
  std::size_t eq = entry.find('=');
  return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

bool Environment::set(std::string_view name, std::string_view value) {
  if (name.empty() || name.find('=') != std::string_view::npos) return false;
  std::string entry;
  entry.reserve(name.size() + 1 + value.size());
  entry.append(name).append("=").append(value);
  auto it = index_.find(std::string(name));
  if (it != index_.end()) {
    strings_[it->second] = std::move(entry);
  } else {
    // The size before push_back is the position the new string will take, so the map entry has to
    // be made first.
    index_.emplace(std::string(name), strings_.size());
    strings_.push_back(std::move(entry));
  }
  return true;
}

void Environment::remove(std::string_view name) {
  auto it = index_.find(std::string(name));
  if (it == index_.end()) return;
  strings_.erase(strings_.begin() + static_cast<long>(it->second));
  // Erasing moves the later strings down, for instance from position 2 to 1, so their map entries
  // are stale until the rebuild.
  reindex();
}

}  // namespace mk
