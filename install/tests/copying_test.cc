/*
 * Checks how files get from a diskette to the product directory, as entries of a set and as single
 * copies. A test writes real files below the fixture, where "a:" is the diskette directory and
 * "c:/prod" the product directory, and often sets their dates, since the date can decide whether a
 * destination is replaced. It then starts a session with the answers its boxes will take in order,
 * and calls copy_set on the session's list or copy_file on one path. Afterwards it compares the
 * recorded screen calls, the files on disk and the count of failed copies.
 */
#include "install/copying.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <set>

#include "install/open_destination.h"
#include "install/termination.h"
#include "install/tests/install_fixture.h"
#include "runtime/error_text.h"
#include "runtime/file_system.h"

namespace install {
namespace {

using testing::InstallFixture;
namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Feeds the data to a program's standard input and returns what it wrote to standard output. A
// non-zero exit status fails the test without stopping it, so the caller goes on with whatever
// came out. The host must have gzip and compress for the cases that use them.
std::string filter(const std::vector<std::string>& argv, const std::string& data) {
  test_support::RunOptions options;
  options.input = data;
  options.timeout_seconds = 30;
  auto result = test_support::run_program(argv, options);
  EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.err;
  return result.out;
}
std::string gzipped(const std::string& data) { return filter({"gzip", "-c"}, data); }
// -f: compress keeps no output that is not smaller otherwise.
std::string lzw_compressed(const std::string& data) { return filter({"compress", "-f", "-c"}, data); }

// Front-coded line list: each line as the count of characters it shares
// with the one before, then the rest.
std::string front_coded(const std::vector<std::pair<int, std::string>>& lines) {
  // After "install.cfg" the pair {8, "log"} becomes the byte 8 followed by "log": the first 8
  // characters "install." and then "log", so "install.log". The count has to fit in one char.
  std::string coded;
  for (const auto& [shared, rest] : lines) coded += static_cast<char>(shared) + rest + "\n";
  return coded;
}

// ASSERT_EQ leaves this helper only. When the date cannot be set, the failure is recorded and the
// calling test still goes on.
void set_mtime(const std::string& path, std::int64_t seconds) {
  ASSERT_EQ(rt::set_file_times(path, seconds, seconds), 0) << path;
}

// Whole seconds, so dates compare exactly with what set_mtime was given. The structure starts
// zeroed, so a failed call does not return a random value.
std::int64_t mtime(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(rt::stat_file(path, info), 0) << path;
  return info.st_mtim.tv_sec;
}

// A missing directory counts as empty, which lets a case that expects no files pass whether or not
// the copy created the directory. Subdirectories are listed by name too, but not entered, and the
// set makes the order of the directory irrelevant.
std::set<std::string> names_in(const std::string& directory) {
  std::set<std::string> names;
  if (!fs::exists(directory)) return names;
  for (const auto& item : fs::directory_iterator(directory)) names.insert(item.path().filename().string());
  return names;
}

// Builds a list entry whose working sets equal its defaults, as before the user has chosen
// anything. A test that needs them to differ changes working_sets afterwards.
ListEntry entry(int diskette, const std::string& sets, const std::string& path, std::int64_t size = 1) {
  ListEntry e;
  e.diskette = diskette;
  e.size = e.allocated = size;
  e.default_sets = e.working_sets = sets;
  e.path = path;
  return e;
}

class CopyingTest : public ::testing::Test {
 protected:
  InstallFixture fixture;
  static constexpr int kReturned = -1;

  // Diskette 1 counts as already inserted, so entries on it bring no "Please insert" box, while an
  // entry on diskette 2 does. The record of screen calls begins anew with each start, so the calls
  // of one case must be checked before the next case starts.
  Session& start(std::vector<std::string> answers = {}) {
    Session& session = fixture.start(std::move(answers));
    session.state.diskette = 1;
    return session;
  }
  // The step's result, or the exit status when it ended the installer.
  template <typename Step>
  int run(Step step) {
    // Keeps the two ways out apart in one number: 0 or 1 is what the step returned, and 101 means
    // that it ended the installer with status 1. Other exceptions pass through and fail the test.
    try {
      return step() ? 1 : 0;
    } catch (const InstallExit& exit) {
      return 100 + exit.status;
    }
  }
  std::string product(const std::string& name) { return fixture.target("prod/" + name); }
};

// ---------------------------------------------------------------- paths

TEST_F(CopyingTest, ListPathsGiveSourceAndDestination) {
  // Without "=" the one name serves as source and destination. A destination that starts with a
  // drive, a slash or a backslash is not put under the root. The binaries value is a prefix, "-"
  // and a directory: with "bin/-c:/usr/bin" the destination "bin/sub/ls.exe" starts with "bin/",
  // so only its file name is kept and it becomes "c:/usr/bin/ls.exe".
  struct Case {
    std::string binaries, list_path, source, destination;
  } cases[] = {
      {"", "src/ls.exe=bin/ls.exe", "a:/src/ls.exe", "c:/prod/bin/ls.exe"},
      {"", "readme", "a:/readme", "c:/prod/readme"},
      {"", "x=d:/abs/x", "a:/x", "d:/abs/x"},
      {"", "x=/abs/x", "a:/x", "/abs/x"},
      {"", "x=\\abs\\x", "a:/x", "\\abs\\x"},
      {"bin/-c:/usr/bin", "src/ls.exe=bin/ls.exe", "a:/src/ls.exe", "c:/usr/bin/ls.exe"},
      {"bin/-c:/usr/bin", "src/ls.exe=bin/sub/ls.exe", "a:/src/ls.exe", "c:/usr/bin/ls.exe"},
      {"ls-c:/usr/bin", "ls.exe", "a:/ls.exe", "c:/usr/bin/ls.exe"},  // no "/": under the directory
      {"lib/-c:/usr/bin", "bin/ls.exe", "a:/bin/ls.exe", "c:/prod/bin/ls.exe"},
      {"Bin/-c:/usr/bin", "bin/ls.exe", "a:/bin/ls.exe", "c:/prod/bin/ls.exe"},  // exact comparison
      // DOS names: a backslash separates like a slash, and names stay as
      // they were written.
      {"", "doc\\x.txt", "a:/doc\\x.txt", "c:/prod/doc\\x.txt"},
      {"bin/-c:\\usr\\bin", "src\\ls.exe=bin\\sub\\ls.exe", "a:/src\\ls.exe", "c:\\usr\\bin/ls.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.binaries + " " + c.list_path);
    Session& session = start();
    // The key is not touched for an empty value, so these cases test a configuration without the
    // setting, not one with an empty setting.
    if (!c.binaries.empty()) session.config.set(Key::binaries, c.binaries);
    SplitPath split = split_list_path(session, c.list_path);
    EXPECT_EQ(split.source, c.source);
    EXPECT_EQ(split.destination, c.destination);
  }
}

// Only the part after the last dot of the last path component is replaced, so "a.b.c" becomes
// "a.b.vlm". A name without a dot gets the extension added.
TEST(BackupName, ReplacesTheFileNamesExtension) {
  EXPECT_EQ(backup_name("c:/prod/readme.txt"), "c:/prod/readme.vlm");
  EXPECT_EQ(backup_name("c:/prod/a.b.c"), "c:/prod/a.b.vlm");
  EXPECT_EQ(backup_name("c:/prod/readme"), "c:/prod/readme.vlm");
  // A dot in a directory's name is not the file's extension.
  EXPECT_EQ(backup_name("c:/prod.d/readme"), "c:/prod.d/readme.vlm");
}

// ------------------------------------------------ one entry of a set

TEST_F(CopyingTest, EntryOfASetIsCopiedAsItsCodesSay) {
  const std::string kProgress = "\"a:/src/f.txt\" to \"c:/prod/doc/f.txt\".";
  const std::string kCopying = "message: Copying " + kProgress;
  const std::string kUncompressing = "message: Uncompressing " + kProgress;
  const std::string kAppending = "message: Appending " + kProgress;
  const std::string kReadOnly =
      "yesno 0: ERROR\nUnable to create file \"c:/prod/doc/f.txt\":\nFile already exists and is "
      "READ-ONLY.\n\nProceed with copy anyway?";
  const std::string kOverwrite = "yesno 0: \"c:/prod/doc/f.txt\" already exists.\nDo you want to overwrite it?";
  const std::string text = "new text\nof the file\n";
  // Deflate shrinks data by at most about 1032 to 1, so the gzip form of these 100000 bytes is at
  // least 97 bytes long. A cut at 40 bytes, or a change of bytes 20 to 27, therefore falls inside
  // the stream.
  const std::string big(100000, 'q');
  const std::string lines = front_coded({{0, "install.cfg"}, {8, "log"}, {0, "readme"}});
  using Content = std::optional<std::string>;
  // Seconds added to the source's date of 1000000: an older destination gets 999900 and a newer
  // one 1000100. The equal date matters as a case of its own because it counts as "not older" and
  // the file is kept.
  enum Age { older = -100, same = 0, newer = 100 };
  // In sets, a lower-case letter selects the entry and a capital does not, while copy_set itself
  // is called with 'A' here and with 'a' in other tests. The other characters say how to copy: $
  // unpacks gzip data, 1 or 9 compress data, ! a gzipped line list; + appends, * asks before
  // overwriting and - leaves the entry out. The letter need not come first, as "9a" shows.
  struct Case {
    const char* name;
    std::string sets, stored;
    // No value means that there is no destination file before the copy, which differs from an
    // empty file.
    Content existing;
    Age age;
    bool read_only, force;
    std::vector<std::string> answers;
    // A file left alone by the date test, by the - code or by a NO in the read-only box still
    // gives 1. A refused * question and a failed copy give 0.
    int result;
    // A backup is expected for * without +: "a*" leaves the old text in f.vlm, while "a*+" adds to
    // the old text and makes none. When a * copy fails after the YES, the old file is back under
    // its own name and no f.vlm remains.
    Content expected, backup;
    // For an entry that is not copied at all this is "clear window", as nothing is shown after the
    // window was cleared.
    std::string last_call;  // the start of the last screen call
  } cases[] = {
      {"plain", "a", text, {}, older, false, false, {}, 1, text, {}, kCopying},
      {"gzip", "a$", gzipped(text), {}, older, false, false, {}, 1, text, {}, kUncompressing},
      {"compress", "a1", lzw_compressed(text), {}, older, false, false, {}, 1, text, {}, kUncompressing},
      {"compress, mode 9", "9a", lzw_compressed(big), {}, older, false, false, {}, 1, big, {}, kUncompressing},
      {"line list", "a!", gzipped(lines), {}, older, false, false, {}, 1, "install.cfg\ninstall.log\nreadme\n", {},
       kUncompressing},
      {"append", "a+", text, "old\n", older, false, false, {}, 1, "old\n" + text, {}, kAppending},
      {"append compressed", "a+$", gzipped(text), "old\n", older, false, false, {}, 1, "old\n" + text, {},
       kAppending},
      {"append creates a missing file", "a+", text, {}, older, false, false, {}, 1, text, {}, kAppending},
      {"older destination replaced", "a", text, "mine\n", older, false, false, {}, 1, text, {}, kCopying},
      {"newer destination kept", "a", text, "mine\n", newer, false, false, {}, 1, "mine\n", {},
       "failure: \"c:/prod/doc/f.txt\" is same date or newer; not copied."},
      {"same date kept", "a", text, "mine\n", same, false, false, {}, 1, "mine\n", {},
       "failure: \"c:/prod/doc/f.txt\" is same date or newer; not copied."},
      {"-f replaces a newer one", "a", text, "mine\n", newer, false, true, {}, 1, text, {}, kCopying},
      {"* overwrites with a backup", "a*", text, "mine\n", newer, false, false, {"1"}, 1, text, "mine\n",
       kOverwrite},
      {"* refused", "a*", text, "mine\n", older, false, false, {"0"}, 0, "mine\n", {},
       "failure: File \"c:/prod/doc/f.txt\" was *not* overwritten."},
      {"* without a destination", "a*", text, {}, older, false, false, {}, 1, text, {}, kCopying},
      {"* and + append without a backup", "a*+", text, "old\n", newer, false, false, {"1"}, 1, "old\n" + text, {},
       kOverwrite},
      {"- never copied", "a-", text, {}, older, false, false, {}, 1, {}, {}, "clear window"},
      {"not selected", "A", text, {}, older, false, false, {}, 1, {}, {}, "clear window"},
      {"truncated gzip keeps the old file", "a$", gzipped(big).substr(0, 40), "mine\n", older, false, false, {}, 0,
       "mine\n", {}, "failure: FAILED to uncompress \"a:/src/f.txt\": unexpected end of file."},
      {"corrupt gzip leaves no file", "a$", gzipped(big).replace(20, 8, "\xff\xff\xff\xff\xff\xff\xff\xff"), {},
       older, false, false, {}, 0, {}, {}, "failure: FAILED to uncompress \"a:/src/f.txt\": more codes than bits."},
      {"data not compressed", "a$", text, {}, older, false, false, {}, 0, {}, {},
       "failure: FAILED to uncompress \"a:/src/f.txt\": not in compressed format."},
      {"a failed * copy puts the old file back", "a*$", gzipped(big).substr(0, 40), "mine\n", older, false,
       false, {"1"}, 0, "mine\n", {}, "failure: FAILED to uncompress"},
      {"line list with a bad count", "a!", gzipped("\5abc\n"), {}, older, false, false, {}, 0, {}, {},
       "failure: FAILED to uncompress \"a:/src/f.txt\"."},
      {"read-only kept", "a", text, "mine\n", older, true, false, {"0"}, 1, "mine\n", {}, kReadOnly},
      {"read-only replaced", "a", text, "mine\n", older, true, false, {"1"}, 1, text, {}, kReadOnly},
      {"read-only appended to", "a+", text, "mine\n", older, true, false, {"1"}, 1, "mine\n" + text, {}, kReadOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the destination, backup and read-only bit of the case before. It also means that
    // a case without an existing file needs the copy to create the directory.
    fs::remove_all(product("doc"));
    write_file(fixture.diskette("src/f.txt"), c.stored);
    set_mtime(fixture.diskette("src/f.txt"), 1000000);
    if (c.existing) {
      write_file(product("doc/f.txt"), *c.existing);
      set_mtime(product("doc/f.txt"), 1000000 + c.age);
      if (c.read_only) fs::permissions(product("doc/f.txt"), fs::perms::owner_write, fs::perm_options::remove);
    }
    Session& session = start(c.answers);
    session.state.force = c.force;
    session.list.entries = {entry(1, c.sets, "src/f.txt=doc/f.txt")};
    EXPECT_EQ(run([&] { return copy_set(session, 'A'); }), c.result);
    ASSERT_FALSE(fixture.ui().calls.empty());
    // Only as many characters as the case gives are compared, so "failure: FAILED to uncompress"
    // can stand for a longer line.
    EXPECT_EQ(fixture.ui().calls.back().substr(0, c.last_call.size()), c.last_call)
        << fixture.ui().calls.back();
    // An answer left over means that a box the case expects was never shown.
    EXPECT_FALSE(fixture.ui().answers_left());
    // Only a failure counts as a file not copied: not a file kept by the
    // date test or by the user's answer.
    EXPECT_EQ(session.state.failed_copies, c.last_call.rfind("failure: FAILED", 0) == 0 ? 1 : 0);

    std::set<std::string> expected_names;
    if (c.expected) expected_names.insert("f.txt");
    if (c.backup) expected_names.insert("f.vlm");
    EXPECT_EQ(names_in(product("doc")), expected_names);  // no temporary file stays
    if (c.expected) {
      EXPECT_EQ(read_file(product("doc/f.txt")), *c.expected);
      // A destination whose text changed must carry the source's date, also after appending. One
      // that kept its text is skipped here, since its own date was 999900, 1000000 or 1000100.
      if (c.expected != c.existing) {
        EXPECT_EQ(mtime(product("doc/f.txt")), 1000000);
      }
    }
    if (c.backup) {
      EXPECT_EQ(read_file(product("doc/f.vlm")), *c.backup);
    }
  }
}

TEST_F(CopyingTest, NewAndReplacedFilesKeepTheirPermissions) {
  // The mask can be read only by setting another one, so it is put to 0 for a moment and then
  // restored. The expected modes follow from it and hold on hosts with different masks.
  mode_t mask = ::umask(0);
  ::umask(mask);
  struct Case {
    const char* name;
    std::string sets;
    std::optional<fs::perms> existing;
    std::vector<std::string> answers;
    // With a mask of 022 a new file gets 0644 and a program 0755. A source of 0700 adds the
    // owner's execute bit alone, so 0766 becomes 0744. An existing destination keeps its own mode
    // whatever the mask and the source are.
    mode_t mode;
    fs::perms source = fs::perms(0644);
    // The ELF case gives the length 7 for its first bytes and adds 100 zero bytes. Its literal is
    // split after \x7f because the E that follows would otherwise be read as one more hexadecimal
    // digit.
    std::string stored = "new\n";
  } cases[] = {
      {"new file", "a", {}, {}, static_cast<mode_t>(0666 & ~mask)},
      // A program on the diskette can be run where it is installed.
      {"new program", "a", {}, {}, static_cast<mode_t>(0777 & ~mask), fs::perms(0755)},
      {"program only its owner may run: that execute bit alone", "a", {}, {},
       static_cast<mode_t>(0766 & ~mask), fs::perms(0700)},
      {"replaced file", "a", fs::perms(0640), {}, 0640},
      {"read-only file appended to", "a+", fs::perms(0444), {"1"}, 0444},
      // Stored compressed, a program has lost its execute bits: what it
      // starts with tells.
      {"compressed script", "a$", {}, {}, static_cast<mode_t>(0777 & ~mask), fs::perms(0644),
       gzipped("#!/bin/sh\necho hi\n")},
      {"compressed ELF program", "a$", {}, {}, static_cast<mode_t>(0777 & ~mask), fs::perms(0644),
       gzipped(std::string("\x7f" "ELF\2\1\1", 7) + std::string(100, '\0'))},
      {"compressed text", "a$", {}, {}, static_cast<mode_t>(0666 & ~mask), fs::perms(0644), gzipped("text #!\n")},
      {"a replaced file keeps its bits", "a$", fs::perms(0640), {}, 0640, fs::perms(0644), gzipped("#!/bin/sh\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(product("doc"));
    write_file(fixture.diskette("f"), c.stored);
    fs::permissions(fixture.diskette("f"), c.source);
    set_mtime(fixture.diskette("f"), 1000000);
    if (c.existing) {
      write_file(product("doc/f"), "old\n");
      // Far older than the source's 1000000, so the date test lets the copy through and the mode
      // is what the case really tests.
      set_mtime(product("doc/f"), 10);
      fs::permissions(product("doc/f"), *c.existing);
    }
    Session& session = start(c.answers);
    session.list.entries = {entry(1, c.sets, "f=doc/f")};
    EXPECT_EQ(run([&] { return copy_set(session, 'a'); }), 1);
    struct stat info {};
    ASSERT_EQ(rt::stat_file(product("doc/f"), info), 0);
    // The mask drops the file type bits that st_mode also holds and keeps the permission bits with
    // set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(info.st_mode & 07777, c.mode);
  }
}

// -------------------------------------------------------------- sets

TEST_F(CopyingTest, SetIsCopiedInDisketteOrderAskingForEachNewDiskette) {
  write_file(fixture.diskette("src/ls.exe"), "ls\n");
  write_file(fixture.diskette("a.txt"), "a\n");
  write_file(fixture.diskette("b.txt"), "b\n");
  write_file(fixture.diskette("c.txt"), "c\n");
  write_file(product("c.txt"), "mine\n");
  Session& session = start({"0"});
  // The list is deliberately out of order. Diskette 2 comes first in it but is copied last, and
  // diskette 1's files are listed as b, c, a but copied as a, b, c.
  session.list.entries = {entry(2, "a", "src/ls.exe=bin/ls.exe"), entry(1, "ab", "b.txt"),
                          entry(1, "b", "not-in-a"), entry(1, "a-", "never"), entry(1, "a*", "c.txt"),
                          entry(1, "A", "a.txt")};
  session.list.entries[5].working_sets = "a";  // the user's choice, not the default
  // The refusal does not stop the set: diskette 2 is still asked for and copied, and only the
  // result tells that one file was not.
  EXPECT_EQ(run([&] { return copy_set(session, 'A'); }), 0);  // c.txt was refused
  EXPECT_EQ(fixture.ui().calls,
            (std::vector<std::string>{
                "clear window",
                "message: Copying \"a:/a.txt\" to \"c:/prod/a.txt\".",
                "message: Copying \"a:/b.txt\" to \"c:/prod/b.txt\".",
                "message: Copying \"a:/c.txt\" to \"c:/prod/c.txt\".",
                "yesno 0: \"c:/prod/c.txt\" already exists.\nDo you want to overwrite it?",
                "failure: File \"c:/prod/c.txt\" was *not* overwritten.",
                "alert 0: Please insert diskette #2\n",
                "message: Copying \"a:/src/ls.exe\" to \"c:/prod/bin/ls.exe\".",
            }));
  // The state follows the diskette that was asked for, so a later copy from the same one need not
  // ask again.
  EXPECT_EQ(session.state.diskette, 2);
  EXPECT_EQ(read_file(product("bin/ls.exe")), "ls\n");
  EXPECT_EQ(read_file(product("a.txt")), "a\n");
  EXPECT_EQ(read_file(product("c.txt")), "mine\n");
  // The sources of "never" and "not-in-a" were not written either, so an attempt to copy them
  // would also show up as an unexpected volume box in the list above.
  EXPECT_FALSE(fs::exists(product("never")));
  EXPECT_FALSE(fs::exists(product("not-in-a")));
}

TEST_F(CopyingTest, MissingDisketteFileAsksForTheVolumeUntilItIsThere) {
  Session& session = start();
  session.list.entries = {entry(2, "a", "src/ls.exe=bin/ls.exe")};
  int asked = 0;
  // Takes the place of the person at the diskette drive. The box asking for diskette #2 comes
  // through here as well and is passed over, so only the volume question is counted.
  fixture.ui().on_alert = [&](const std::string& text) {
    if (text.rfind("Do you have the correct volume inserted?", 0) != 0) return;
    // The file appears at the second question, not the first, so the copy has to look again after
    // each answer and ask again when the file is still missing.
    if (++asked == 2) write_file(fixture.diskette("src/ls.exe"), "ls\n");
    // This type is not caught by run, so a question that keeps coming back ends as a failed test
    // instead of a hanging one.
    if (asked > 5) throw std::runtime_error("the volume question does not end");
  };
  EXPECT_EQ(run([&] { return copy_set(session, 'a'); }), 1);
  const std::string volume = "alert 0: Do you have the correct volume inserted?\nIt should be\n\nVolume 2\n";
  EXPECT_EQ(fixture.ui().calls,
            (std::vector<std::string>{"clear window", "alert 0: Please insert diskette #2\n",
                                      "message: Copying \"a:/src/ls.exe\" to \"c:/prod/bin/ls.exe\".", volume,
                                      volume}));
  EXPECT_EQ(read_file(product("bin/ls.exe")), "ls\n");
}

TEST_F(CopyingTest, TooLittleSpaceAsksToSelectFiles) {
  // 2 to the power 60 is 1152921504606846976. With the 10 bytes of "small" the set needs
  // 1152921504606846986, the number in the expected texts, which is more than the test disk can
  // have free.
  const std::int64_t huge = std::int64_t{1} << 60;
  const std::string rest =
      "~! bytes available on \"c:/prod\".\nThat is not enough to install the files from set ~!'a'~!, which "
      "requires\n~!1152921504606846986~! bytes.  Do you want to select individual files from set ~!'a'~!\nto "
      "install?";
  // The free space of the host stands between this start and the rest above and cannot be known
  // beforehand, so the question is compared in two pieces.
  const std::string start_text = "yesno 1: You currently have ~!";
  struct Case {
    const char* name;
    std::vector<std::string> answers;
    int result;
    // How often the space question appears. "select:0" takes out the huge file and 10 bytes are
    // left to copy, so it is asked once. "select:" changes nothing, the space is still too small
    // and it is asked again.
    std::size_t questions;
    bool copied;
  } cases[] = {
      // YES shows the file form; the huge file taken out, the rest is copied.
      {"yes, then a smaller selection", {"1", "select:0"}, 1, 1, true},
      // The form left as it was: the question comes back; NO ends it all.
      {"yes, no change, then no", {"1", "select:", "0"}, 101, 2, false},
      {"no", {"0"}, 101, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(fixture.diskette("small"), "small\n");
    // The first case copies this file, and what it left would make the later cases look as if they
    // had copied it too.
    fs::remove(product("small"));
    Session& session = start(c.answers);
    session.list.entries = {entry(1, "a", "huge", huge), entry(1, "a", "small", 10)};
    EXPECT_EQ(run([&] { return copy_set(session, 'A'); }), c.result);
    EXPECT_FALSE(fixture.ui().answers_left());
    auto questions = fixture.ui().calls_starting("yesno");
    ASSERT_EQ(questions.size(), c.questions);
    for (const auto& question : questions) {
      EXPECT_EQ(question.substr(0, start_text.size()), start_text);
      // Without this check a shorter question would make the subtraction below wrap around, and
      // substr would throw instead of giving a readable failure.
      ASSERT_GE(question.size(), rest.size());
      EXPECT_EQ(question.substr(question.size() - rest.size()), rest);
    }
    // Holds in both directions: the closing box must appear when the installer ends and must not
    // appear when the smaller selection was copied.
    EXPECT_EQ(fixture.ui().saw("alert 0: Installation terminated.\nPlease make ~!1152921504606846986~! bytes "
                               "available on\n\"c:/prod\" before restarting \"install\".\n"),
              c.result == 101);
    EXPECT_EQ(fs::exists(product("small")), c.copied);
    EXPECT_FALSE(fs::exists(product("huge")));
  }
}

TEST_F(CopyingTest, UnknownRootDriveEndsTheInstaller) {
  Session& session = start();
  // The fixture offers no drive q:, so the root cannot be resolved. The error is the first call on
  // the screen, before the message window is cleared, and the installer ends with status 1.
  session.state.root = "q:/prod";
  session.list.entries = {entry(1, "a", "f")};
  EXPECT_EQ(run([&] { return copy_set(session, 'a'); }), 101);
  EXPECT_EQ(fixture.ui().calls.front(), "alert 0: ERROR\nBad ROOTDIR \"q:/prod\".");
}

// ------------------------------------------------------- single files

TEST_F(CopyingTest, ScriptCopyAsksBeforeOverwritingAndKeepsABackup) {
  write_file(fixture.diskette("readme.txt"), "new\n");
  // Written after the source and so not older than it. The file is replaced all the same once the
  // user says YES: the date test that copy_set makes does not hold back this copy.
  write_file(product("readme.txt"), "mine\n");
  // There is one backup name for each file, so an earlier backup gives way to the new one and its
  // text is lost.
  write_file(product("readme.vlm"), "older backup\n");
  Session& session = start({"1"});
  EXPECT_TRUE(copy_file(session, "readme.txt"));
  EXPECT_EQ(fixture.ui().calls,
            (std::vector<std::string>{"message: Copying \"a:/readme.txt\" to \"c:/prod/readme.txt\".",
                                      "yesno 0: \"c:/prod/readme.txt\" already exists.\nDo you want to overwrite it?"}));
  EXPECT_EQ(read_file(product("readme.txt")), "new\n");
  EXPECT_EQ(read_file(product("readme.vlm")), "mine\n");
}

TEST_F(CopyingTest, LinkedDestinationIsReplacedWhereItPoints) {
  write_file(fixture.diskette("conf"), "new\n");
  write_file(fixture.target("shared/conf"), "old\n");
  set_mtime(fixture.target("shared/conf"), 10);
  Session& session = start();
  fs::create_symlink(fixture.target("shared/conf"), product("conf"));
  // With these options the copy goes ahead without a question; the session has no answer prepared
  // for one.
  EXPECT_TRUE(copy_file(session, "conf", {true, false, 0}));
  EXPECT_TRUE(fs::is_symlink(product("conf")));
  EXPECT_EQ(read_file(fixture.target("shared/conf")), "new\n");
  // The new text goes to the file behind the link, and neither a backup nor a temporary file stays
  // beside it.
  EXPECT_EQ(names_in(fixture.target("shared")), std::set<std::string>{"conf"});
}

TEST_F(CopyingTest, FailuresToOpenOrCreateAreShownAndReported) {
  const std::string kUnableToOpen = "yesno 1: ERROR\nUnable to open file \"a:/glob\":\nno such file or directory\n"
                                    "Do you want to retry?";
  struct Case {
    const char* name;
    // Prepares the disk for the case. It runs after both directories have been emptied and before
    // the session starts.
    std::function<void()> setup;
    std::string source;
    // When given, the source is taken as a full path and nothing is derived from it. Otherwise the
    // source is a list path such as "dir=out", which yields both names.
    std::optional<std::string> destination;
    std::vector<std::string> answers;
    // False when the user gives up on a source that cannot be opened or read, true when the
    // destination is what failed. The count of failed copies goes up in both situations.
    bool result;
    std::vector<std::string> calls;  // after the progress line
    std::set<std::string> files;     // left in c:/prod
  } cases[] = {
      {"source missing, with a destination: retry and give up", [] {}, "a:/glob", std::string("c:/prod/bin/glob"),
       {"1", "0"}, false,
       {kUnableToOpen, kUnableToOpen, "failure: FAILED to copy file \"a:/glob\" to \"c:/prod/bin/glob\"."}, {}},
      {"source unreadable", [&] { fs::create_directories(fixture.diskette("dir")); }, "dir=out", {}, {"0"}, false,
       {"yesno 1: ERROR\nRead failure on \"a:/dir\":\naccess denied\nDo you want to retry?",
        "failure: FAILED to copy file \"a:/dir\" to \"c:/prod/out\"."},
       {}},
      {"destination directory is a file",
       [&] {
         // A plain file stands where the destination needs a directory, so "blocker/x" cannot be
         // created.
         write_file(fixture.diskette("x"), "x\n");
         write_file(product("blocker"), "");
       },
       "x=blocker/x", {}, {}, true,
       {"alert 0: ERROR\nUnable to create file \"c:/prod/blocker/x\":\nnot a directory or path not found\n** COPY "
        "FAILED **",
        "failure: FAILED to copy file \"a:/x\" to \"c:/prod/blocker/x\"."},
       {"blocker"}},
      {"backup cannot be made",
       [&] {
         write_file(fixture.diskette("f.txt"), "new\n");
         write_file(product("f.txt"), "mine\n");
         // This makes f.vlm a directory with a file in it. A rename cannot put a plain file in its
         // place, so the backup fails and f.txt has to stay.
         write_file(product("f.vlm/keep"), "");
       },
       "f.txt", {}, {"1"}, true,
       {"yesno 0: \"c:/prod/f.txt\" already exists.\nDo you want to overwrite it?",
        "alert 0: ERROR\nRename \"c:/prod/f.txt\" to \"c:/prod/f.vlm\" failed:\naccess denied\nCannot rename file to "
        "be overwritten.",
        "failure: FAILED to copy file \"a:/f.txt\" to \"c:/prod/f.txt\"."},
       {"f.txt", "f.vlm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(fixture.diskette());
    fs::remove_all(product(""));
    // The roots have to exist again before setup runs, because the first case prepares nothing
    // itself.
    fs::create_directories(fixture.diskette());
    fs::create_directories(product(""));
    c.setup();
    Session& session = start(c.answers);
    EXPECT_EQ(copy_file(session, c.source, {}, c.destination), c.result);
    ASSERT_FALSE(fixture.ui().calls.empty());
    // Leaves out the progress line, which each case shows first. The check above makes sure that
    // there is a first call to leave out.
    std::vector<std::string> after(fixture.ui().calls.begin() + 1, fixture.ui().calls.end());
    EXPECT_EQ(after, c.calls);
    EXPECT_EQ(names_in(product("")), c.files);
    // Each is one file the end of the run counts as not copied.
    EXPECT_EQ(session.state.failed_copies, 1);
  }
}

TEST_F(CopyingTest, LogFileGetsEveryProgressAndFailureLine) {
  write_file(fixture.diskette("ok"), "ok\n");
  write_file(fixture.target("install.log"), "earlier\n");
  // The answer belongs to the retry box for the missing file. That box does not go into the log,
  // which gets the progress and failure lines only.
  Session& session = start({"0"});
  // The log is named as a DOS path and found at the fixture's c: drive. Lines are added at its
  // end, so "earlier" stays first.
  session.state.log_file = "c:/install.log";
  EXPECT_TRUE(copy_file(session, "ok"));
  EXPECT_FALSE(copy_file(session, "a:/none", {}, std::string("c:/prod/none")));
  EXPECT_EQ(read_file(fixture.target("install.log")),
            "earlier\n"
            "Copying \"a:/ok\" to \"c:/prod/ok\".\n"
            "Copying \"a:/none\" to \"c:/prod/none\".\n"
            "FAILED to copy file \"a:/none\" to \"c:/prod/none\".\n");
}

// A disk that fills up: the copy runs in a child whose file size limit is
// below the source's size, as a full disk stops the writes.
TEST_F(CopyingTest, FullDiskLeavesTheDestinationAsItWas) {
  // About three times the limit of 65536 bytes, so writing stops part of the way through the file.
  const std::string source(200000, 's');
  struct Case {
    const char* name;
    std::string sets;
    std::string existing;
    bool write_failure;
  } cases[] = {
      {"replacing", "a", "mine\n", true},
      {"appending", "a+", "mine\n", true},
      {"uncompressing", "a$", "mine\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The compressed source is far below the limit, so in this case it is the unpacked output that
    // runs into it.
    write_file(fixture.diskette("big"), c.sets == "a$" ? gzipped(source) : source);
    set_mtime(fixture.diskette("big"), 1000000);
    write_file(product("big"), c.existing);
    set_mtime(product("big"), 10);
    Session& session = start();
    session.list.entries = {entry(1, c.sets, "big")};
    // Kept outside the product directory, where the last check allows no file but "big".
    std::string calls_file = fixture.target("calls");
    // The limit goes on a child because it would otherwise hold for the rest of the test program,
    // and a lowered hard limit cannot be raised again without privilege.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // By default this signal ends the process at the first write past the limit. Ignored, it
      // lets the write fail with EFBIG, which the copy can then report.
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {65536, 65536};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      bool copied = copy_set(session, 'a');
      // The child's record of screen calls lives in its own memory, so it reaches the parent
      // through a small file. The "--" lines mark where one call ends.
      std::string calls;
      for (const auto& call : fixture.ui().calls) calls += call + "\n--\n";
      // Written before _exit, which ends the child at once without running the destructors and
      // exit handlers that it shares with the parent's test run.
      write_file(calls_file, calls);
      ::_exit(copied ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string calls = read_file(calls_file);
    EXPECT_NE(calls.find("alert 0: ERROR\nWrite failure on \"c:/prod/big\":\n" + rt::host_error_text(EFBIG) +
                         "\n** COPY FAILED **\n--\n"),
              std::string::npos)
        << calls;
    std::string report = c.sets == "a$" ? "failure: FAILED to uncompress \"a:/big\".\n--\n"
                                         : "failure: FAILED to copy file \"a:/big\" to \"c:/prod/big\".\n--\n";
    // The failure line must be the last call. The smaller of the two lengths keeps the start
    // position from wrapping when the child recorded less than that.
    EXPECT_EQ(calls.substr(calls.size() - std::min(calls.size(), report.size())), report);
    // Holds for appending as well: no part of the new text may have reached the old file when the
    // write fails.
    EXPECT_EQ(read_file(product("big")), c.existing);
    EXPECT_EQ(names_in(product("")), std::set<std::string>{"big"});
  }
}

}  // namespace
}  // namespace install
