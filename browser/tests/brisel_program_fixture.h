// The browser program's tests: the test process acts as the main program's
// helper (a host window with a slot, a notify window that records every
// report), starts the real Brisel offscreen with the sandbox and the GPU
// off, and serves the pages from the simulated brokerage on loopback.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/brisel_catalogue.h"
#include "platform/kernel/kernel_clock.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_port.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_thread.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/mfc/afx.h"
#include "platform/window/tests/message_ports_test_util.h"
#include "platform/window/win_desktop.h"
#include "tools/simbroker/http/sim_http_services.h"

// Records what a browser reports.
class Notify : public CWnd {
 public:
  struct Report {
    UINT msg;
    WPARAM w;
    LPARAM l;
    std::uintptr_t type;  // records: the type
    std::string text;     // records: UTF-8 (record 2 as sent, the others converted)
    qint64 atMs;          // when it arrived, on the clock below
  };
  QElapsedTimer clock;  // started with the object
  Notify() { clock.start(); }
  std::vector<Report> reports;
  // Answer to the records (1 unless a test wants to see the browser wait).
  std::function<void(const Report&)> onRecord;

  std::vector<Report> Records(std::uintptr_t type) const {
    std::vector<Report> out;
    for (const Report& r : reports)
      if (r.msg == WM_COPYDATA && r.type == type) out.push_back(r);
    return out;
  }
  std::vector<Report> Posts(UINT msg) const {
    std::vector<Report> out;
    for (const Report& r : reports)
      if (r.msg == msg) out.push_back(r);
    return out;
  }
  // Every report, one a line, for a failure's message.
  std::string Text() const {
    std::string out;
    for (const Report& r : reports) {
      char line[160];
      if (r.msg == WM_COPYDATA)
        std::snprintf(line, sizeof line, "%8lld ms  record %u: ", static_cast<long long>(r.atMs),
                      static_cast<unsigned>(r.type));
      else
        std::snprintf(line, sizeof line, "%8lld ms  message 0x%X (wParam 0x%llX, lParam %lld)",
                      static_cast<long long>(r.atMs), r.msg, static_cast<unsigned long long>(r.w),
                      static_cast<long long>(r.l));
      out += line + (r.msg == WM_COPYDATA ? r.text : std::string()) + "\n";
    }
    return out;
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COPYDATA) {
      auto* record = reinterpret_cast<const COPYDATASTRUCT*>(l);
      Report r{msg, w, l, record->dwData, "", clock.elapsed()};
      if (record->dwData == BRISEL_COPY_WEB_COMMAND)
        r.text.assign(static_cast<const char*>(record->lpData), record->cbData);
      else
        r.text = WideToUtf8(RecordText(record->lpData, record->cbData));
      reports.push_back(r);
      if (onRecord) onRecord(r);
      return 1;
    }
    if (msg == BRISEL_MSG_VIEW_READY || msg == BRISEL_MSG_KEY || msg == BRISEL_MSG_CLOSED) {
      reports.push_back(Report{msg, w, l, 0, "", clock.elapsed()});
      return 1;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// The bound of every wait of these tests: far above what any step takes
// even on a machine loaded by parallel builds and suites (a step alone takes
// well under a second, the engine's start a few; a bound near real times
// failed under load). A test waits it out once at most: after a wait that
// ran out (the test has failed), its later waits look once and go on, so
// that a failing test ends well inside its group's time-out and is reported
// as its own failures, the first one naming the step that never came.
constexpr DWORD kBriselWaitBoundMs = 240000;

// An in-process browser view's surroundings: the test brokerage's pages (not
// started), a host window with the slot the view lives in, and the window its
// reports reach. Wait runs the window system's queue and the engine's events
// (the engine's own work arrives as Qt events and timers) until pred holds,
// kBriselWaitBoundMs at most (a page loads in about a second).
struct ViewBench {
  TestDesktop desk;
  simhttp::SimHttpServer server{ServerOptions()};
  CWnd host, slot;
  Notify notify;

  ViewBench() {
    host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0);
    slot.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 810, 610), &host, 1);
    notify.CreateEx(0, nullptr, u"notify", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
  }
  ~ViewBench() {
    notify.DestroyWindow();
    slot.DestroyWindow();
    host.DestroyWindow();
  }
  // A step due at a known moment (a key's effect) may wait less (boundMs).
  bool Wait(const std::function<bool()>& pred, DWORD boundMs = kBriselWaitBoundMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
      desk.RunUntilIdle();
      if (pred()) return true;
      if (ranOut || clock.elapsed() > boundMs) {
        ranOut = true;
        return pred();
      }
      QEventLoop loop;
      QTimer::singleShot(5, &loop, &QEventLoop::quit);
      loop.exec();
    }
  }
  bool ranOut = false;  // a wait of the test ran out
  static simhttp::SimHttpOptions ServerOptions() {
    simhttp::SimHttpOptions options;
    options.port = 0;
    options.historyPort = 0;
    return options;
  }
};

class BriselProgramTest : public ::testing::Test {
 protected:
  static constexpr DWORD kWaitBoundMs = kBriselWaitBoundMs;
  static void SetUpTestSuite() {
    if (!Server()) {
      ASSERT_FALSE(porttest::JoinPrivateMessagePorts("orvbrp").empty());
      simhttp::SimHttpOptions options;
      options.port = 0;
      options.historyPort = 0;
      options.signUpPort = 0;  // the sign-up page over HTTPS
      Server() = new simhttp::SimHttpServer(options);
      ASSERT_EQ(Server()->Start(), 1);
    }
  }
  static simhttp::SimHttpServer*& Server() {
    static simhttp::SimHttpServer* server = nullptr;
    return server;
  }
  static std::string Base() { return Server()->BaseUrl(); }

  void SetUp() override {
    // A send takes milliseconds, a script call at most the 2 s the browser
    // gives the page.
    SetCrossProcessSendTimeout(60000);
    std::string pattern = (std::filesystem::temp_directory_path() / "orvbrplog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern + "/";
    host_.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 700), nullptr, 0);
    slot_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 810, 610), &host_, 1);
    notify_.CreateEx(0, nullptr, u"notify", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    Server()->ClearRequests();
  }
  void TearDown() override {
    EndBrowser();
    if (HasFailure()) {
      // What happened, from the three sides: the browser's traces, the
      // requests the test server answered and the reports the helper's
      // window received (the last two since the test last cleared them).
      std::fprintf(stderr, "--- the browser's traces:\n%s", BrowserLog().c_str());
      std::fprintf(stderr, "--- the test server's requests:\n%s", RequestLog().c_str());
      std::fprintf(stderr, "--- the reports to the helper's window (since the test last cleared them):\n%s---\n",
                   notify_.Text().c_str());
    }
    notify_.DestroyWindow();
    slot_.DestroyWindow();
    host_.DestroyWindow();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // Starts Brisel on the address with the rectangle; extra environment.
  void Launch(const std::string& address, BriselRect rect = BriselRect{0, 0, 800, 600},
              std::vector<std::string> env = {}) {
    env.push_back("BRISEL_NO_SANDBOX=1");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("BRISEL_TOKEN_HOST=127.0.0.1:" + std::to_string(Server()->Port()));
    env.push_back("ORV_TEST_BOXES=" + folder_ + "boxes.txt");
    bool haveProxy = false;
    for (const std::string& e : env) haveProxy |= e.rfind("BRISEL_PROXY=", 0) == 0;
    if (!haveProxy) env.push_back("BRISEL_PROXY=");
    ProcessStart start{BRISEL_PROGRAM, BuildBriselArgs(address, rect), "", env, -1};
    // The browser's traces go into a file of the test, shown when it fails.
    int log = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int saved = ::dup(2);
    if (log >= 0 && saved >= 0) ::dup2(log, 2);
    bool started = StartProcessWithPort(start, &pid_, &thread_);
    if (log >= 0 && saved >= 0) ::dup2(saved, 2);
    if (saved >= 0) ::close(saved);
    if (log >= 0) ::close(log);
    ASSERT_TRUE(started);
  }
  std::string LogPath() const { return folder_ + "brisel.log"; }
  // What the browsers of the test wrote to their error stream so far.
  std::string BrowserLog() const {
    std::string text;
    ReadWholeFile(LogPath(), &text);
    return text;
  }
  // Terminates the browser; no engine process of it may remain.
  void EndBrowser() {
    if (pid_ <= 0) return;
    TerminateProcessById(pid_);
    WaitProcess(pid_, kWaitBoundMs, nullptr);
    EXPECT_TRUE(NoEngineProcessOf(pid_)) << "an engine process outlived its browser";
    pid_ = 0;
  }
  void Attach() {
    ASSERT_TRUE(::PostThreadMessageW(thread_, BRISEL_MSG_ATTACH, reinterpret_cast<WPARAM>(slot_.GetSafeHwnd()),
                                     reinterpret_cast<LPARAM>(notify_.GetSafeHwnd())));
  }
  // Launch, attach and wait for the ready report; the view window. The
  // reports of an earlier browser of the test are dropped.
  HWND StartReady(const std::string& address, std::vector<std::string> env = {}) {
    notify_.reports.clear();
    Launch(address, BriselRect{0, 0, 800, 600}, env);
    Attach();
    EXPECT_TRUE(WaitFor([&] { return !notify_.Posts(BRISEL_MSG_VIEW_READY).empty(); }));
    if (notify_.Posts(BRISEL_MSG_VIEW_READY).empty()) return nullptr;
    view_ = reinterpret_cast<HWND>(notify_.Posts(BRISEL_MSG_VIEW_READY)[0].w);
    return view_;
  }
  // Once a wait of the test has run out, the later ones look once.
  bool WaitFor(const std::function<bool()>& pred, DWORD ms = kWaitBoundMs) {
    if (ranOut_) {
      desk_.RunUntilIdle();
      return pred();
    }
    if (desk_.RunUntil(pred, ms)) return true;
    ranOut_ = true;
    return false;
  }

  LRESULT Send(std::uintptr_t type, const std::string& utf8) {
    std::u16string text = Utf8ToWide(utf8);
    COPYDATASTRUCT record{type, static_cast<DWORD>(text.size() * 2), text.data()};
    return ::SendMessageW(view_, WM_COPYDATA, reinterpret_cast<WPARAM>(notify_.GetSafeHwnd()),
                          reinterpret_cast<LPARAM>(&record));
  }
  // A navigation record the browser does not take (the send failed or
  // timed out) fails the test here, not as a page that never comes.
  LRESULT Navigate(const std::string& address) {
    const LRESULT taken = Send(BRISEL_COPY_NAVIGATE, address);
    EXPECT_EQ(taken, 1) << "the navigation to " << address << " was not taken (error " << ::GetLastError() << ")";
    return taken;
  }
  LRESULT Call(const std::string& name) { return Send(BRISEL_COPY_CALL_SCRIPT, name); }

  // The server's requests, one a line, for a failure's message.
  static std::string RequestLog() {
    std::string out;
    for (const auto& r : Server()->Requests())
      out += r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query) + " -> " + std::to_string(r.status) + "\n";
    return out;
  }
  std::vector<simhttp::SimRequestRecord> RequestsFor(const std::string& path) const {
    std::vector<simhttp::SimRequestRecord> out;
    for (const auto& r : Server()->Requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
  bool WaitRequest(const std::string& path, size_t count = 1) {
    return WaitFor([&] { return RequestsFor(path).size() >= count; });
  }
  // Calls a page function that pings the server; the tag of the latest
  // ping logged ("" when there is none).
  std::string PingOf(const std::string& function) {
    Call(function);
    std::string tag;
    for (const auto& r : Server()->Requests())
      if (r.path == "/test/ping") tag = r.query;
    return tag;
  }
  // The tag of PingHere's ping ("tag=here" and the page's query, escaped)
  // from the page shown now; "" from a page without it. (The server's log
  // is kept: a request it holds is still in it when answered.)
  std::string HereNow() {
    const size_t before = Server()->Requests().size();
    Call("PingHere");
    const auto all = Server()->Requests();
    for (size_t i = before; i < all.size(); ++i)
      if (all[i].path == "/test/ping") return all[i].query;
    return "";
  }
  // Waits until the page function's ping carries exactly this tag.
  bool WaitPing(const std::string& function, const std::string& tag, DWORD ms = kWaitBoundMs) {
    return WaitFor([&] { return PingOf(function) == tag; }, ms);
  }
  // Waits until a page function exists (the page has loaded its script).
  // Each test page has one named after it that answers without touching
  // anything (TestPage, NamedPage, TallPage): probing it calls no server.
  bool WaitScriptReady(const std::string& name = "TestPage") {
    return WaitFor([&] { return Call(name) == 1; });
  }

  // The page's renderer: the engine's zygotes are the browser's children,
  // and the renderer is forked from one of them (0 while there is none).
  static int RendererOf(int pid) {
    const std::vector<ProcessInfo> all = ListProcesses();
    for (const ProcessInfo& zygote : all) {
      if (zygote.parentPid != pid) continue;
      for (const ProcessInfo& p : all)
        if (p.parentPid == zygote.pid) return p.pid;
    }
    return 0;
  }

  // No process of the web engine whose parent is the ended browser remains
  // (they end within a second of it). Real time: the test desktop drives
  // the program's clock, and its Sleep does not wait.
  static bool NoEngineProcessOf(int pid) {
    const ULONGLONG deadline = RealTickCount64() + kWaitBoundMs;
    for (;;) {
      bool found = false;
      for (const ProcessInfo& p : ListProcesses())
        if (p.parentPid == pid) found = true;
      if (!found) return true;
      if (RealTickCount64() > deadline) return false;
      ::usleep(100000);
    }
  }

  TestDesktop desk_;
  CWnd host_;
  CWnd slot_;
  Notify notify_;
  HWND view_ = nullptr;
  bool ranOut_ = false;  // a wait of the test ran out
  int pid_ = 0;
  DWORD thread_ = 0;
  std::string folder_;
};
