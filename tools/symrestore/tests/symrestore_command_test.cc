// symrestore as a user runs it, on hand-built executables and map files.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fixtures.h"
#include "testsupport/test_support.h"
#include "tools/symrestore/symrestore.h"

namespace symrestore {
namespace {

namespace fs = std::filesystem;
using testing::BlockBuilder;
using testing::Bytes;
using testing::MapBuilder;
using testing::MzHeader;
using testing::stripped_exe;

const std::string kUsage = "Usage: symrestore file.exe [file.map]\n";
const std::string kFormatError = "symrestore: map file format error\n";

using test_support::RunResult;

// Takes its left side by value and appends to that copy, so exe + block gives the expected file
// while exe keeps its own bytes for later comparisons.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each test gets a new fixture object and with it its own dir_, so no file carries over between
// tests. Cases looped over inside one test do share the directory and must put their files again,
// since a successful run changes the executable.
class Symrestore : public ::testing::Test {
 protected:
  // Names are relative to the scratch directory, which is also where the tool runs, so the same
  // name serves for put, get, the command line and the expected messages.
  void put(const std::string& name, const std::string& text) { test_support::write_file(dir_.path() / name, text); }
  void put(const std::string& name, const Bytes& bytes) { put(name, std::string(bytes.begin(), bytes.end())); }
  Bytes get(const std::string& name) {
    std::string bytes = test_support::read_file(dir_.path() / name);
    return Bytes(bytes.begin(), bytes.end());
  }

  // Runs the tool in the test directory; `shell_setup` runs first in the same shell.
  RunResult run(const std::string& args, const std::string& shell_setup = "") {
    // Running inside the scratch directory lets the tests pass plain names, and the expected
    // messages then hold no temporary path.
    test_support::RunOptions options;
    options.directory = dir_.path();
    // The three parts form one shell command. Only the tool path is quoted, so the shell splits
    // args into words, and an empty args gives no operand. shell_setup has to read well in front
    // of a command: a variable assignment, or a list that ends in &&.
    RunResult r = test_support::run_shell(shell_setup + " " + test_support::shell_quote(TOOL_PATH) + " " + args, options);
    // Checked for every run, successful or not, so the single tests look only at r.err and
    // r.status.
    EXPECT_EQ(r.out, "") << "nothing goes to standard output";
    return r;
  }

  test_support::ScratchDir dir_{"symrestore-test"};
};

// A map with both kinds of section: two publics, the first one absolute, then four line numbers of
// segment 1. The records expected of it are listed in the same order where the appended block is
// compared.
std::string sample_map() {
  return MapBuilder()
      .segments()
      .publics_by_name()
      .publics_header()
      .line("")
      .public_symbol(0, 0, "__acrtused", true)
      .public_symbol(1, 0x10, "_main")
      .line("")
      .line_numbers_header("prog")
      .line("")
      .entry_line({{10, 1, 0x10}, {11, 1, 0x14}, {12, 1, 0x1A}, {13, 1, 0x20}})
      .line("")
      .entry_point()
      .text();
}

TEST_F(Symrestore, AppendsTheSymbolTableBlock) {
  // One full page of 512 bytes and 488 more make 1000, so the image ends exactly where the file
  // does and the file counts as stripped.
  const Bytes exe = stripped_exe(1000);  // two pages, 488 bytes in the last
  put("prog.exe", exe);
  put("prog.map", sample_map());
  RunResult r = run("prog.exe");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The argument is the size of the file before the block. The block opens with the offset of its
  // records, which lies 16 header bytes further on, here at 1016.
  Bytes block = BlockBuilder(1000)
                    .module("prog")
                    .public_symbol(0, 0, "__acrtused", true)
                    .public_symbol(1, 0x10, "_main")
                    .line(10, 1, 0x10)
                    .line(11, 1, 0x14)
                    .line(12, 1, 0x1A)
                    .line(13, 1, 0x20)
                    .end();
  EXPECT_EQ(get("prog.exe"), exe + block);

  // The table counts as data after the load image: a second run refuses.
  r = run("prog.exe");
  EXPECT_EQ(r.err, "symrestore: file \"prog.exe\" is not stripped--use strip\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(get("prog.exe"), exe + block);
}

// The image size is 512 * (page count - 1) plus the bytes used in the last page, where 0 stands
// for a full page: (2, 488) gives 1000, (2, 0) gives 1024 and (1, 28) gives 28. Only a file of
// exactly that size is accepted; one byte more or less is refused with the same message.
TEST_F(Symrestore, LoadImageSizeComesFromThePageCounts) {
  struct Case {
    const char* name;
    MzHeader header;
    std::size_t file_size;
    bool stripped;
  };
  // Sets just the two fields the image size depends on; the rest of the header keeps its defaults.
  auto pages = [](unsigned count, unsigned last) {
    MzHeader h;
    h.page_count = count;
    h.last_page_bytes = last;
    return h;
  };
  const Case cases[] = {
      {"last page partly used", pages(2, 488), 1000, true},
      {"last page full", pages(2, 0), 1024, true},
      {"one byte of debug data after the image", pages(2, 488), 1001, false},
      {"an overlay of a page after the image", pages(2, 0), 1536, false},
      {"file shorter than its image", pages(2, 488), 999, false},
      {"header only, image claims more", pages(1, 0), 28, false},
      {"image size of the header alone", pages(1, 28), 28, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes exe = c.header.bytes();
    // The file is brought to its size without touching the header, so the page counts and the real
    // length can disagree.
    exe.resize(c.file_size, 0x90);
    put("t.exe", exe);
    put("t.map", sample_map());
    RunResult r = run("t.exe");
    if (c.stripped) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      // Growth is enough here, as the exact bytes of the block are compared in other tests.
      EXPECT_GT(get("t.exe").size(), c.file_size);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "symrestore: file \"t.exe\" is not stripped--use strip\n");
      EXPECT_EQ(get("t.exe"), exe);
    }
  }
}

// The cases fail either by signature or by length. An MZ header takes 28 bytes, so 27 is one
// short, and the two-byte text file has the right signature but nothing after it. In each case the
// file must keep its content.
TEST_F(Symrestore, RefusesFilesThatAreNotExecutables) {
  Bytes valid = stripped_exe(600);
  Bytes wrong_signature = valid;
  wrong_signature[0] = 'Z';
  wrong_signature[1] = 'M';
  const std::pair<const char*, Bytes> cases[] = {
      {"signature ZM", wrong_signature},
      {"truncated header", Bytes(valid.begin(), valid.begin() + 27)},
      {"empty file", Bytes()},
      {"text file", Bytes({'M', 'Z'})},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    put("x.exe", content);
    put("x.map", sample_map());
    RunResult r = run("x.exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "symrestore: file \"x.exe\" is not in executable format\n");
    EXPECT_EQ(get("x.exe"), content);
  }
}

// A format error makes the exit status 1 but does not hold back the block: what could be read is
// still appended. This differs from a record that cannot be stored, which leaves the executable
// alone.
TEST_F(Symrestore, MapFormatErrorsStillWriteTheBlock) {
  const Bytes exe = stripped_exe(700);
  struct Case {
    const char* name;
    std::string map;
    std::string err;
    Bytes block;
  };
  const Case cases[] = {
      {"no sections: once", MapBuilder().segments().entry_point().text(), kFormatError,
       BlockBuilder(700).module("p").end()},
      {"header without its empty line, last section: twice",
       MapBuilder().publics_header().public_symbol(1, 2, "_x").line("").text(),
       kFormatError + kFormatError, BlockBuilder(700).module("p").end()},
      {"malformed entry in the last section: twice, earlier records kept",
       MapBuilder()
           .publics_header()
           .line("")
           .public_symbol(1, 2, "_kept")
           .line("")
           .line_numbers_header("p")
           .line("")
           .line("     5 0001:0002     6 0001")
           .line("")
           .text(),
       kFormatError + kFormatError, BlockBuilder(700).module("p").public_symbol(1, 2, "_kept").line(5, 1, 2).end()},
      {"error in an earlier section: once, and still a failure",
       MapBuilder()
           .line_numbers_header("p")
           .line("")
           .line("     5 zz")
           .line("")
           .publics_header()
           .line("")
           .public_symbol(1, 2, "_x")
           .line("")
           .text(),
       kFormatError, BlockBuilder(700).module("p").public_symbol(1, 2, "_x").end()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The run before has appended a block, and without a new copy this one would be refused as not
    // stripped.
    put("p.exe", exe);
    put("p.map", c.map);
    RunResult r = run("p.exe");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(get("p.exe"), exe + c.block);
  }
}

TEST_F(Symrestore, MapAndModuleNames) {
  struct Case {
    const char* name;
    std::string exe_path;  // created
    std::string map_path;  // created
    std::string args;
    std::string module;
  };
  // With one operand the map name is the executable's name with its ending, in whatever case,
  // replaced by a lower-case .map. The module name is the last path component of the executable
  // without its ending and keeps its case: PROG.EXE gives PROG, tool.Exe gives tool. With two
  // operands neither name needs a certain ending.
  const Case cases[] = {
      {"upper-case .EXE gives .map", "PROG.EXE", "PROG.map", "PROG.EXE", "PROG"},
      {"mixed case", "tool.Exe", "tool.map", "tool.Exe", "tool"},
      {"directories are not part of the module name", "sub/dir/prog.exe", "sub/dir/prog.map",
       "sub/dir/prog.exe", "prog"},
      {"two operands: any names", "prog.com", "listing.txt", "prog.com listing.txt", "prog"},
      {"a lone dash is skipped", "a.exe", "a.map", "- a.exe -", "a"},
      {"drive letter", "drive/bin/run.exe", "drive/bin/run.map", "c:/bin/run.exe", "run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes exe = stripped_exe(512);
    put(c.exe_path, exe);
    put(c.map_path, MapBuilder().publics_header().line("").public_symbol(1, 1, "_s").line("").text());
    // The assignment stands directly before the tool's path, so the shell puts DRIVE_C into the
    // environment of that one command. It makes c:/bin/run.exe lead to drive/bin/run.exe in the
    // scratch directory and has no bearing on the names without a drive letter.
    RunResult r = run(c.args, "DRIVE_C='" + (dir_.path() / "drive").string() + "'");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(get(c.exe_path), exe + BlockBuilder(512).module(c.module).public_symbol(1, 1, "_s").end());
  }
  // Called directly, so that no such files are needed: a backslash also ends the directory part,
  // and a name without an ending comes back whole.
  EXPECT_EQ(module_name("c:\\dev\\prog.exe"), "prog");
  EXPECT_EQ(module_name("noext"), "noext");
}

TEST_F(Symrestore, CommandLineErrors) {
  // The file exists and is a valid executable, so the refusal of prog.com can come only from its
  // name. The same name is accepted when a map file is given as well.
  put("prog.com", stripped_exe(512));
  const std::pair<std::string, std::string> cases[] = {
      {"", kUsage},
      {"a.exe b.map c", kUsage},
      {"-x prog.exe", "Unknown option \"-x\"\n" + kUsage},
      {"prog.exe --", "Unknown option \"--\"\n" + kUsage},
      {"prog.com", "symrestore: name \"prog.com\" must end in .EXE\n"},
      {"exe", "symrestore: name \"exe\" must end in .EXE\n"},
  };
  for (const auto& [args, err] : cases) {
    SCOPED_TRACE(args);
    RunResult r = run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, err);
  }
}

TEST_F(Symrestore, FilesThatCannotBeOpenedOrRead) {
  const Bytes exe = stripped_exe(512);
  put("prog.exe", exe);
  RunResult r = run("none.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "symrestore: file \"none.exe\": no such file or directory\n");

  // No map has been written yet at this point. The executable is there and stripped, so the run
  // gets as far as the map and must leave the executable untouched.
  r = run("prog.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "symrestore: map file \"prog.map\": no such file or directory\n");
  EXPECT_EQ(get("prog.exe"), exe);

  fs::create_directories(dir_.path() / "prog.map");  // opens, but cannot be read
  r = run("prog.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "symrestore: map file \"prog.map\": access denied\n");
  EXPECT_EQ(get("prog.exe"), exe);
}

TEST_F(Symrestore, FailedWriteLeavesTheExecutableAsItWas) {
  const Bytes exe = stripped_exe(1000);
  put("prog.exe", exe);
  put("prog.map", sample_map());
  // Files may grow to 1024 bytes: part of the block fits, the rest fails.
  RunResult r = run("prog.exe", "ulimit -f 2 && trap '' XFSZ &&");
  // An ignored signal stays ignored in the program the shell starts, so passing the limit gives
  // the tool a write error instead of ending it. The && runs the tool only if both the limit and
  // the trap were set.
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 matches only at the start of the text; the system's reason after the
  // colon is left open.
  EXPECT_EQ(r.err.rfind("symrestore: write error on file \"prog.exe\": ", 0), 0u) << r.err;
  // There was room for 24 bytes between 1000 and 1024, so the equality also demands that a partly
  // written block is taken off again.
  EXPECT_EQ(get("prog.exe"), exe);
}

TEST_F(Symrestore, RecordsThatDoNotFitLeaveTheExecutableUnchanged) {
  const Bytes exe = stripped_exe(512);
  put("prog.exe", exe);
  put("prog.map", MapBuilder()
                      .publics_header()
                      .line("")
                      .public_symbol(1, 2, "_fine")
                      .public_symbol(1, 3, std::string(256, 'L'))
                      .line("")
                      .text());
  RunResult r = run("prog.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "symrestore: map file \"prog.map\", line 4: name longer than 255 characters; "
            "file \"prog.exe\" left unchanged\n");
  EXPECT_EQ(get("prog.exe"), exe);

  MapBuilder big;
  big.publics_header().line("");
  // A public record takes 6 bytes besides its name, and these names have at least 16 characters.
  // 2000 records thus need at least 44000 bytes, well over the 30720 allowed.
  for (unsigned i = 0; i < 2000; ++i) big.public_symbol(1, i, "_symbol_number_" + std::to_string(i));
  put("prog.map", big.line("").text());
  r = run("prog.exe");
  EXPECT_EQ(r.status, 1);
  // Where the table overflows depends on the record sizes, so the line number is not checked, only
  // the text on both sides of it.
  EXPECT_EQ(r.err.find("symrestore: map file \"prog.map\", line "), 0u) << r.err;
  EXPECT_NE(r.err.find(": symbol table does not fit in 30720 bytes; file \"prog.exe\" left unchanged\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(get("prog.exe"), exe);
}

TEST_F(Symrestore, LinesLongerThan1024CharactersAreReadWhole) {
  const Bytes exe = stripped_exe(512);
  std::vector<MapBuilder::Entry> many;
  BlockBuilder block(512);
  block.module("prog");
  for (unsigned i = 1; i <= 100; ++i) {  // about 1700 characters on one line
    // The map entry and the record expected for it are built in step. The 100 line records of 7
    // bytes stay far below the size limit, so only the length of the text line is put to the test.
    many.push_back({i, 1, i * 2});
    block.line(i, 1, i * 2);
  }
  put("prog.exe", exe);
  put("prog.map", MapBuilder()
                      .line(std::string(5000, '-'))
                      .line_numbers_header("prog")
                      .line("")
                      .entry_line(many)
                      .line("")
                      .text());
  RunResult r = run("prog.exe");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(get("prog.exe"), exe + block.end());
}

TEST_F(Symrestore, BinaryGarbageAsAMap) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(20261220);
  std::string garbage;
  for (int i = 0; i < 200000; ++i) garbage += static_cast<char>(random() & 0xFF);
  // The garbage is met outside a section, inside the publics and inside the line numbers, so that
  // each way of reading a line gets to see it.
  const std::string maps[] = {
      garbage,
      MapBuilder().publics_header().line("").text() + garbage,
      MapBuilder().line_numbers_header("g").line("").text() + garbage,
  };
  for (const auto& map : maps) {
    SCOPED_TRACE(map.substr(0, 20));
    const Bytes exe = stripped_exe(512);
    put("g.exe", exe);
    put("g.map", map);
    RunResult r = run("g.exe");
    // Only format errors are reported (garbage can end a section with a
    // short line), and a well-formed block is appended.
    EXPECT_EQ(r.status, r.err.empty() ? 0 : 1);
    // Steps through the messages one whole message at a time. Any other text, or a cut message at
    // the end, makes a piece differ.
    for (std::size_t at = 0; at < r.err.size(); at += kFormatError.size())
      EXPECT_EQ(r.err.substr(at, kFormatError.size()), kFormatError);
    Bytes after = get("g.exe");
    // An assertion that stops the test, because the reads at 512 and 513 below need those bytes to
    // exist.
    ASSERT_GT(after.size(), exe.size() + 16);
    EXPECT_TRUE(std::equal(exe.begin(), exe.end(), after.begin()));
    // The low two bytes of the record offset, low byte first: 512 bytes of executable plus the
    // 16-byte block header, 528.
    EXPECT_EQ(after[512] | (after[513] << 8), 512 + 16);
    EXPECT_EQ(after.back(), 0x07);
  }
}

}  // namespace
}  // namespace symrestore
