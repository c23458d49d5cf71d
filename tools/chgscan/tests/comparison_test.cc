// The walk must give the same output however the inputs are buffered: tiny
// buffers refill in the middle of windows, of context and of read-back runs.
#include "comparison.h"

#include <gtest/gtest.h>

#include "output_sink.h"
#include "random_edits.h"
#include "testsupport/test_support.h"

namespace chgscan {
namespace {

using chgscan_test::random_bytes;
using test_support::ScratchDir;
using chgscan_test::with_random_edits;

// Runs one comparison without starting a process and returns its whole output. The capacity is the
// buffer size given to both sources, and `different` must not be null, as it is always written.
std::string compare_in_process(const std::string& a, const std::string& b, bool edit_script,
                               std::int64_t context, std::size_t capacity, bool* different) {
  ByteSource first(a, capacity), second(b, capacity);
  EXPECT_TRUE(first.open() && second.open());
  std::string captured;
  OutputSink out([&](std::string_view bytes) { captured.append(bytes); });
  ChangeWriter writer(out, edit_script);
  *different = Comparison(first, second, writer, context).run();
  // Short output is still in the sink's buffer at this point and would be missing from the
  // returned string.
  out.flush();
  return captured;
}

TEST(Comparison, OutputDoesNotDependOnBufferSize) {
  ScratchDir dir;
  struct Pair {
    std::string a, b;
  };
  // The pairs cover small edits, long insertions, unrelated contents and text.
  std::vector<Pair> pairs;
  std::string base = random_bytes(20000, 7);
  pairs.push_back({base, with_random_edits(base, 1, 12, 4)});
  pairs.push_back({base, with_random_edits(base, 2, 6, 400)});   // long insertions grow differences
  // The edited copy comes first here, so bytes that were inserted show up as deletions.
  pairs.push_back({with_random_edits(base, 3, 8, 30), base});
  pairs.push_back({base, random_bytes(15000, 8)});               // no agreement at all
  std::string text = random_bytes(5000, 9, true);
  pairs.push_back({text, with_random_edits(text, 4, 20, 2)});

  for (std::size_t p = 0; p < pairs.size(); ++p) {
    std::string a = dir.write("a" + std::to_string(p), pairs[p].a);
    std::string b = dir.write("b" + std::to_string(p), pairs[p].b);
    for (bool script : {false, true}) {
      // Width 0 takes the path that reports a change without widening it, unless the difference
      // has grown. With 1000, a change far from both ends of the files covers more than 2000
      // bytes, which is more than the small capacity of 1024.
      for (std::int64_t context : {0, 3, 40, 1000}) {
        bool different_large = false, different_small = false;
        std::string large = compare_in_process(a, b, script, context, ByteSource::kDefaultCapacity,
                                               &different_large);
        std::string small = compare_in_process(a, b, script, context, 1024, &different_small);
        // Every pair must produce a change; otherwise two empty outputs would match and the
        // comparison below would prove nothing.
        EXPECT_TRUE(different_large) << p;
        EXPECT_EQ(different_large, different_small);
        EXPECT_EQ(large, small) << "pair " << p << " script " << script << " context " << context;
      }
    }
  }
}

}  // namespace
}  // namespace chgscan
