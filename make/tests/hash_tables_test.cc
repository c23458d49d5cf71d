/*
 * Tests the bucket hash and the macro, target and name tables. The hash is compared with a second
 * implementation of its formula, and the target table tests then use text_hash to look straight
 * into the buckets and chains. The NameIndex test needs no make state: it works on records of its
 * own and checks that erasing some names leaves the others reachable.
 */
#include "make/hash_tables.h"

#include <gtest/gtest.h>

#include "core_fixture.h"

namespace mk {
namespace {

TEST(TextHash, FollowsItsFormula) {
  // h = h * 129 + c over 16 bits, plus the length, modulo 200.
  auto reference = [](std::string_view name) {
    unsigned h = 0;
    // The bytes must be unsigned: "\xff\xfe" gives 255 * 129 + 254 + 2 = 33151, bucket 151, while
    // signed bytes would give bucket 7.
    for (unsigned char c : name) h = (h * 129 + c) & 0xFFFF;
    return ((h + name.size()) & 0xFFFF) % 200;
  };
  struct Case {
    std::string_view name;
    unsigned bucket;
  } cases[] = {
      {"", 0},
      {"a", (97 + 1) % 200},
      {"ab", (97 * 129 + 98 + 2) % 200},
      {"CFLAGS", static_cast<unsigned>(reference("CFLAGS"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(text_hash(c.name), c.bucket);
  }
  // Long names wrap at 16 bits.
  std::string long_name(300, 'z');
  EXPECT_EQ(text_hash(long_name), reference(long_name));
  EXPECT_EQ(text_hash("\xff\xfe"), reference("\xff\xfe"));
}

TEST(MacroTable, ChainsNewestFirstAndFindsByExactName) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  EXPECT_EQ(macro_lookup(s, "NOPE"), nullptr);
  macro_entry* a = macro_lookup(s, "ab", kCreate);
  macro_entry* b = macro_lookup(s, "ba", kCreate);
  // Creating a name that exists returns the entry already there.
  EXPECT_EQ(macro_lookup(s, "ab", kCreate), a);
  EXPECT_EQ(macro_lookup(s, "AB"), nullptr);  // case-sensitive
  // Same bucket when the hashes agree: the newest is at the head.
  if (text_hash("ab") == text_hash("ba")) {
    EXPECT_EQ(s.macros.buckets[text_hash("ab")], b);
    EXPECT_EQ(b->next, a);
  }
  EXPECT_EQ(macro_value(s, "ab"), "");
}

// All three names end in a.o, so they share a bucket although their directories differ; slash and
// backslash both end the directory part. New cells go to the head, hence the chain dos, nested,
// plain.
TEST(TargetTable, BucketIsChosenByTheFileNamePart) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  target_cell* plain = cell_lookup(s, "a.o", kCreate);
  target_cell* nested = cell_lookup(s, "dir/a.o", kCreate);
  target_cell* dos = cell_lookup(s, "c:x\\a.o", kCreate);
  EXPECT_NE(plain, nested);
  EXPECT_EQ(cell_lookup(s, "dir/a.o"), nested);
  unsigned bucket = text_hash("a.o");
  EXPECT_EQ(s.targets.buckets[bucket], dos);
  EXPECT_EQ(dos->next_in_bucket, nested);
  EXPECT_EQ(nested->next_in_bucket, plain);
  // The base-name lookup finds the most recently created cell.
  EXPECT_EQ(cell_lookup_base(s, "a.o"), dos);
  EXPECT_EQ(cell_lookup_base(s, "b.o"), nullptr);
}

TEST(TargetTable, ManyNamesStayFindable) {
  testing::CoreFixture f;
  MakeState& s = f.s();
  // With 200 hash values, 100000 names average 500 to a bucket, so this also exercises long
  // chains.
  for (int i = 0; i < 100000; ++i) cell_lookup(s, "obj/file" + std::to_string(i) + ".o", kCreate);
  EXPECT_EQ(s.targets.store.size(), 100000u);
  target_cell* cell = cell_lookup(s, "obj/file77777.o");
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->name, "obj/file77777.o");
}

TEST(NameIndex, EraseKeepsTheOtherNamesFindable) {
  // Renaming a cell takes it out of the index; the probe chains of the
  // names around it must survive.
  std::deque<macro_entry> records;
  // The index holds pointers into records. A deque leaves its elements in place as it grows; a
  // vector would move them and leave the pointers dangling.
  NameIndex<macro_entry> index;
  for (int i = 0; i < 3000; ++i) {
    macro_entry& entry = records.emplace_back();
    entry.name = "n" + std::to_string(i);
    EXPECT_TRUE(index.emplace(entry.name, &entry).second);
  }
  // A second emplace of "n5" is refused and must not redirect the name; the final loop finds it
  // still pointing at records[5].
  EXPECT_FALSE(index.emplace(records[5].name, &records[6]).second);
  // Removes 0, 3, ... 2997, which is 1000 of the 3000 names.
  for (int i = 0; i < 3000; i += 3) index.erase(index.find(records[i].name));
  EXPECT_EQ(index.size(), 2000u);
  for (int i = 0; i < 3000; ++i) {
    auto slot = index.find(records[i].name);
    if (i % 3 == 0) {
      EXPECT_EQ(slot, index.end()) << i;
    } else {
      ASSERT_NE(slot, index.end()) << i;
      EXPECT_EQ(slot->second, &records[i]);
    }
  }
}

}  // namespace
}  // namespace mk
