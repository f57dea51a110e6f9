// The termination signals, in child processes (the handler is the whole process's): before the
// hand-over they end the process at once with status 0, after it they only raise the flag, and
// inside a TerminationExit they end it with the scope's status, taking the processes the scope's
// thread started meanwhile, and no others. A broken pipe fails a write instead of ending it.
#include "platform/Termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

extern char** environ;

namespace {

// Runs body in a child process that installed the handler; the child's exit status, or 128 +
// the signal that ended it.
int RunChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    if (!platform::install_termination_handler()) _exit(90);
    _exit(body());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

TEST(Termination, BeforeTheHandOverASignalEndsTheProcessWithStatusZero) {
  for (int signal : kSignals) {
    SCOPED_TRACE(signal);
    EXPECT_EQ(RunChild([signal] {
                raise(signal);
                return 40;  // not reached
              }),
              0);
  }
}

TEST(Termination, AfterTheHandOverASignalOnlyAsksTheLoopToEnd) {
  for (int signal : kSignals) {
    SCOPED_TRACE(signal);
    EXPECT_EQ(RunChild([signal] {
                platform::hand_over_termination();
                if (platform::termination_requested()) return 41;
                raise(signal);
                return platform::termination_requested() ? 7 : 42;
              }),
              7);
  }
}

// A signal ignored by whoever started the program (nohup) stays ignored.
TEST(Termination, ASignalTheProgramWasStartedWithIgnoredStaysIgnored) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    if (!platform::install_termination_handler()) _exit(90);
    raise(SIGHUP);
    raise(SIGTERM);
    _exit(48);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "SIGHUP was ignored, SIGTERM ended it";
}

TEST(Termination, WithoutTheHandlerTheSignalKeepsItsDefaultAction) {
  const pid_t child = fork();
  if (child == 0) {
    platform::hand_over_termination();
    raise(SIGTERM);
    _exit(43);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A write to a pipe whose reader has gone fails with EPIPE instead of ending the process; a
// program it starts gets SIGPIPE at its default action, so a pipeline of its own ends as it should.
TEST(Termination, ABrokenPipeFailsTheWriteAndProgramsStartedGetTheDefault) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);  // however this test was started
    if (!platform::install_termination_handler()) _exit(90);
    int ends[2];
    if (pipe(ends) != 0) _exit(50);
    close(ends[0]);
    if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(51);
    pid_t shell = 0;
    char sh[] = "sh";
    char dash_c[] = "-c";
    char command[] = "kill -PIPE $$";
    char* argv[] = {sh, dash_c, command, nullptr};
    if (posix_spawn(&shell, "/bin/sh", nullptr, nullptr, argv, environ) != 0) _exit(52);
    int status = 0;
    if (waitpid(shell, &status, 0) != shell) _exit(53);
    _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE ? 8 : 54);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 8);
}

// A process that waits for ever, started by the calling thread; its id.
pid_t StartSleeper() {
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    for (;;) pause();
  }
  return sleeper;
}

// The child starts one sleeper before the scope and one inside it, tells their ids through a
// pipe and is signalled inside the scope: it ends with the scope's status, the sleeper of the
// scope ends with it and the older one lives on. The sleepers come back to this process (a
// subreaper), so their ends can be seen.
TEST(Termination, InsideAnExitScopeASignalEndsTheProcessAndWhatTheScopeStarted) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (bool handedOver : {false, true}) {
    SCOPED_TRACE(handedOver);
    int ids[2];
    ASSERT_EQ(pipe(ids), 0);
    const int status = RunChild([&] {
      if (handedOver) platform::hand_over_termination();
      const pid_t older = StartSleeper();
      const platform::TerminationExit outer(3);
      const platform::TerminationExit inner(1);
      const pid_t scoped = StartSleeper();
      const pid_t started[2] = {older, scoped};
      if (write(ids[1], started, sizeof started) != sizeof started) return 44;
      raise(SIGTERM);
      return 45;
    });
    EXPECT_EQ(status, 1);
    pid_t started[2] = {};
    ASSERT_EQ(read(ids[0], started, sizeof started), ssize_t(sizeof started));
    close(ids[0]);
    close(ids[1]);
    int ended = 0;
    ASSERT_EQ(waitpid(started[1], &ended, 0), started[1]);
    EXPECT_TRUE(WIFSIGNALED(ended) && WTERMSIG(ended) == SIGKILL) << ended;
    EXPECT_EQ(waitpid(started[0], &ended, WNOHANG), 0) << "the older process was ended too";
    kill(started[0], SIGKILL);
    waitpid(started[0], &ended, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Leaving the scope gives back what held before it: the outer scope's status, then the flag.
TEST(Termination, LeavingAnExitScopeRestoresWhatHeldBefore) {
  EXPECT_EQ(RunChild([] {
              platform::hand_over_termination();
              const platform::TerminationExit outer(3);
              { const platform::TerminationExit inner(1); }
              raise(SIGINT);
              return 46;
            }),
            3);
  EXPECT_EQ(RunChild([] {
              platform::hand_over_termination();
              { const platform::TerminationExit scope(1); }
              raise(SIGHUP);
              return platform::termination_requested() ? 7 : 47;
            }),
            7);
}

}  // namespace
