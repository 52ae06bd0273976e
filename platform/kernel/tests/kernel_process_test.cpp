#include "platform/kernel/kernel_process.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/kernel/kernel_clock.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/kernel/tests/kernel_test_folder.h"

namespace kernel_process_test {

TEST(KernelProcess, SpawnPassesArgumentsAndFolderAndWaitGivesExitCode) {
  TestFolder dir;
  int pid = -1;
  ASSERT_TRUE(SpawnProcess("/bin/sh", {"-c", "printf '%s|' \"$@\" > args.txt; pwd > cwd.txt; exit 7", "sh", "a", "b c", ""},
                           dir.Path(), &pid));
  EXPECT_GT(pid, 0);
  int code = -1;
  ASSERT_TRUE(WaitProcess(pid, 10000, &code));
  EXPECT_EQ(code, 7);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(dir / "args.txt", &text));
  EXPECT_EQ(text, "a|b c||");
  ASSERT_TRUE(ReadWholeFile(dir / "cwd.txt", &text));
  char real[PATH_MAX];
  ASSERT_NE(::realpath(dir.Path().c_str(), real), nullptr);
  EXPECT_EQ(text, std::string(real) + "\n");
  EXPECT_FALSE(WaitProcess(pid, 10, &code)) << "already reaped";
}

TEST(KernelProcess, SpawnFailuresLeavePidAlone) {
  TestFolder dir;
  int pid = 12345;
  EXPECT_FALSE(SpawnProcess(dir / "missing-program", {}, "", &pid));
  EXPECT_FALSE(SpawnProcess("no-such-program-anywhere", {}, "", &pid));
  EXPECT_FALSE(SpawnProcess("/bin/true", {}, dir / "no-such-folder", &pid));
  EXPECT_FALSE(SpawnProcess("", {}, "", &pid));
  EXPECT_EQ(pid, 12345);
  ASSERT_TRUE(SpawnProcess("true", {}, "", &pid)) << "found through PATH";
  int code = -1;
  ASSERT_TRUE(WaitProcess(pid, 10000, &code));
  EXPECT_EQ(code, 0);
}

TEST(KernelProcess, RunningProcessIsListedTimesOutAndTerminates) {
  int pid = -1;
  ASSERT_TRUE(SpawnProcess("/bin/sleep", {"30"}, "", &pid));
  int code = -1;
  ULONGLONG start = RealTickCount64();
  EXPECT_FALSE(WaitProcess(pid, 30, &code));
  EXPECT_GE(RealTickCount64() - start, 29u);
  EXPECT_EQ(code, -1);

  bool found = false;
  for (const ProcessInfo& p : ListProcesses()) {
    if (p.pid == ::getpid()) {
      EXPECT_EQ(p.exeName, "platform_kernel_tests");
    }
    if (p.pid != pid) continue;
    found = true;
    EXPECT_EQ(p.exeName, "sleep");
    EXPECT_EQ(p.parentPid, ::getpid());
  }
  EXPECT_TRUE(found);

  ASSERT_TRUE(TerminateProcessById(pid));
  ASSERT_TRUE(WaitProcess(pid, 10000, &code));
  EXPECT_EQ(code, 128 + 9);
}

TEST(KernelProcess, GuardsAgainstProcessGroupsAndMissingProcesses) {
  EXPECT_FALSE(TerminateProcessById(0)) << "would signal our own group";
  EXPECT_FALSE(TerminateProcessById(-1)) << "would signal every process";
  EXPECT_FALSE(WaitProcess(0, 10, nullptr));
  EXPECT_FALSE(WaitProcess(INT_MAX, 10, nullptr));
}

// Waiting for a process that is not our child (the updater waits for the
// main program this way): it ends, and the wait sees it end.
TEST(KernelProcess, WaitsForAProcessThatIsNotItsChild) {
  TestFolder dir;
  int shell = -1;
  // The shell starts a grandchild, writes its pid and exits; the grandchild
  // lives on briefly.
  ASSERT_TRUE(SpawnProcess("/bin/sh", {"-c", "sleep 0.3 & echo $! > pid.txt"}, dir.Path(), &shell));
  ASSERT_TRUE(WaitProcess(shell, 10000, nullptr));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(dir / "pid.txt", &text));
  int grandchild = std::atoi(text.c_str());
  ASSERT_GT(grandchild, 0);
  int code = 55;
  EXPECT_TRUE(WaitProcess(grandchild, 10000, &code));
  EXPECT_EQ(code, 55) << "not ours: no exit code";
}

// A child's end is told once, however it ends, and its exit code stays for
// WaitProcess; a pid that is no running child is told at once.
TEST(KernelProcess, TheEndOfAChildIsToldOnceAndLeavesItsExitCode) {
  struct Row {
    const char* script;
    bool kill;
    int code;
  };
  const Row rows[] = {{"exit 3", false, 3}, {"sleep 30", true, 128 + 9}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    int pid = 0;
    ASSERT_TRUE(StartProcess(ProcessStart{"/bin/sh", {"-c", row.script}, "", {}, -1}, &pid));
    auto told = std::make_shared<std::atomic<int>>(0);
    OnProcessEnd(pid, [told] { ++*told; });
    if (row.kill) {
      EXPECT_EQ(told->load(), 0);
      ASSERT_TRUE(TerminateProcessById(pid));
    }
    ULONGLONG deadline = RealTickCount64() + 60000;
    while (told->load() == 0 && RealTickCount64() < deadline) Sleep(5);
    EXPECT_EQ(told->load(), 1);
    int code = -1;
    EXPECT_TRUE(WaitProcess(pid, 10000, &code));
    EXPECT_EQ(code, row.code);
  }
  int calls = 0;
  OnProcessEnd(1, [&calls] { ++calls; });  // not ours
  EXPECT_EQ(calls, 1);
}

// A child started to end with its starter finds the starter's pid in its
// environment (the child's EndWithStarter takes it from there).
TEST(KernelProcess, AChildThatEndsWithItsStarterIsToldWhoTheStarterIs) {
  TestFolder folder;
  const std::string out = folder.Path() + "starter.txt";
  ProcessStart start{"/bin/sh", {"-c", "printf %s \"$ORV_END_WITH_STARTER\" > " + out}, "", {}, -1};
  start.endWithStarter = true;
  int pid = 0;
  ASSERT_TRUE(StartProcess(start, &pid));
  ASSERT_TRUE(WaitProcess(pid, 60000, nullptr));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(out, &text));
  EXPECT_EQ(text, std::to_string(::getpid()));
  start.endWithStarter = false;
  ASSERT_TRUE(StartProcess(start, &pid));
  ASSERT_TRUE(WaitProcess(pid, 60000, nullptr));
  ASSERT_TRUE(ReadWholeFile(out, &text));
  EXPECT_EQ(text, "");
}

TEST(KernelProcess, WebAddressesGoToTheOpenerAndOtherSchemesNowhere) {
  std::vector<std::u16string> opened;
  SetWebAddressOpenerForTesting([&](const std::u16string& a) {
    opened.push_back(a);
    return true;
  });
  EXPECT_TRUE(ShellOpenWebAddress(u"http://127.0.0.1:8889/order"));
  EXPECT_TRUE(ShellOpenWebAddress(u"https://example.test/a?b=1"));
  for (const char16_t* refused : {u"file:///etc/passwd", u"/usr/bin/xterm", u"", u"HTTP:/x"})
    EXPECT_FALSE(ShellOpenWebAddress(refused)) << WideToUtf8(refused);
  EXPECT_FALSE(ShellOpenWebAddress(nullptr));
  SetWebAddressOpenerForTesting(nullptr);
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"http://127.0.0.1:8889/order", u"https://example.test/a?b=1"}));
}

}  // namespace kernel_process_test
