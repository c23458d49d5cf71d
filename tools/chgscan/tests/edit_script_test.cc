// Applying the edit script to the first file must give the second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "random_edits.h"
#include "testsupport/test_support.h"

namespace {

using chgscan_test::random_bytes;
using test_support::read_file;
using test_support::RunResult;
using test_support::ScratchDir;
using chgscan_test::with_random_edits;

// "dS N\n" deletes N bytes from position S; "aP N\n", N bytes and "\n" add
// the bytes after position P. Positions count in the original, commands
// come in order. nullopt when the script is malformed or out of order.
std::optional<std::string> apply_script(const std::string& original, const std::string& script) {
  std::string result;
  // Position next - 1 is the last byte already copied or deleted. copy_up_to and the 'd' branch
  // move next forward, so the original is walked once.
  std::size_t next = 1;  // 1-based position of the next original byte to copy
  std::size_t at = 0;
  // Reads digits up to `stop` and moves `at` past it; on failure `at` stays where it was.
  auto number = [&](char stop) -> std::optional<std::size_t> {
    std::size_t end = script.find(stop, at);
    if (end == std::string::npos || end == at) return std::nullopt;
    std::string digits = script.substr(at, end - at);
    // std::stoull would accept leading blanks and a sign, so anything but digits is turned away
    // first.
    if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    at = end + 1;
    return std::stoull(digits);
  };
  auto copy_up_to = [&](std::size_t last) {  // copies the original through position `last`
    // After "d5 3" next is 8: a `last` of 7 copies nothing and passes, while 6 would reach back
    // into the deleted bytes and fails.
    if (last + 1 < next || last > original.size()) return false;
    result.append(original, next - 1, last + 1 - next);
    next = last + 1;
    return true;
  };
  // With original "abcdef" and script "d2 1\na4 1\nX\n", the first command copies "a" and sets
  // next to 3, the second copies "cd" and adds "X", and the final copy adds "ef", giving "acdXef".
  while (at < script.size()) {
    char command = script[at++];
    // number() moves `at`, so the position has to be read before the count.
    auto position = number(' ');
    auto count = number('\n');
    if (!position || !count) return std::nullopt;
    if (command == 'd') {
      // Position 0 is tested first because subtracting 1 from it would wrap around.
      if (*position == 0 || !copy_up_to(*position - 1)) return std::nullopt;
      if (*position + *count - 1 > original.size()) return std::nullopt;
      next = *position + *count;
    } else if (command == 'a') {
      if (!copy_up_to(*position)) return std::nullopt;
      // Added bytes are taken by count, since they may hold line feeds or text that looks like a
      // command.
      if (at + *count >= script.size() || script[at + *count] != '\n') return std::nullopt;
      result.append(script, at, *count);
      at += *count + 1;
    } else {
      return std::nullopt;
    }
  }
  // Copies what follows the last command. An empty script comes straight here and gives the whole
  // original.
  if (!copy_up_to(original.size())) return std::nullopt;
  return result;
}

struct Pair {
  std::string name, a, b;
};

std::vector<Pair> pairs() {
  std::vector<Pair> list;
  std::string base = random_bytes(3000, 11);
  std::string text = random_bytes(3000, 12, true);
  // Overwrites with.size() bytes, so the length stays the same; at 2999 just the last of the 3000
  // bytes changes.
  auto replaced = [](std::string s, std::size_t at, const std::string& with) { return s.replace(at, with.size(), with); };
  list.push_back({"empty first", "", text.substr(0, 40)});
  list.push_back({"empty second", text.substr(0, 40), ""});
  list.push_back({"change at the start", base, replaced(base, 0, "\x01")});
  list.push_back({"change at the end", base, replaced(base, 2999, "\x01")});
  list.push_back({"change in the middle", text, replaced(text, 1500, "###")});
  list.push_back({"insertion at the start", text, "####" + text});
  list.push_back({"insertion at the end", text, text + "####"});
  list.push_back({"deletion at the start", text, text.substr(7)});
  list.push_back({"deletion at the end", text, text.substr(0, 2993)});
  list.push_back({"insertion near the start", base, base.substr(0, 3) + "\n\n\n" + base.substr(3)});
  list.push_back({"deletion near the end", base, base.substr(0, 2900) + base.substr(2910)});
  // 25 inserted bytes are more than the 20 offsets AgreementSearch::find tries in its second
  // window.
  list.push_back({"insertion of 25 bytes", text, text.substr(0, 1000) + std::string(25, '#') + text.substr(1000)});
  list.push_back({"insertion of 500 bytes", base, base.substr(0, 100) + random_bytes(500, 13) + base.substr(100)});
  list.push_back({"deletion of 300 bytes", base, base.substr(0, 500) + base.substr(800)});
  // Sizes run from 5000 to 10000 bytes with 4 to 9 edits; odd seeds make edits of at most 3 bytes,
  // even seeds of at most 40.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::string original = random_bytes(4000 + 1000 * seed, 100 + seed);
    list.push_back({"random edits " + std::to_string(seed), original,
                    with_random_edits(original, seed, 3 + static_cast<int>(seed), seed % 2 ? 3 : 40)});
  }
  // Repetitive text agrees again in odd places.
  std::string lines;
  for (int n = 0; n < 300; ++n) lines += "line " + std::to_string(n % 17) + "\n";
  list.push_back({"repetitive lines", lines, with_random_edits(lines, 9, 10, 8)});
  return list;
}

RunResult script_for(const ScratchDir& dir, const std::string& a, const std::string& b) {
  test_support::RunOptions options;
  options.directory = dir.path();
  return test_support::run_program({TOOL_PATH, "-n", a, b}, options);
}

void expect_script_turns(const ScratchDir& dir, const std::string& name, const std::string& a_name,
                         const std::string& b_name) {
  std::string a = read_file(a_name), b = read_file(b_name);
  RunResult r = script_for(dir, a_name, b_name);
  // Status 0 is expected for equal files and 1 for different ones.
  EXPECT_EQ(r.status, a == b ? 0 : 1) << name << r.err;
  auto rebuilt = apply_script(a, r.out);
  // The assertion leaves this function before the empty optional is dereferenced; the caller's
  // loop still goes on to its next pair.
  ASSERT_TRUE(rebuilt.has_value()) << name << ": malformed script";
  EXPECT_TRUE(*rebuilt == b) << name << ": script does not rebuild the second file";
}

TEST(EditScript, TurnsTheFirstFileIntoTheSecond) {
  ScratchDir dir;
  for (const Pair& pair : pairs()) {
    expect_script_turns(dir, pair.name, dir.write("a", pair.a), dir.write("b", pair.b));
    // Swapping turns insertions into deletions and the reverse. Both files are overwritten here,
    // after the first comparison has finished with them.
    expect_script_turns(dir, pair.name + " (swapped)", dir.write("a", pair.b), dir.write("b", pair.a));
  }
}

TEST(EditScript, RealBinaries) {
  ScratchDir dir;
  // The program itself and a copy with bytes patched, inserted and removed.
  std::string program = read_file(TOOL_PATH);
  // The fixed offsets below depend on this size: byte 100 exists, and the erased range starts
  // behind the text inserted in the middle.
  ASSERT_GT(program.size(), 10000u);
  std::string patched = program;
  patched[100] ^= 0x5a;
  patched.insert(patched.size() / 2, "inserted bytes");
  patched.erase(patched.size() - 5000, 64);
  patched[patched.size() - 1] ^= 1;
  expect_script_turns(dir, "patched copy", TOOL_PATH, dir.write("patched", patched));

  // Two different programs of the system.
  std::vector<std::string> found;
  // Takes the first two names that exist as regular files; a host with fewer fails the assertion
  // below.
  for (const char* name : {"/usr/bin/cmp", "/usr/bin/diff", "/usr/bin/env", "/bin/ls", "/bin/cat"})
    if (std::filesystem::is_regular_file(name) && found.size() < 2) found.push_back(name);
  ASSERT_EQ(found.size(), 2u);
  expect_script_turns(dir, found[0] + " and " + found[1], found[0], found[1]);
}

}  // namespace
