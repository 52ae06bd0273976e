// The tests' side of windows between processes: one port folder of their
// own for the test process, peers started from it and ended after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/kernel_clock.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_port.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/tests/message_ports_test_util.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_user.h"

class IpcTest : public ::testing::Test {
 protected:
  // How long a test waits for a peer to start, answer or end: a peer is a
  // program of its own, and under the sanitizers on a loaded machine its
  // start or its end (a leak check, a report) takes seconds.
  static constexpr DWORD kPeerWaitMs = 60000;

  // The test process joins once, in a fresh 0700 folder. Sends and
  // questions to a peer wait as long as a peer's start may take (a question
  // about another process's window waits as long as a send): a peer that
  // must answer does, however loaded the machine. A test that expects a
  // time-out sets its own, and a dead peer fails at once whatever it is.
  static void SetUpTestSuite() {
    if (!Folder().empty()) return;
    Folder() = porttest::JoinPrivateMessagePorts("orvipc");
    ASSERT_FALSE(Folder().empty());
    SetCrossProcessSendTimeout(kPeerWaitMs);
  }
  static std::string& Folder() {
    static std::string folder;
    return folder;
  }

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvipclog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    logs_ = pattern + "/";
    SetCrossProcessSendTimeout(kPeerWaitMs);
  }
  void TearDown() override {
    for (int pid : pids_) {
      TerminateProcessById(pid);
      WaitProcess(pid, 5000, nullptr);
    }
    std::error_code ignored;
    std::filesystem::remove_all(logs_, ignored);
  }

  struct Peer {
    int pid = 0;
    DWORD thread = 0;
    std::string log;
  };
  // Starts ipc_peer with args; its log is <logs>/<name>.log.
  Peer Start(const std::string& name, std::vector<std::string> args, std::vector<std::string> env = {},
             const std::string& workDir = "") {
    Peer p;
    p.log = logs_ + name + ".log";
    env.push_back("ORV_PEER_LOG=" + p.log);
    EXPECT_TRUE(StartProcessWithPort(ProcessStart{IPC_PEER, std::move(args), workDir, env, -1}, &p.pid, &p.thread))
        << name;
    if (p.pid > 0) pids_.push_back(p.pid);
    return p;
  }
  static std::string Log(const Peer& p) {
    std::string text;
    ReadWholeFile(p.log, &text);
    return text;
  }
  static int Lines(const Peer& p, const std::string& prefix) {
    std::string text = Log(p);
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      if (text.compare(at, prefix.size(), prefix) == 0) ++n;
      at = end + 1;
    }
    return n;
  }
  // Waits (running this process's queue) until the log has a line starting
  // with prefix. The bound covers a peer's start under the sanitizers on a
  // loaded machine (seconds); the wait ends with the line.
  bool WaitLog(TestDesktop& desk, const Peer& p, const std::string& prefix, DWORD ms = kPeerWaitMs) {
    return desk.RunUntil([&] { return Lines(p, prefix) > 0; }, ms);
  }
  // A peer window with the title, found by this process (null when it did
  // not come); the peer is last_.
  HWND StartWindow(TestDesktop& desk, const std::string& name, const WString& title, std::vector<std::string> more = {},
                   std::vector<std::string> env = {}) {
    std::vector<std::string> args{"window", WideToUtf8(title)};
    args.insert(args.end(), more.begin(), more.end());
    Peer p = Start(name, args, std::move(env));
    last_ = p;
    desk.RunUntil([&] { return Lines(p, "ready") > 0; }, kPeerWaitMs);
    return FindPeerWindow(desk, title);
  }

  // The window with the title in another process. A starved peer may miss
  // one search's answer window: ask again until it answers (or the bound
  // passes).
  static HWND FindPeerWindow(TestDesktop& desk, const WString& title) {
    return FindPeerWindow(desk, nullptr, title.c_str());
  }
  static HWND FindPeerWindow(TestDesktop& desk, LPCWSTR className, LPCWSTR title) {
    HWND found = nullptr;
    desk.RunUntil([&] { return (found = FindWindowW(className, title)) != nullptr; }, kPeerWaitMs);
    return found;
  }

  std::string logs_;
  std::vector<int> pids_;
  Peer last_;
};
