#pragma once
// Texts kept until exit, packed one after another into large blocks: a
// short text then costs its own length, not a std::string in its record
// and a heap block of its own. A kept text never moves.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace mk {

class TextPool {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  // A copy of text that lives as long as the pool.
  std::string_view keep(std::string_view text) {
    if (text.empty()) return {};
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
      // A block is filled only within the room reserved for it, so that
      // it is never reallocated under the texts already kept in it.
      blocks_.emplace_back().reserve(std::max(kBlockSize, text.size()));
    }
    std::string& block = blocks_.back();
    std::size_t at = block.size();
    block.append(text);
    return std::string_view(block).substr(at);
  }

 private:
  std::deque<std::string> blocks_;  // a deque: blocks never move either
};

}  // namespace mk
