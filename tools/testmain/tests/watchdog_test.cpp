// The watchdog of every test program (test_watchdog.h), on a probe program
// whose case hangs: the program ends by itself, failed, naming the case and
// showing where each of its threads waits, with gdb's stacks and with the
// threads' own; cases that each stay under the bound are never cut short,
// however long they take together.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct Ended {
  int status = -1;  // the exit status; -1 for a signal
  std::string output;  // standard output and error together
};

// Runs the probe with its arguments and the environment beside this one's, and
// waits for its end: the probe's own watchdog bounds it, the group's time-out
// this.
Ended RunProbe(std::vector<std::string> args, const std::vector<std::string>& env) {
  args.insert(args.begin(), WATCHDOG_PROBE);
  std::vector<std::string> environment(env);
  for (char** e = environ; *e; ++e) environment.push_back(*e);  // the first of a name counts
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  pid_t child = -1;
  const int rc = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  Ended ended;
  if (rc != 0) {
    ADD_FAILURE() << "the probe did not start: " << rc;
    close(fds[0]);
    return ended;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    ended.output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ended;
}

struct StackWay {
  const char* name;
  const char* noGdb;
  const char* shows;  // a line only this way writes
};

class WatchdogStacksTest : public testing::TestWithParam<StackWay> {};

TEST_P(WatchdogStacksTest, AHangingCaseEndsTheProgramNamingTheCaseWithEveryThreadsStack) {
  const StackWay& way = GetParam();
  const Ended ended = RunProbe({"--gtest_filter=WatchdogProbe.Hangs"},
                               {"ORV_TEST_CASE_SECONDS=1", std::string("ORV_TEST_WATCHDOG_NO_GDB=") + way.noGdb});
  EXPECT_EQ(ended.status, 1) << ended.output;
  EXPECT_NE(ended.output.find("[ WATCHDOG ] WatchdogProbe.Hangs still runs after 1 s"), std::string::npos)
      << ended.output;
  EXPECT_NE(ended.output.find("[  FAILED  ] WatchdogProbe.Hangs (timed out after 1 s"), std::string::npos)
      << ended.output;
  // The case's thread and the one it started, each where it waits.
  EXPECT_NE(ended.output.find("CaseWaitsInProbe"), std::string::npos) << ended.output;
  EXPECT_NE(ended.output.find("HelperWaitsInProbe"), std::string::npos) << ended.output;
  if (*way.shows) {
    EXPECT_NE(ended.output.find(way.shows), std::string::npos) << ended.output;
  }
}

// gdb's stacks where gdb is installed (else the threads' own, as below).
INSTANTIATE_TEST_SUITE_P(Ways, WatchdogStacksTest,
                         testing::Values(StackWay{"Gdb", "0", ""},
                                         StackWay{"ThreadsOwn", "1", "each thread's own backtrace"}),
                         [](const testing::TestParamInfo<StackWay>& info) { return info.param.name; });

TEST(WatchdogTest, CasesEachUnderTheBoundRunPastItTogether) {
  const Ended ended = RunProbe({"--gtest_filter=WatchdogProbe.TakesPartOfTheBound", "--gtest_repeat=5"},
                               {"ORV_TEST_CASE_SECONDS=3", "PROBE_CASE_MS=1000"});
  EXPECT_EQ(ended.status, 0) << ended.output;
  EXPECT_EQ(ended.output.find("WATCHDOG"), std::string::npos) << ended.output;
}

}  // namespace
