#include "make/file_lookup.h"

#include <algorithm>
#include <memory>

#include "make/tests/engine_fixture.h"
#include "make/tests/make_command_fixture.h"

namespace mk::testing {
namespace {

class FileLookupTest : public EngineTest {
 protected:
  // dir : entries, as a .SOURCE line leaves it.
  void source_list(const std::string& name, std::initializer_list<std::string> directories) {
    rule_block* r = rule_of(state, cell(name));
    // The order of these prerequisites is the search order, so callers list directories by
    // priority.
    for (const std::string& d : directories) prereq_add(state, r->prereqs, &cell(d), false);
  }
  // The found path; an empty one stands for the name itself.
  static std::string path(const target_cell& c) { return cell_path(c); }
  target_cell& found(const std::string& name) {
    target_cell& c = cell(name);
    find_file(state, c);
    return c;
  }
};

TEST_F(FileLookupTest, SuffixListIsSearchedBeforeTheGeneralOne) {
  source_list(".SOURCE.c", {"src", "lib"});
  source_list(".SOURCE", {".NULL", "obj"});
  disk->write("lib/x.c", 100);
  disk->write("obj/y.o", 200);
  struct Row {
    const char* name;
    const char* path;
    TimeStamp time;
  };
  // Each missing file still gets a path: the first candidate of its list. For new.c that is
  // src/new.c; for z.o it is the bare name, as .NULL leads the general list.
  const Row rows[] = {
      {"x.c", "lib/x.c", 100},
      {"y.o", "obj/y.o", 200},
      {"new.c", "src/new.c", 0},  // missing: placed in the first directory listed
      {"z.o", "z.o", 0},          // .NULL first: the name itself
      {"/abs/x.c", "/abs/x.c", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    target_cell& c = found(row.name);
    EXPECT_EQ(path(c), row.path);
    EXPECT_EQ(c.time, row.time);
    // Time 0 with the flag set is a finished answer, "does not exist", and not an unsearched cell.
    EXPECT_TRUE(c.status & kCellTimeValid);
  }
}

TEST_F(FileLookupTest, NameWithoutSuffixUsesTheNullList) {
  source_list(".SOURCE.NULL", {"bin"});
  disk->write("bin/tool", 50);
  EXPECT_EQ(found("tool").found_path, "bin/tool");
  // A dot in a directory is no suffix of the file.
  disk->write("bin/sub.d/tool", 60);
  EXPECT_EQ(found("sub.d/tool").found_path, "bin/sub.d/tool");
}

TEST_F(FileLookupTest, ListMadeAfterALookUpIsSearched) {
  disk->write("src/a.c", 10);
  disk->write("src/b.c", 20);
  EXPECT_EQ(found("a.c").time, 0);
  source_list(".SOURCE.c", {"src"});
  target_cell& b = found("b.c");
  EXPECT_EQ(b.found_path, "src/b.c");
  EXPECT_EQ(b.time, 20);
}

TEST_F(FileLookupTest, WithoutAnySourceListTheNameIsUsed) {
  disk->write("plain", 70);
  target_cell& c = found("plain");
  EXPECT_EQ(cell_path(c), "plain");
  EXPECT_EQ(c.time, 70);
}

TEST_F(FileLookupTest, ValidTimeIsReadAgainFromTheFoundPath) {
  source_list(".SOURCE.c", {"src"});
  disk->write("src/x.c", 100);
  target_cell& c = found("x.c");
  disk->write("src/x.c", 300);
  // Without this the cache would still answer 100.
  clear_member_time_cache(state);  // as after a command
  find_file(state, c);
  EXPECT_EQ(c.time, 300);
  EXPECT_EQ(disk->stats["/w/src/x.c"], 2);
  // The second lookup goes straight to src/x.c; the bare name is not tried at all.
  EXPECT_EQ(disk->stats["/w/x.c"], 0);
}

TEST_F(FileLookupTest, NameLookedUpTwiceBetweenCommandsIsReadOnce) {
  disk->write("x.c", 100);
  // A scratch cell first (as inference tests a candidate), then the real one.
  target_cell scratch;
  // This cell is local to the test, so a count of one read shows that the cache goes by path and
  // not by cell.
  scratch.name = "x.c";
  find_file(state, scratch);
  EXPECT_EQ(found("x.c").time, 100);
  EXPECT_EQ(disk->stats["/w/x.c"], 1);
  // A command may have changed it: read again.
  clear_member_time_cache(state);
  disk->write("x.c", 200);
  cell("x.c").status &= ~kCellTimeValid;
  EXPECT_EQ(found("x.c").time, 200);
  EXPECT_EQ(disk->stats["/w/x.c"], 2);
}

TEST_F(FileLookupTest, VerboseTracesEachCandidate) {
  // The search stops at the first hit, and the bare name is not among the candidates unless .NULL
  // is listed.
  state.verbose = true;
  source_list(".SOURCE.c", {"src", "lib"});
  disk->write("lib/x.c", 100);
  found("x.c");
  EXPECT_EQ(out.str(),
            ">>> checking for src/x.c - file does not exist\n"
            ">>> checking for lib/x.c - file exists\n");
}

TEST_F(FileLookupTest, JoinAlwaysInsertsTheSeparator) {
  EXPECT_EQ(join_path(state, "dir/", "x"), "dir//x");
  EXPECT_EQ(join_path(state, "", "x"), "x");
  // Of the two characters only the first, the backslash, is used for joining.
  state.dirsepstr = "\\/";
  EXPECT_EQ(join_path(state, "d", "x"), "d\\x");
}

// A disk that reads every batch it is given at once and keeps the names.
class BatchDisk : public FakeDisk {
 public:
  struct Reading : TimesReading {
    std::vector<TimeStamp> times;
    TimeStamp time(std::size_t i) override { return times.at(i); }
  };
  std::vector<std::string> batch;
  std::unique_ptr<TimesReading> read_times(std::vector<const std::string*> paths) override {
    auto reading = std::make_unique<Reading>();
    for (const std::string* path : paths) {
      batch.push_back(*path);
      reading->times.push_back(time_of(*path));
    }
    return reading;
  }
};

class TimesAheadTest : public FileLookupTest {
 protected:
  TimesAheadTest() {
    auto batch_disk = std::make_unique<BatchDisk>();
    batching = batch_disk.get();
    disk = batching;
    state.engine.disk = std::move(batch_disk);
    state.engine.runner = std::make_unique<RecordingRunner>(*disk);
    runner = static_cast<RecordingRunner*>(state.engine.runner.get());
  }
  std::vector<std::string> sorted_batch() const {
    std::vector<std::string> names = batching->batch;
    std::sort(names.begin(), names.end());
    return names;
  }
  BatchDisk* batching = nullptr;
};

TEST_F(TimesAheadTest, GoalsReadTheirFilesAtOnceAndCommandsMakeThemStale) {
  rule("all", {"a.o", "b.o"});
  rule("a.o", {"a.c"}, {"touch a.o"});
  rule("b.o", {"b.c"}, {"touch b.o"});
  rule("other.o", {"other.c"}, {"touch other.o"});  // no goal leads here
  disk->write("a.c", 100);
  disk->write("a.o", 50);
  disk->write("b.c", 100);
  disk->write("b.o", 200);
  disk->clock = 300;
  EXPECT_EQ(make({"all"}), 0);
  EXPECT_EQ(sorted_batch(), (std::vector<std::string>{"a.c", "a.o", "all", "b.c", "b.o"}));
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"touch a.o"}));
  // a.c served from the batch; once a.o's recipe ran, a.o and then b.o
  // (looked at after it) come from the disk.
  EXPECT_EQ(disk->stats.count("/w/a.c"), 0u);
  EXPECT_EQ(disk->stats["/w/a.o"], 1);
  EXPECT_EQ(disk->stats["/w/b.o"], 1);
  EXPECT_EQ(cell("a.o").time, 301);  // the runner moves the clock on
}

TEST_F(TimesAheadTest, EveryRuleOfADoubleColonChainIsFollowed) {
  double_colon("lib", {"a.c"}, {"touch lib"});
  double_colon("lib", {"b.c"}, {"touch lib"});
  for (const char* name : {"a.c", "b.c", "lib"}) disk->write(name, 100);
  EXPECT_EQ(make({"lib"}), 0);
  EXPECT_EQ(sorted_batch(), (std::vector<std::string>{"a.c", "b.c", "lib"}));
}

TEST_F(TimesAheadTest, FileFoundInASourceDirectoryIgnoresTheNameReadAhead) {
  source_list(".SOURCE.c", {"src"});
  rule("x.o", {"x.c"}, {"touch x.o"});
  disk->write("x.c", 100);      // read ahead under the bare name
  disk->write("src/x.c", 300);  // the file the search finds
  disk->write("x.o", 200);
  disk->clock = 400;
  EXPECT_EQ(make({"x.o"}), 0);
  EXPECT_EQ(sorted_batch(), (std::vector<std::string>{"x.c", "x.o"}));
  EXPECT_EQ(cell("x.c").found_path, "src/x.c");
  EXPECT_EQ(runner->lines(), (std::vector<std::string>{"touch x.o"}));
}

TEST_F(MakeCommandTest, DollarLessNamesTheFoundPath) {
  write("src/x.c", "");
  write("makefile",
        ".SOURCE.c : src\n"
        "x.o : x.c\n"
        "\t@echo $< $^ $@\n");
  MakeRun r = run({"-r"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "src/x.c src/x.c x.o\n");
}

}  // namespace
}  // namespace mk::testing
