// The installer's pages show one product in three files: its install.cfg,
// its script and its list file. Together they make a diskette that this test
// installs in a real terminal, answering the boxes as a person would, and the
// files land where the list file says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "doc_examples.h"
#include "example_runner.h"
#include "testsupport/test_support.h"

namespace doc_examples {
namespace {
namespace fs = std::filesystem;
using test_support::TmuxSession;

constexpr double kWait = 30;

// The files of the product example, by file name, from every page that
// shows a part of it.
std::map<std::string, std::string> product_files() {
  // Keyed by the path the marker gives; should two pages show the same path, the one read last
  // wins. Transcripts and set-up steps are left out.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(fs::path(DOC_DIR) / "man")) {
    for (const Example& example : from_roff(test_support::read_file(entry.path()), entry.path().filename())) {
      if (std::find(example.needs.begin(), example.needs.end(), "install-session") == example.needs.end())
        continue;
      for (const Step& step : example.steps)
        if (step.kind == Step::kFile) files[step.file.path] = step.file.text;
    }
  }
  return files;
}

struct ListedFile {
  std::string source, destination, sets;
};

// A DOS name with backslashes as the host name it stands for.
std::string host_name(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

// The entries of a list file: source, destination and set field.
std::vector<ListedFile> listed_files(const std::string& list) {
  std::vector<ListedFile> files;
  std::istringstream in(list);
  std::string line;
  // The first line is not treated as an entry, so it is read and dropped.
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string diskette, size, sets, path;
    // Fields are split at blanks, and the first two are read only to reach the others. "1 20 a$
    // make.z=bin/make" gives source make.z, destination bin/make and sets a$; a path without "="
    // serves as both source and destination.
    fields >> diskette >> size >> sets >> path;
    std::size_t equals = path.find('=');
    files.push_back({path.substr(0, equals), equals == std::string::npos ? path : path.substr(equals + 1), sets});
  }
  return files;
}

// Throws instead of using ASSERT, which would leave only this helper. The test must stop here, or
// the later answers would go to the wrong box. The message carries the screen as it stands.
void expect(const TmuxSession& session, const std::string& text) {
  if (!session.wait_for(text, kWait)) throw std::runtime_error("waiting for: " + text + "\n" + session.capture());
}

TEST(DocumentedProduct, InstallsFromItsDiskette) {
  if (!test_support::have_tool("tmux") || !test_support::have_tool("gzip")) GTEST_SKIP() << "needs tmux and gzip";
  std::map<std::string, std::string> files = product_files();
  for (const char* name : {"install.cfg", "install.scr", "files.lst"})
    ASSERT_EQ(files.count(name), 1u) << name << " is not shown as part of the product";

  test_support::ScratchDir scratch("doc-product");
  fs::path diskette = scratch.path() / "a", drive = scratch.path() / "c";
  fs::create_directories(drive);
  for (const auto& [name, text] : files) {
    test_support::write_file(diskette / name, text);
    // The diskette's programs (the pager, the script's helpers).
    if (text.rfind("#!", 0) == 0) fs::permissions(diskette / name, fs::perms::owner_all);
  }
  // Each listed file holds its own name; a "$" entry is stored compressed.
  std::vector<ListedFile> listed = listed_files(files["files.lst"]);
  for (const ListedFile& file : listed) {
    fs::path source = diskette / host_name(file.source);
    test_support::write_file(source, "contents of " + file.destination + "\n");
    if (file.sets.find('$') != std::string::npos) {
      auto zipped = test_support::run_shell("gzip -c < " + test_support::shell_quote(source.string()) + " > " +
                                            test_support::shell_quote(source.string() + ".tmp") + " && mv " +
                                            test_support::shell_quote(source.string() + ".tmp") + " " +
                                            test_support::shell_quote(source.string()));
      ASSERT_EQ(zipped.status, 0) << zipped.err;
    }
  }

  ProductRoot programs(BIN_DIR, STARTUP_FILE);
  using test_support::shell_quote;
  TmuxSession session("env -i TERM=\"$TERM\" LC_ALL=C.UTF-8 DOSVERSION=6.22 " +
                      shell_quote("PATH=" + (programs.path() / "bin").string() + ":/usr/bin:/bin") + " " +
                      shell_quote("DRIVE_A=" + diskette.string()) + " " + shell_quote("DRIVE_C=" + drive.string()) +
                      " " + shell_quote((programs.path() / "bin" / "install").string()));
  ASSERT_EQ(session.error(), "");
  // The boxes in the order the product shows them, what else each shows,
  // and the answer to each.
  struct Box {
    std::string text, shows;
    std::vector<std::string> keys;
  };
  const std::vector<Box> boxes = {
      {"This distribution set contains", "", {"Enter"}},
      {"In which directory would you like to install this product?", "", {"c:/maketools", "Enter"}},
      {"This directory does not exist.", "", {"Enter"}},
      {"By default, this package will use c:/maketools/tmp.", "", {"Enter"}},
      {"Do you want to create it?", "", {"Enter"}},
      {"Select Options", "", {"c"}},
      {"Examples", "[\u221a] Install the examples", {"o"}},
      {"Please insert diskette #2", "", {"Enter"}},
      {"Show the installed products now?", "", {"Enter"}},
      {"variable ROOTDIR", "", {"Enter"}},
      {"Would you like it created?", "", {"Enter"}},
      {"environment variable TMPDIR", "", {"Enter"}},
      {"should be added to your search path", "", {"Enter"}},
      // The pager found the text from its DOS name.
      {"Press ENTER to continue.", "maketools is installed.", {"Enter"}},
      {"Installation completed successfully.", "", {"Enter"}},
  };
  for (const auto& [text, shows, keys] : boxes) {
    expect(session, text);
    if (!shows.empty()) expect(session, shows);
    for (const std::string& key : keys) {
      if (key.size() > 1 && key != "Enter")
        session.type(key);
      else
        session.send_keys({key});
    }
    session.wait_gone(text, 5);
  }
  ASSERT_EQ(session.wait_exit(kWait), 0) << session.capture();

  fs::path root = drive / "maketools";
  for (const ListedFile& file : listed) {
    // Sets a and e are copied, not the sources.
    bool selected = file.sets.find_first_of("ae") != std::string::npos;
    fs::path destination = root / host_name(file.destination);
    EXPECT_EQ(fs::exists(destination), selected) << file.destination;
    if (selected) {
      EXPECT_EQ(test_support::read_file(destination), "contents of " + file.destination + "\n");
    }
  }
  // The profile names the root by its host directory, as a shell needs.
  EXPECT_EQ(test_support::read_file(root / "etc/profile"), "export PATH=" + drive.string() + "/maketools/bin:$PATH\n");
  EXPECT_NE(test_support::read_file(root / "tmp/products.txt"), "");
  std::string autoexec = test_support::read_file(drive / "autoexec.bat");
  EXPECT_NE(autoexec.find("set ROOTDIR=c:/maketools\n"), std::string::npos) << autoexec;
  EXPECT_NE(autoexec.find("set TMPDIR=c:/maketools/tmp\n"), std::string::npos) << autoexec;
  EXPECT_NE(autoexec.find("SET PATH=c:/maketools/bin;"), std::string::npos) << autoexec;
}

}  // namespace
}  // namespace doc_examples
