// A two-diskette product installed as a person would: the option form, the
// file form behind the free-space question, diskettes changed when asked,
// compressed and appended entries, a file kept because it is newer, one
// replaced after a question, the customized file and the AUTOEXEC.BAT lines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "install/tests/install_terminal_fixture.h"

namespace {

namespace fs = std::filesystem;
using install::testing::kWait;
using test_support::TmuxSession;

// Three lines as a front-coded list: each starts with the count of leading
// characters it shares with the line before.
constexpr const char* kWordsFrontCoded = "\x00" "apple\n" "\x05" "t\n" "\x04" "y\n";
constexpr const char* kWords = "apple\napplet\napply\n";

class ProductInstall : public install::testing::InstallTerminalFixture {
 protected:
  std::string disk1 = scratch / "disk1";
  std::string disk2 = scratch / "disk2";

  void SetUp() override {
    InstallTerminalFixture::SetUp();
    if (!test_support::have_tool("gzip") || !test_support::have_tool("compress"))
      GTEST_SKIP() << "gzip and compress make the compressed entries";
  }
  // A file of diskette 1 or 2; diskette 1 starts in the drive.
  void on(int diskette, const std::string& name, const std::string& text) {
    test_support::write_file((diskette == 1 ? a : disk2) + "/" + name, text);
  }
  // The file compressed with a command line of gzip or compress.
  void compressed(int diskette, const std::string& name, const std::string& text, const std::string& tool) {
    std::string plain = scratch / "plain";
    test_support::write_file(plain, text);
    std::string target = (diskette == 1 ? a : disk2) + "/" + name;
    fs::create_directories(fs::path(target).parent_path());
    auto result = test_support::run_shell(tool + " -c < " + test_support::shell_quote(plain) + " > " +
                                          test_support::shell_quote(target));
    ASSERT_EQ(result.status, 0) << result.err;
  }
  // Takes the diskette in the drive out and puts the other one in.
  void change_diskette(int wanted) {
    fs::rename(a, wanted == 2 ? disk1 : disk2);
    fs::rename(wanted == 2 ? disk2 : disk1, a);
  }
  static void set_age(const std::string& path, std::chrono::hours by) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + by);
  }
};

TEST_F(ProductInstall, TwoDiskettesSetsFormsAndTheBootFile) {
  on(1, "install.cfg",
     "product:Tool Set\nnfloppy:2\nmajor:2\nminor:0\nscript:install.scr\ntmpdir:\nsettmpdir:\n"
     "search:$r/bin\ncustomize:$r/etc/toolrc.tpl\t$r/etc/toolrc\n");
  on(1, "install.scr",
     "list files.lst\nA = 1\nB = 0\n"
     "options\nA Programs and data\nB Documentation\nend options\n"
     "copy set a\nif B\ncopy set b\nend if\n");
  std::string list =
      "27\n"
      "# set a: the programs and their data\n"
      "1 10 a bin/tool\tthe tool\n"
      "1 100 a$ lib/data.gz=lib/data\tgzip data\n"
      "1 100 a9 lib/table.Z=lib/table\tcompress data\n"
      "2 20 a! share/words.fc=share/words\n"
      "2 20 a* etc/toolrc.tpl\n"
      "2 20 a+ etc/notes\n"
      "# set b: documentation that does not fit until the big file is dropped\n"
      "1 999999999999999 b doc/huge.bin\n";
  for (int page = 1; page <= 20; ++page) {
    std::string name = (page < 10 ? "doc/page0" : "doc/page") + std::to_string(page);
    list += "1 5 " + std::string(page <= 10 ? "b " : "B ") + name + "\n";
    on(1, name, "page " + std::to_string(page) + "\n");
  }
  on(1, "files.lst", list);
  on(1, "bin/tool", "new tool\n");
  compressed(1, "lib/data.gz", std::string(5000, 'd'), "gzip");
  compressed(1, "lib/table.Z", std::string(3000, 't') + "table\n", "compress");
  compressed(2, "share/words.fc", std::string(kWordsFrontCoded, 13), "gzip");
  on(2, "etc/toolrc.tpl", "root=$r\n");
  on(2, "etc/notes", "new notes\n");
  // What the target holds already: a newer tool, a template and old notes.
  test_support::write_file(c + "/prod/bin/tool", "user's newer tool\n");
  set_age(c + "/prod/bin/tool", std::chrono::hours(24));
  test_support::write_file(c + "/prod/etc/toolrc.tpl", "user's template\n");
  test_support::write_file(c + "/prod/etc/notes", "old notes\n");
  set_age(c + "/prod/etc/notes", std::chrono::hours(-24 * 365));
  test_support::write_file(c + "/autoexec.bat", "@echo off");

  auto session = start("", "BOOTDRIVE=c " + test_support::shell_quote("PATH=C:\\DOS;C:\\BIN"));
  expect(*session, "You should have 2 diskettes in this set.");
  answer_root(*session);
  expect(*session, "By default, this package will use c:/prod/tmp.");
  session->send_keys({"Enter"});
  expect(*session, "Do you want to create it?");
  session->send_keys({"Enter"});

  // The option form: documentation turned on with Down and Space.
  expect(*session, "Select Options");
  expect(*session, "Programs and data");
  session->send_keys({"Down", "Space", "c"});

  // Set a: diskette 1, then diskette 2 when asked for it.
  expect(*session, "Please insert diskette #2");
  change_diskette(2);
  session->send_keys({"Enter"});
  expect(*session, "\"c:/prod/etc/toolrc.tpl\" already exists.");
  session->send_keys({"y"});

  // Set b cannot fit: the file form drops the big file and adds page 11.
  expect(*session, "That is not enough to install the files from set");
  session->send_keys({"Enter"});
  expect(*session, "Select Files");
  expect(*session, "huge.bin");
  session->send_keys({"Space", "NPage"});
  expect(*session, "page20");
  session->send_keys({"PPage"});
  expect(*session, "huge.bin");
  for (int down = 0; down < 11; ++down) session->send_keys({"Down"});
  session->send_keys({"Enter", "c"});
  expect(*session, "Please insert diskette #1");
  change_diskette(1);
  session->send_keys({"Enter"});

  // The customized file, then the three lines for the boot file.
  expect(*session, "variable ROOTDIR");
  session->send_keys({"Enter"});
  expect(*session, "environment variable TMPDIR");
  session->send_keys({"Enter"});
  expect(*session, "should be added to your search path");
  session->send_keys({"Enter"});
  expect(*session, "Installation completed successfully.");
  session->send_keys({"Enter"});
  EXPECT_EQ(session->wait_exit(kWait), 0) << session->capture();

  std::string prod = c + "/prod/";
  EXPECT_EQ(test_support::read_file(prod + "bin/tool"), "user's newer tool\n");
  EXPECT_EQ(test_support::read_file(prod + "lib/data"), std::string(5000, 'd'));
  EXPECT_EQ(test_support::read_file(prod + "lib/table"), std::string(3000, 't') + "table\n");
  EXPECT_EQ(test_support::read_file(prod + "share/words"), kWords);
  EXPECT_EQ(test_support::read_file(prod + "etc/notes"), "old notes\nnew notes\n");
  EXPECT_EQ(test_support::read_file(prod + "etc/toolrc.tpl"), "root=$r\n");
  EXPECT_EQ(test_support::read_file(prod + "etc/toolrc.vlm"), "user's template\n");
  EXPECT_EQ(test_support::read_file(prod + "etc/toolrc"), "root=c:/prod\n");
  EXPECT_FALSE(fs::exists(prod + "doc/huge.bin"));
  for (int page = 1; page <= 20; ++page) {
    std::string name = prod + (page < 10 ? "doc/page0" : "doc/page") + std::to_string(page);
    EXPECT_EQ(fs::exists(name), page <= 11) << name;
  }
  EXPECT_EQ(test_support::read_file(c + "/autoexec.bat"),
            "@echo off\nset ROOTDIR=c:/prod\nset TMPDIR=c:/prod/tmp\nSET PATH=c:/prod/bin;C:\\DOS;C:\\BIN\n");
}

// -f replaces a newer file; a drive that fills up mid-copy is reported and
// leaves the file that was there whole, with nothing half-written beside it;
// the run ends saying a file could not be copied, and the terminal is as it
// was.
TEST_F(ProductInstall, ForcedCopyAndAFullDrive) {
  on(1, "install.cfg", "product:Tool Set\nnfloppy:1\nscript:install.scr\n");
  on(1, "install.scr", "list files.lst\ncopy set a\n");
  on(1, "files.lst", "2\n1 10 a bin/tool\n1 200000 a data/big.bin\n");
  on(1, "bin/tool", "new tool\n");
  on(1, "data/big.bin", std::string(200000, 'b'));
  test_support::write_file(c + "/prod/bin/tool", "user's newer tool\n");
  set_age(c + "/prod/bin/tool", std::chrono::hours(24));
  test_support::write_file(c + "/prod/data/big.bin", "the old data\n");
  fs::create_directories(c + "/prod/etc");  // where the product records go

  // The shell's limit of 64 blocks of 512 bytes: the write past it fails
  // (the installer takes no signal for it) as on a full disk.
  std::string modes = scratch / "stty";
  auto session = start(" -f", "", "ulimit -f 64", "stty -a > " + test_support::shell_quote(modes));
  answer_root(*session);
  expect(*session, "Write failure on \"c:/prod/data/big.bin\":");
  expect(*session, "File too large");
  session->send_keys({"Enter"});
  expect(*session, "variable ROOTDIR");
  session->send_keys({"n"});
  expect(*session, "1 file could not be copied.");
  session->send_keys({"Enter"});
  EXPECT_EQ(session->wait_exit(kWait), 2) << session->capture();
  std::string terminal = test_support::read_file(modes);
  EXPECT_NE(terminal.find(" icanon"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(" echo"), std::string::npos) << terminal;

  EXPECT_EQ(test_support::read_file(c + "/prod/bin/tool"), "new tool\n");
  EXPECT_EQ(test_support::read_file(c + "/prod/data/big.bin"), "the old data\n");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(c + "/prod/data")) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"big.bin"});
}

}  // namespace
