/*
 * Exercises lookup and touching of dates stored inside ar and OMF libraries, all held in memory.
 * The first tests call member_time and touch_member directly; the later ones go through find_file
 * or a whole make run, where a library's members are its prerequisites. Everything runs on the
 * fixture's state, whose library access is replaced during set-up. That state also holds the
 * cached member times, so a test that swaps a library's bytes must forget the cache first.
 * Messages pile up in err until a test clears it, which is why many checks compare the entire
 * text.
 */
#include "make/library_members.h"

#include "make/file_lookup.h"
#include "make/tests/engine_fixture.h"
#include "make/tests/library_fixture.h"
#include "make/update_engine.h"

namespace mk::testing {
namespace {

class LibraryMembersTest : public EngineTest {
 protected:
  void SetUp() override {
    libraries.install(state);
    // A fixed offset of zero keeps local time equal to UTC, so expected values such as 631152000
    // for 1 Jan 1990 hold in any time zone.
    state.libraries.environment.utc_offset_at = [](std::int64_t) { return 0; };
  }

  // The count runs on through a test. An unchanged value after a lookup shows that the cache
  // answered it.
  unsigned long opens() const { return state.libraries.environment.open_calls; }
  // Runs body; the exit status it ended make with, or -1 when it returned.
  int status_of(const std::function<void()>& body) {
    // Only MakeExit is caught; another exception escapes and fails the test. The -1 for a normal
    // return cannot be confused with the 255 of a fatal error.
    try {
      body();
    } catch (const MakeExit& e) {
      return e.status;
    }
    return -1;
  }
  // lib : lib(member)..., as the reader leaves a library prerequisite.
  target_cell& library_with(const std::string& lib, std::initializer_list<std::string> members) {
    target_cell* library = nullptr;
    for (const std::string& m : members) library = member_cell(state, lib + "(" + m + ")");
    return *library;
  }

  MemoryLibraries libraries;
};

TEST_F(LibraryMembersTest, MemberTimesComeFromTheArchiveHeaders) {
  // The slash ends a stored name, so a.o/ is looked up as a.o. The zero-dated member lies before
  // b.o to show that passing it gives no warning.
  libraries.add("lib.a", ar_archive({{"/", 1, {}}, {"a.o/", 300}, {"long_member_name.o/", 0}, {"b.o/", 400}}));
  // GNU long names: "//" table, name field "/offset".
  libraries.add("long.a", ar_archive({{"//", 0, {'v', 'e', 'r', 'y', '_', 'l', 'o', 'n', 'g', '_', 'n', 'a',
                                                  'm', 'e', '.', 'o', '/', '\n'}},
                                      {"/0", 777}}));
  struct Row {
    const char* library;
    const char* member;
    std::int64_t time;  // seconds
  };
  const Row rows[] = {
      {"lib.a", "a.o", 300},
      {"lib.a", "b.o", 400},
      {"lib.a", "c.o", 0},     // not in the library
      {"lib.a", "a", 0},       // names compare exactly
      {"long.a", "very_long_name.o", 777},
      {"absent.a", "a.o", 0},  // the library cannot be opened
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.library) + "(" + row.member + ")");
    // Each row starts from an empty cache, so its result comes from a fresh reading and not from
    // what an earlier row left behind.
    forget_member_times(state);
    EXPECT_EQ(member_time(state, row.member, row.library), from_seconds(row.time));
  }
  // A missing member and a library that cannot be opened both give time 0 without a message. Only
  // a member that is present with a zero date is warned about.
  EXPECT_EQ(err.str(), "");
}

TEST_F(LibraryMembersTest, ZeroDateWarnsOfTheEpochUnlessSilent) {
  libraries.add("lib.a", ar_archive({{"a.o/", 0}, {"b.o/", 0}}));
  // Two lookups, but one warning below: the second is answered without repeating it.
  EXPECT_EQ(member_time(state, "b.o", "lib.a"), from_seconds(0));
  EXPECT_EQ(member_time(state, "b.o", "lib.a"), from_seconds(0));
  EXPECT_EQ(err.str(), "make: Warning -- can't extract timestamp for member lib.a(b.o); using EPOCH\n");
  // a.o was only passed: its warning comes with its own first lookup.
  err.str("");
  EXPECT_EQ(member_time(state, "a.o", "lib.a"), from_seconds(0));
  EXPECT_EQ(err.str(), "make: Warning -- can't extract timestamp for member lib.a(a.o); using EPOCH\n");

  err.str("");
  // Without this, the silence below could come from the cached a.o, which has already had its
  // warning, and not from the silent attribute.
  forget_member_times(state);
  state.global_attributes |= kAttrSilent;
  EXPECT_EQ(member_time(state, "a.o", "lib.a"), from_seconds(0));
  EXPECT_EQ(err.str(), "");
}

TEST_F(LibraryMembersTest, CacheServesOneLibraryUntilACommandOrDirectoryChange) {
  libraries.add("lib.a", ar_archive({{"a.o/", 300}, {"b.o/", 400}}));
  libraries.add("other.a", ar_archive({{"a.o/", 900}}));

  EXPECT_EQ(member_time(state, "b.o", "lib.a"), from_seconds(400));
  EXPECT_EQ(member_time(state, "b.o", "lib.a"), from_seconds(400));
  EXPECT_EQ(opens(), 1u);
  // The first reading went through the whole library: a.o was passed on
  // the way to b.o, and c.o is not there.
  EXPECT_EQ(member_time(state, "a.o", "lib.a"), from_seconds(300));
  // Absence is also answered from the cache: the whole library was read, so a name not in it needs
  // no second look.
  EXPECT_EQ(member_time(state, "c.o", "lib.a"), from_seconds(0));
  EXPECT_EQ(opens(), 1u);
  // The cache belongs to lib.a: other libraries are read every time.
  EXPECT_EQ(member_time(state, "a.o", "other.a"), from_seconds(900));
  // Two lookups cost two opens, taking the count from 1 to 3. The next lookup in lib.a adds none,
  // so reading other.a did not push lib.a out of the cache.
  EXPECT_EQ(member_time(state, "a.o", "other.a"), from_seconds(900));
  EXPECT_EQ(opens(), 3u);
  EXPECT_EQ(member_time(state, "a.o", "lib.a"), from_seconds(300));
  EXPECT_EQ(opens(), 3u);

  // A command run by a recipe drops the cache.
  rule("t", {}, {"echo hi"});
  EXPECT_EQ(make({"t"}), 0);
  // Confirms that a command really ran; otherwise the extra open below would prove nothing about
  // commands.
  ASSERT_EQ(runner->log.size(), 1u);
  EXPECT_EQ(member_time(state, "a.o", "lib.a"), from_seconds(300));
  EXPECT_EQ(opens(), 4u);

  // So does a change of directory.
  disk->directories.insert("/w/sub");
  // lib.a is a relative name and may mean another file in another directory, so cached times
  // cannot be carried across. Entering and leaving each cost one new open.
  ASSERT_TRUE(enter_directory(state, "sub", false));
  EXPECT_EQ(member_time(state, "a.o", "lib.a"), from_seconds(300));
  EXPECT_EQ(opens(), 5u);
  leave_directory(state);
  EXPECT_EQ(member_time(state, "a.o", "lib.a"), from_seconds(300));
  EXPECT_EQ(opens(), 6u);
}

TEST_F(LibraryMembersTest, FileOfNeitherFormatIsAnErrorFatalUnlessKeepGoing) {
  libraries.add("bad.a", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  EXPECT_EQ(status_of([&] { member_time(state, "a.o", "bad.a"); }), 255);
  EXPECT_EQ(err.str(), "make: Error -- accessing bad.a(a.o): Invalid library format\n");
  EXPECT_EQ(status_of([&] { touch_member(state, "a.o", "bad.a"); }), 255);

  // With keep_going the same faults no longer end make: the lookup yields time 0 and the touch
  // returns 1. The two messages differ, as only the lookup names the library and member.
  state.keep_going = true;
  err.str("");
  EXPECT_EQ(member_time(state, "a.o", "bad.a"), from_seconds(0));
  EXPECT_EQ(touch_member(state, "a.o", "bad.a"), 1);
  EXPECT_EQ(err.str(),
            "make: Error -- accessing bad.a(a.o): Invalid library format\n"
            "make: Error -- Invalid library format\n");
}

TEST_F(LibraryMembersTest, DamagedLibrariesEndTheMemberListQuietly) {
  Bytes whole = ar_archive({{"a.o/", 300}, {"b.o/", 400}});
  Bytes truncated(whole.begin(), whole.end() - 40);  // b.o's header runs past the end
  Bytes huge_size = ar_archive({{"a.o/", 300}, {"b.o/", 400}});
  // The offset is the 8-byte archive magic plus 48 bytes into the first header, where the
  // ten-character size field begins. Skipping that many bytes leads far past the end, so b.o is
  // never reached while a.o keeps its date.
  std::copy_n("9999999999", 10, huge_size.begin() + 8 + 48);  // a.o claims 9999999999 bytes
  OmfWriter long_record;
  long_record.header("A.OBJ").record(0x88, Bytes(4200, 0));  // above the 4096-byte limit
  struct Row {
    const char* name;
    Bytes bytes;
    const char* member;
    std::int64_t time;  // seconds
  };
  const Row rows[] = {
      {"truncated", truncated, "a.o", 300},
      {"truncated", truncated, "b.o", 0},
      {"member past the end", huge_size, "a.o", 300},
      {"member past the end", huge_size, "b.o", 0},
      {"magic only", ar_archive({}), "a.o", 0},
      // The comment cannot be read: the library file's own time.
      {"OMF record too long", omf_library(16, {long_record.bytes}), "a.obj", 500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.member);
    // Every row reuses the name lib.a with other bytes. The cache goes by library, so it must be
    // forgotten before the lookup or the previous row's times would answer.
    libraries.add("lib.a", row.bytes);
    forget_member_times(state);
    EXPECT_EQ(member_time(state, row.member, "lib.a"), from_seconds(row.time));
  }
  EXPECT_EQ(err.str(), "");
}

TEST_F(LibraryMembersTest, TouchSetsTheMemberDateAndForgetsTheCachedTime) {
  // The reference is to the stored bytes, so the dates written by touch_member can be read back
  // from it directly.
  Bytes& archive = libraries.add("lib.a", ar_archive({{"a.o/", 300}, {"b.o/", 400}}));
  disk->clock = from_seconds(123456);
  // Puts 400 in the cache first. If the touch did not drop it, the lookup after the touch would
  // still return 400.
  EXPECT_EQ(member_time(state, "b.o", "lib.a"), from_seconds(400));
  EXPECT_EQ(touch_member(state, "b.o", "lib.a"), 0);
  EXPECT_EQ(ar_date(archive, 0), 300);
  EXPECT_EQ(ar_date(archive, 1), 123456);
  EXPECT_EQ(member_time(state, "b.o", "lib.a"), from_seconds(123456));

  // Failure is reported by the return value 1 alone; err stays empty for a missing member as well
  // as for a missing library.
  EXPECT_EQ(touch_member(state, "c.o", "lib.a"), 1);  // no such member
  EXPECT_EQ(touch_member(state, "a.o", "absent.a"), 1);
  EXPECT_EQ(err.str(), "");
}

TEST_F(LibraryMembersTest, TouchRewritesOmfCommentsWithValidChecksums) {
  OmfWriter stamped, headed, plain;
  // The date packs the years since 1980, the month and the day: 10, 1 and 1 give 1 Jan 1990, with
  // time 0 for midnight.
  stamped.header("STAMPED.OBJ").time_stamp(0, (10 << 9) | (1 << 5) | 1).modend();  // 1 Jan 1990
  headed.header("HEADED.OBJ").member_header(1000, "headed.obj").modend();
  plain.header("PLAIN.OBJ").modend();
  Bytes& lib = libraries.add("lib.lib", omf_library(32, {stamped.bytes, headed.bytes, plain.bytes}));
  // The seconds are even because a DOS time counts in steps of two; an odd second could not be
  // read back exactly from the stamp.
  disk->clock = from_seconds(946684800 + 3600 + 4);  // 1 Jan 2000 01:00:04
  EXPECT_EQ(member_time(state, "stamped.obj", "lib.lib"), from_seconds(631152000));

  for (const char* member : {"stamped.obj", "headed.obj"}) {
    SCOPED_TRACE(member);
    EXPECT_EQ(touch_member(state, member, "lib.lib"), 0);
    EXPECT_EQ(member_time(state, member, "lib.lib"), from_seconds(946688404));
  }
  // Modules start on page boundaries and the first page is the library header. A first module of
  // 70 bytes, say, would fill (70 + 31) / 32 = 3 pages, putting the second at 32 + 96 = 128.
  const std::size_t second = 32 + (stamped.bytes.size() + 31) / 32 * 32;
  // An OMF record ends in a checksum over its bytes, so writing a new date means correcting that
  // byte too. Both kinds of dated comment are checked, one in each module.
  EXPECT_TRUE(omf_checksums_valid(lib, 32));
  EXPECT_TRUE(omf_checksums_valid(lib, second));
  EXPECT_EQ(err.str(), "");

  // A module without either comment cannot be touched: a warning, still 0.
  EXPECT_EQ(touch_member(state, "plain.obj", "lib.lib"), 0);
  EXPECT_EQ(err.str(), "make: Warning -- lib.lib(plain.obj): Can't touch library member\n");
}

TEST_F(LibraryMembersTest, OmfReaderFatalErrorEndsMake) {
  OmfWriter bad;
  bad.header("A.OBJ").member_header(1000, "name_longer_than_12.obj").modend();
  OmfWriter good;
  good.header("B.OBJ").modend();
  libraries.add("lib.lib", omf_library(16, {bad.bytes, good.bytes}));
  // Passing the bad member on the way to another is not an error.
  EXPECT_EQ(member_time(state, "b.obj", "lib.lib"), from_seconds(500));
  EXPECT_EQ(err.str(), "");
  // The fault is raised when the bad member itself is asked for, even though the library was
  // already read once for b.obj.
  EXPECT_EQ(status_of([&] { member_time(state, "a.obj", "lib.lib"); }), 255);
  EXPECT_EQ(err.str(), "make: Error -- getvlmhdr\n");
}

// lib : lib(x.o), as a program's prerequisite: x.o is older than the library
// file but may be newer than its copy inside it.
TEST_F(LibraryMembersTest, ObjectNewerThanItsCopyMakesTheLibraryOutOfDate) {
  struct Row {
    const char* name;
    std::int64_t copy;  // seconds
    // Kept as a TimeStamp, not in seconds, so that a row can place the object 0.4 s into a second.
    // The copy in the archive has whole seconds only.
    TimeStamp object;
    bool remade;
  };
  const TimeStamp object = from_seconds(90);
  const Row rows[] = {
      {"copy older than the object", 80, object, true},
      {"copy as new as the object", 90, object, false},
      // Archives keep whole seconds: a copy dated in the second the object
      // was written is not older than it.
      {"copy dated in the object's second", 90, object + 400'000'000, false},
      {"copy a second older than the object", 89, object + 400'000'000, true},
      {"member missing from the library", -1, object, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh harness for each row keeps rules, file times and cached member times from leaking
    // into the next one; the fixture's own state is not used here.
    Harness h;
    h.disk->clock = from_seconds(1000);
    MemoryLibraries libs;
    libs.install(h.state);
    std::vector<ArMember> members = {{"y.o/", 50}};
    // A negative copy time stands for a member left out of the archive.
    if (row.copy >= 0) members.push_back({"x.o/", row.copy});
    libs.add("lib.a", ar_archive(members));
    // The library file, at 100, is newer than both objects, so comparing file dates alone would
    // never remake it. Only the member dates can. The copy of y.o (50) is newer than its object
    // (40), leaving x.o to decide.
    h.disk->write("lib.a", from_seconds(100));
    h.disk->write("x.o", row.object);
    h.disk->write("y.o", from_seconds(40));
    target_cell* lib = member_cell(h.state, "lib.a(x.o)");
    member_cell(h.state, "lib.a(y.o)");
    // The rule names no prerequisites; they come from the member_cell calls above. $? must then
    // list x.o but not y.o.
    h.rule("lib.a", {}, {"ar rv $@ $?", "touch $@"});
    h.rule("prog", {"lib.a"}, {"cc -o prog $<"});
    // Has the same time as lib.a, so prog is relinked only if the library was remade. In the other
    // rows no command runs at all.
    h.disk->write("prog", from_seconds(100));
    ASSERT_EQ(lib, &h.cell("lib.a"));
    EXPECT_EQ(h.make({"prog"}), 0);
    std::vector<std::string> expected;
    if (row.remade) expected = {"ar rv lib.a x.o", "touch lib.a", "cc -o prog lib.a"};
    EXPECT_EQ(h.runner->lines(), expected);
  }
}

TEST_F(LibraryMembersTest, MissingObjectTakesTheTimeOfItsCopy) {
  libraries.add("lib.a", ar_archive({{"x.o/", 95}}));
  disk->write("lib.a", from_seconds(100));
  member_cell(state, "lib.a(x.o)");
  target_cell& x = cell("x.o");
  find_file(state, x);
  EXPECT_EQ(x.time, from_seconds(95));
  EXPECT_EQ(cell_path(x), "x.o");
  // The object's own file decides once it exists.
  disk->write("x.o", from_seconds(97));
  // Removes what the first lookup stored in the cell, so that find_file searches again and can see
  // the new file.
  x.status &= ~kCellTimeValid;
  x.found_path.clear();
  find_file(state, x);
  EXPECT_EQ(x.time, from_seconds(97));
}

TEST_F(LibraryMembersTest, TouchOptionTouchesTheMemberInsideTheLibrary) {
  Bytes& archive = libraries.add("lib.a", ar_archive({{"x.o/", 50}}));
  disk->write("lib.a", from_seconds(100));
  disk->write("x.c", from_seconds(200));
  disk->clock = from_seconds(5000);
  member_cell(state, "lib.a(x.o)");
  // x.o has no file, so its copy's time, 50, counts. x.c at 200 is newer, which makes the member
  // out of date.
  rule("x.o", {"x.c"}, {"cc -c x.c"});
  rule("lib.a", {}, {"ar rv $@ $?"});
  state.touch = true;
  EXPECT_EQ(make({"lib.a"}), 0);
  // The member is touched before the library that depends on it. No command runs, and no x.o file
  // appears on disk.
  EXPECT_EQ(out.str(), "touch(lib.a(x.o))\ntouch(lib.a)\n");
  EXPECT_TRUE(runner->log.empty());
  EXPECT_EQ(ar_date(archive, 0), 5000);
  EXPECT_EQ(disk->time_of("lib.a"), from_seconds(5000));
  EXPECT_FALSE(disk->exists("x.o"));
}

TEST_F(LibraryMembersTest, TouchOptionReportsAMemberMissingFromTheLibrary) {
  libraries.add("lib.a", ar_archive({{"y.o/", 50}}));
  disk->write("lib.a", from_seconds(100));
  disk->write("x.c", from_seconds(200));
  member_cell(state, "lib.a(x.o)");
  rule("x.o", {"x.c"}, {"cc -c x.c"});
  rule("lib.a", {}, {"ar rv $@ $?"});
  state.touch = true;
  EXPECT_EQ(make({"lib.a"}), 0);
  // Only the first line is compared, as the test is about the member's report. The missing member
  // does not change make's status of 0.
  EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "touch(lib.a(x.o)) not touched - non-existent");
}

TEST_F(LibraryMembersTest, SymbolIsMappedToTheDefiningMemberOrWarned) {
  // No COFF symbols in memory here: an OMF library with public definitions.
  OmfWriter first, second;
  // The first module only refers to _main and the second defines it, so a search that stopped at
  // the first mention would wrongly give first.obj.
  first.header("FIRST.OBJ").record(0x8C, {5, '_', 'm', 'a', 'i', 'n', 0}).modend();  // references _main
  second.header("SECOND.OBJ").record(0x90, {0, 1, 5, '_', 'm', 'a', 'i', 'n', 0, 0, 0}).modend();
  libraries.add("lib.lib", omf_library(16, {first.bytes, second.bytes}));
  disk->write("lib.lib", from_seconds(100));
  state.verbose = true;

  target_cell* lib = member_cell(state, "lib.lib((_main))");
  member_cell(state, "lib.lib((_nowhere))");
  ASSERT_EQ(lib, &cell("lib.lib"));
  // Prerequisites keep the order of the member_cell calls: _main comes first and _nowhere is next.
  target_cell& symbol = *lib->rule->prereqs->cell;
  find_file(state, symbol);
  // The cell is renamed in place, with the module name SECOND.OBJ in lower case, and from then on
  // is an ordinary member with a valid time.
  EXPECT_EQ(symbol.name, "second.obj");
  EXPECT_FALSE(symbol.attributes & kAttrSymbol);
  EXPECT_TRUE(symbol.status & kCellTimeValid);
  EXPECT_EQ(&cell("second.obj"), &symbol);  // found under its new name
  EXPECT_NE(out.str().find(">>> make: Mapped ((_main)) to lib.lib(second.obj)\n"), std::string::npos);

  target_cell& nowhere = *lib->rule->prereqs->next->cell;
  // An arbitrary mark: still finding 7 afterwards shows that a failed search leaves the cell's
  // time alone, along with its name.
  nowhere.time = 7;
  find_file(state, nowhere);
  EXPECT_EQ(nowhere.name, "_nowhere");
  EXPECT_EQ(nowhere.time, 7);
  EXPECT_FALSE(nowhere.status & kCellTimeValid);
  EXPECT_EQ(err.str(), "make: Warning -- Cannot find member defining lib.lib((_nowhere))\n");
}

TEST_F(LibraryMembersTest, PosixMemberTimeIsReadFromInsideTheLibrary) {
  libraries.add("lib.a", ar_archive({{"x.o/", 95}}));
  disk->write("x.o", from_seconds(300));  // the object's own file does not count
  state.posix = true;
  target_cell* member = member_cell(state, "lib.a(x.o)");
  // In this mode member_cell returns the member's own cell, where the earlier tests get the
  // library's.
  ASSERT_EQ(member, &cell("x.o"));
  find_file(state, *member);
  EXPECT_EQ(member->time, from_seconds(95));
}

}  // namespace
}  // namespace mk::testing
