// Copying as a user meets it in a terminal: names typed in DOS form with
// backslashes, files that cannot be copied, Control-C in a large file, and a
// file-size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "install/tests/install_terminal_fixture.h"

namespace {

namespace fs = std::filesystem;
using install::testing::kWait;
using test_support::TmuxSession;

class CopyingTerminal : public install::testing::InstallTerminalFixture {
 protected:
  std::string log = scratch / "install.log";

  // The product: one diskette, the set a of the list.
  void product(const std::string& list, const std::string& more_config = "") {
    put("install.cfg", "product:Tool Set\nnfloppy:1\nscript:install.scr\n" + more_config);
    put("install.scr", "list files.lst\ncopy set a\n");
    put("files.lst", list);
  }
  // The root question answered with the text, a new directory made.
  static void answer_root_with(TmuxSession& session, const std::string& root) {
    expect(session, "This distribution set contains");
    session.send_keys({"Enter"});
    expect(session, "In which directory would you like to install this product?");
    session.type(root);
    session.send_keys({"Enter"});
    expect(session, "Do you want to create it?");
    session.send_keys({"Enter"});
  }
  // The boot file's ROOTDIR line declined, then the last box.
  static void finish(TmuxSession& session, const std::string& last_box) {
    expect(session, "variable ROOTDIR");
    session.send_keys({"n"});
    expect(session, last_box);
  }
  // Names under the directory that the installer's temporary files have.
  static std::vector<std::string> temporary_files(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
      std::string name = entry.path().filename();
      if (name.rfind("ins", 0) == 0 && entry.path().extension() == ".aaa") found.push_back(entry.path());
    }
    return found;
  }
};

// The root as the root question asks for it ("leading backslash"), the
// temporary directory, list destinations, the binaries directory and the
// customized file with backslashes: the files land where the names say, and
// the window, the log and the customized file show the names as typed.
TEST_F(CopyingTerminal, DosNamesWithBackslashesAreCopiedAndLoggedAsTyped) {
  product("4\n1 10 a doc\\sub\\x.txt\n1 10 a tools\\run\n1 10 a top.txt=notes\\top.txt\n1 10 a rc=etc\\rc.tpl\n",
          "binaries:tools-c:\\prod\\bin\ntmpdir:\ncustomize:$r\\etc\\rc.tpl\t$r\\etc\\rc\n");
  put("doc/sub/x.txt", "x\n");
  put("tools/run", "run\n");
  put("top.txt", "top\n");
  put("rc", "root=$r temp=$t\n");

  auto session = start(" -l " + test_support::shell_quote(log));
  answer_root_with(*session, "c:\\prod");
  expect(*session, "In which directory would you like to store temporary files?");
  session->type("c:\\prod\\tmp");  // typing replaces the default
  session->send_keys({"Enter"});
  expect(*session, "This directory does not exist.");
  session->send_keys({"Enter"});
  finish(*session, "Installation completed successfully.");
  session->send_keys({"Enter"});
  EXPECT_EQ(session->wait_exit(kWait), 0) << session->capture();

  EXPECT_EQ(test_support::read_file(c + "/prod/doc/sub/x.txt"), "x\n");
  EXPECT_EQ(test_support::read_file(c + "/prod/bin/run"), "run\n");
  EXPECT_EQ(test_support::read_file(c + "/prod/notes/top.txt"), "top\n");
  EXPECT_EQ(test_support::read_file(c + "/prod/etc/rc"), "root=c:\\prod temp=c:\\prod\\tmp\n");
  EXPECT_TRUE(fs::is_directory(c + "/prod/tmp"));
  EXPECT_EQ(test_support::read_file(log),
            "Copying \"a:/doc\\sub\\x.txt\" to \"c:\\prod/doc\\sub\\x.txt\".\n"
            "Copying \"a:/rc\" to \"c:\\prod/etc\\rc.tpl\".\n"
            "Copying \"a:/tools\\run\" to \"c:\\prod\\bin/run\".\n"
            "Copying \"a:/top.txt\" to \"c:\\prod/notes\\top.txt\".\n");
  // The records went to <root>/etc, which the list did not make.
  EXPECT_NE(test_support::read_file(c + "/prod/etc/product.cfg").find("\"Tool Set\""), std::string::npos);
  EXPECT_EQ(temporary_files(c), std::vector<std::string>{});
}

// A file whose directory is a file cannot be copied (the tests run as root,
// whom permission bits do not stop): the others are, and the run ends with
// the count, the log named, and status 2.
TEST_F(CopyingTerminal, AFileThatCannotBeCopiedIsCountedAtTheEnd) {
  product("2\n1 10 a bin/tool\n1 10 a doc/x.txt\n");
  put("bin/tool", "tool\n");
  put("doc/x.txt", "x\n");
  test_support::write_file(c + "/prod/doc", "a file where the directory should be\n");

  auto session = start(" -l " + test_support::shell_quote(log));
  expect(*session, "This distribution set contains");
  session->send_keys({"Enter"});
  expect(*session, "In which directory would you like to install this product?");
  session->type("c:/prod");
  session->send_keys({"Enter"});
  expect(*session, "Unable to create file \"c:/prod/doc/x.txt\":");
  session->send_keys({"Enter"});
  finish(*session, "1 file could not be copied.");
  expect(*session, "Installation incomplete.");
  expect(*session, "The log file \"" + log + "\" names them.");
  session->send_keys({"Enter"});
  EXPECT_EQ(session->wait_exit(kWait), 2) << session->capture();

  EXPECT_EQ(test_support::read_file(c + "/prod/bin/tool"), "tool\n");
  EXPECT_EQ(test_support::read_file(c + "/prod/doc"), "a file where the directory should be\n");
  EXPECT_NE(test_support::read_file(log).find("FAILED to copy file \"a:/doc/x.txt\" to \"c:/prod/doc/x.txt\"."),
            std::string::npos);
}

// Fills a FIFO from a thread: `first` bytes, then, once released, the rest
// up to `total`. Every wait is bounded; the thread is joined on the way out.
class FifoWriter {
 public:
  FifoWriter(const std::string& path, long first, long total) : first_(first), total_(total) {
    // The writer meets a closed pipe when the installer ends.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous_);
    thread_ = std::thread([this, path] { run(path); });
  }
  ~FifoWriter() {
    stop_ = true;
    thread_.join();
    sigaction(SIGPIPE, &previous_, nullptr);
  }
  long written() const { return written_; }
  void release() { released_ = true; }
  // Polls until the first bytes are written; false when the time ran out.
  bool wait_first() const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
    while (written_ < first_)
      if (std::chrono::steady_clock::now() > deadline) return false;
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

 private:
  void run(const std::string& path) {
    // Opened without blocking, so that an installer that never opens the
    // FIFO cannot hold the thread.
    int fd = -1;
    while (fd < 0 && !stop_) {
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) return;
    std::vector<char> chunk(1 << 20, 'z');
    while (written_ < total_ && !stop_) {
      if (written_ >= first_ && !released_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      std::size_t size = std::min<std::size_t>(chunk.size(), static_cast<std::size_t>(total_ - written_));
      ssize_t n = ::write(fd, chunk.data(), size);
      if (n > 0) written_ += n;
      else if (errno == EAGAIN) std::this_thread::sleep_for(std::chrono::microseconds(100));
      else break;  // the installer ended
    }
    ::close(fd);
  }
  long first_, total_;
  std::atomic<long> written_{0};
  std::atomic<bool> released_{false}, stop_{false};
  struct sigaction previous_ {};
  std::thread thread_;
};

// Control-C in the middle of a 300 MB entry is asked about before the file
// is complete; YES ends the run with status 1 and leaves neither the file
// nor its temporary file. The entry is a FIFO that the test fills, so that
// the press is known to come while the file is being copied: the
// installer's reads keep pace with the writes, and once it asks, nothing
// more is read.
TEST_F(CopyingTerminal, ControlCInALargeFileStopsItBeforeItIsComplete) {
  constexpr long kTotal = 300L * 1000 * 1000;
  product("2\n1 1000 a big.bin\n1 10 a later.txt\n");
  put("later.txt", "later\n");
  ASSERT_EQ(::mkfifo((a + "/big.bin").c_str(), 0644), 0);
  {
    FifoWriter writer(a + "/big.bin", 4 << 20, kTotal);
    auto session = start();
    answer_root_with(*session, "c:/prod");
    expect(*session, "Copying \"a:/big.bin\"");
    ASSERT_TRUE(writer.wait_first()) << session->capture();
    session->send_keys({"C-c"});
    writer.release();
    expect(*session, "Do you want to exit?");
    EXPECT_LT(writer.written(), kTotal);
    EXPECT_FALSE(fs::exists(c + "/prod/big.bin"));
    session->send_keys({"y"});
    EXPECT_EQ(session->wait_exit(kWait), 1) << session->capture();
  }

  EXPECT_FALSE(fs::exists(c + "/prod/big.bin"));
  EXPECT_FALSE(fs::exists(c + "/prod/later.txt"));
  EXPECT_EQ(temporary_files(c), std::vector<std::string>{});
}

// A termination signal in the middle of a file ends the run the ordinary
// way: status 128 + 15, no temporary file, the terminal back in its normal
// modes.
TEST_F(CopyingTerminal, ATerminationSignalLeavesNoTemporaryFileAndASaneTerminal) {
  product("1\n1 1000 a big.bin\n");
  ASSERT_EQ(::mkfifo((a + "/big.bin").c_str(), 0644), 0);
  std::string pid_file = scratch / "pid";
  std::string modes = scratch / "stty";
  {
    FifoWriter writer(a + "/big.bin", 4 << 20, 300L * 1000 * 1000);
    // The installer keeps the pid of the shell that writes it.
    auto session = start("", "sh -c 'echo $$ > " + pid_file + "; exec \"$0\" \"$@\"'", "",
                         "stty -a > " + test_support::shell_quote(modes));
    answer_root_with(*session, "c:/prod");
    expect(*session, "Copying \"a:/big.bin\"");
    ASSERT_TRUE(writer.wait_first()) << session->capture();
    pid_t installer = std::stoi(test_support::read_file(pid_file));
    ASSERT_EQ(::kill(installer, SIGTERM), 0);
    writer.release();
    EXPECT_EQ(session->wait_exit(kWait), 128 + SIGTERM) << session->capture();
  }

  EXPECT_FALSE(fs::exists(c + "/prod/big.bin"));
  EXPECT_EQ(temporary_files(c), std::vector<std::string>{});
  std::string terminal = test_support::read_file(modes);
  EXPECT_NE(terminal.find(" icanon"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(" echo"), std::string::npos) << terminal;
}

}  // namespace
