// Past one machine: make -j hands its compilations to distcc, whose daemon
// the test starts on a free loopback port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "make/tests/make_command_fixture.h"

// POSIX leaves this declaration to the program. posix_spawnp receives it below, so the daemon gets
// the same environment as the test.
extern char** environ;

namespace mk::testing {
namespace {

// The address is zeroed, so bind asks for port 0 and the kernel picks an unused one, which
// getsockname then reads back. The socket is closed before returning so that distccd can bind the
// same number. Returns -1 when either call fails.
int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// A completed connect shows that something is listening on the port. The connection is closed at
// once and nothing is sent over it.
bool accepts_connections(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

class DistccTest : public MakeCommandTest {
 protected:
  void TearDown() override {
    // A skipped test leaves daemon_ at -1, and kill with -1 would signal every process the user
    // may signal.
    if (daemon_ <= 0) return;
    ::kill(daemon_, SIGTERM);
    // Gives the daemon 100 waits of 20 ms, about two seconds, to end after SIGTERM. After that
    // SIGKILL and a blocking waitpid make sure it is reaped.
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(daemon_, nullptr, WNOHANG) == daemon_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(daemon_, SIGKILL);
    ::waitpid(daemon_, nullptr, 0);
  }

  // Starts distccd in the foreground of its own process. It logs to its
  // standard error, opened here (it may leave root for a user that could not
  // open a file in the test directory).
  bool start_daemon(int port) {
    std::string log = (dir / "distccd.log").string();
    std::vector<std::string> words = {"distccd", "--no-detach", "--daemon", "--log-stderr",
                                      "--log-level", "info", "--allow", "127.0.0.1",
                                      "--listen", "127.0.0.1", "--port", std::to_string(port)};
    // These pointers refer to the strings in words, which must stay unchanged and alive until the
    // spawn returns. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int failed = ::posix_spawnp(&daemon_, "distccd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, with 0 for success.
    if (failed != 0) return false;
    // The spawn returns before the daemon listens, so the port is polled for at least 250 times 20
    // ms, five seconds. On false daemon_ is still set, and TearDown stops the process.
    for (int i = 0; i < 250; ++i) {
      if (accepts_connections(port)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  pid_t daemon_ = -1;
};

TEST_F(DistccTest, ObjectsAreCompiledThroughTheDaemon) {
  if (!test_support::have_tool("distcc") || !test_support::have_tool("distccd") ||
      !test_support::have_tool("gcc")) {
    GTEST_SKIP() << "no distcc or gcc";
  }
  int port = free_loopback_port();
  ASSERT_GT(port, 0);
  ASSERT_TRUE(start_daemon(port));

  // main.c prints 0 + f0() + ... + f7(), which is 0+1+...+7 = 28, so the output is right only if
  // each object was linked in.
  std::string objects, calls;
  for (int i = 0; i < 8; ++i) {
    std::string n = std::to_string(i);
    write("f" + n + ".c", "int f" + n + "(void) { return " + n + "; }\n");
    objects += " f" + n + ".o";
    calls += " + f" + n + "()";
  }
  std::string declarations;
  for (int i = 0; i < 8; ++i) declarations += "int f" + std::to_string(i) + "(void);\n";
  write("main.c", "#include <stdio.h>\n" + declarations + "int main(void) { printf(\"%d\\n\", 0" +
                      calls + "); return 0; }\n");
  // Just the %.o rule goes through distcc; the link calls gcc directly and adds nothing to the
  // daemon's count.
  write("makefile",
        "CC = distcc gcc\n"
        "%.o : %.c\n\t$(CC) -c $< -o $@\n"
        "prog : main.o" + objects + "\n\tgcc -o $@ $&\n");
  std::filesystem::create_directories(dir / "distcc");
  env["DISTCC_HOSTS"] = "127.0.0.1:" + std::to_string(port) + "/4";
  env["DISTCC_DIR"] = (dir / "distcc").string();
  env["DISTCC_FALLBACK"] = "0";  // a compilation the daemon did not do fails
  env["HOME"] = dir.string();
  MakeRun r = run({"-j4"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  test_support::RunOptions options;
  options.directory = dir;
  EXPECT_EQ(test_support::run_program({(dir / "prog").string()}, options).out, "28\n");
  std::string log = read_text(dir / "distccd.log");
  std::size_t compiled = 0;
  // Each search starts one character past the previous hit. Nine are expected: f0.c to f7.c and
  // main.c.
  for (std::size_t at = 0; (at = log.find("COMPILE_OK", at)) != std::string::npos; ++at) ++compiled;
  EXPECT_EQ(compiled, 9u) << log;
}

}  // namespace
}  // namespace mk::testing
