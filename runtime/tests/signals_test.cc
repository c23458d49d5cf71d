/*
 * Checks a one-shot signal interface for the numbers 1 to 32. A handler is reset once it has been
 * delivered, whether by raise_signal or by a real host signal, and has to be set again for the
 * next one. The handlers leave what they saw in atomics, which the tests read after a delivery.
 * The fixture returns the signals used here to the default, because signal actions belong to the
 * whole process.
 */
#include "runtime/signals.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> g_calls{0};
std::atomic<int> g_last{0};
std::atomic<bool> g_others_blocked{false};

void record(int number) {
  ++g_calls;
  g_last = number;
  sigset_t mask;
  // With a null new set this only reads the current mask. All four signals must be blocked while a
  // handler runs, so that one delivery cannot interrupt another.
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  g_others_blocked = sigismember(&mask, SIGINT) && sigismember(&mask, SIGHUP) &&
                     sigismember(&mask, SIGQUIT) && sigismember(&mask, SIGTERM);
  errno = EBADF;  // must not leak into the interrupted code
}

// This works only if the reset to the default happens before the handler is called; a reset after
// its return would wipe out the new setting.
void reinstall(int number) {
  ++g_calls;
  rt::set_signal(number, reinstall);
}

class Signals : public testing::Test {
 protected:
  void SetUp() override {
    g_calls = 0;
    g_last = 0;
  }
  void TearDown() override {
    for (int n : {1, 2, 3, 15, 5, 32}) rt::set_signal(n, rt::signal_default());
  }
};

// A refusal returns nullptr, which is also the value of signal_default(), so the result alone does
// not tell them apart. The call count shows that nothing was installed.
TEST_F(Signals, NumbersOutsideTheRangeAreRefused) {
  for (int n : {0, -1, 33, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(rt::set_signal(n, record), nullptr);
    rt::raise_signal(n);
  }
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(rt::signal_default(), nullptr);
  EXPECT_NE(rt::signal_ignore(), rt::signal_default());
}

// set_signal returns the action it replaces. After one delivery that is already the default, which
// is how the reset shows up here.
TEST_F(Signals, RaiseDeliversOnce) {
  for (int n : {1, 2, 3, 5, 15, 32}) {
    SCOPED_TRACE(n);
    g_calls = 0;
    EXPECT_EQ(rt::set_signal(n, record), rt::signal_default());
    rt::raise_signal(n);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_last, n);
    rt::raise_signal(n);
    EXPECT_EQ(g_calls, 1) << "the handler stays for one delivery";
    EXPECT_EQ(rt::set_signal(n, rt::signal_ignore()), rt::signal_default());
    rt::raise_signal(n);
    EXPECT_EQ(rt::set_signal(n, rt::signal_default()), rt::signal_ignore());
    // At the default action a raise does nothing, even for termination.
    rt::raise_signal(n);
  }
}

TEST_F(Signals, HostSignalsReachTheHandlerOnce) {
  for (int n : {SIGHUP, SIGQUIT, SIGTERM, SIGINT}) {
    SCOPED_TRACE(n);
    g_calls = 0;
    g_others_blocked = false;
    rt::set_signal(n, record);
    errno = 0;
    ::kill(::getpid(), n);
    // record leaves EBADF in errno, so a 0 here means the delivery code put the old value back.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_last, n);
    EXPECT_TRUE(g_others_blocked);
    EXPECT_EQ(rt::set_signal(n, rt::signal_default()), rt::signal_default());
  }
}

// The exit codes tell the failures apart: 3 means the first signal did not reach the handler once,
// 0 means the second one was survived.
TEST_F(Signals, SecondHostSignalTakesTheDefault) {
  for (int n : {SIGHUP, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(n);
    EXPECT_EXIT(
        {
          rt::set_signal(n, record);
          ::kill(::getpid(), n);
          if (g_calls != 1) _exit(3);
          ::kill(::getpid(), n);
          _exit(0);
        },
        testing::KilledBySignal(n), "");
  }
}

// SIGINT differs from the other host signals: after a delivery set_signal reports the default, yet
// a further SIGINT is swallowed until a handler is set again.
TEST_F(Signals, ControlCAfterADeliveryIsIgnoredUntilSetAgain) {
  rt::set_signal(2, record);
  ::kill(::getpid(), SIGINT);
  ::kill(::getpid(), SIGINT);  // would end the test at the default action
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(rt::set_signal(2, record), rt::signal_default());
  ::kill(::getpid(), SIGINT);
  EXPECT_EQ(g_calls, 2);
  // A raise resets the same way.
  rt::set_signal(2, record);
  rt::raise_signal(2);
  ::kill(::getpid(), SIGINT);
  EXPECT_EQ(g_calls, 3);
}

TEST_F(Signals, ControlCActions) {
  EXPECT_EXIT(
      {
        rt::set_signal(2, rt::signal_default());
        ::kill(::getpid(), SIGINT);
        _exit(0);
      },
      testing::KilledBySignal(SIGINT), "");
  rt::set_signal(2, rt::signal_ignore());
  ::kill(::getpid(), SIGINT);
  SUCCEED() << "ignored";
}

TEST_F(Signals, HandlerMayInstallItselfAgain) {
  rt::set_signal(SIGTERM, reinstall);
  ::kill(::getpid(), SIGTERM);
  ::kill(::getpid(), SIGTERM);
  rt::raise_signal(15);
  EXPECT_EQ(g_calls, 3);
}

// The threadsafe style runs the test binary anew for the child. SIGHUP is ignored there before the
// first set_signal call, which must report that as the previous action.
TEST_F(Signals, AnIgnoreFoundAtStartIsKept) {
  // A fresh process, so that nothing has looked at SIGHUP yet.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &ignore, nullptr);
        _exit(rt::set_signal(1, rt::signal_default()) == rt::signal_ignore() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
