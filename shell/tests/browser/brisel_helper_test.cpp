// The browser helper against the stub browser (brisel_stub.cpp): the start
// and attach, the values kept until ready, the records turned into owner
// messages, termination, and the slot the browser's view lives in.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "browser/brisel_catalogue.h"
#include "controls/control_messages.h"
#include "foundation/config_store.h"
#include "platform/kernel/debug_sink.h"
#include "platform/kernel/kernel_clock.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_desktop.h"
#include "shell/brisel_helper.h"
#include "shell/tests/browser/brisel_stub_support.h"

namespace brisel_helper_test {

namespace {

// Records every notification; frees the copies it is given, as the frame
// does.
class Owner : public CWnd {
 public:
  struct Note {
    UINT msg;
    WPARAM w;
    LPARAM l;
    std::string text;
  };
  std::vector<Note> notes;
  std::vector<Note> Of(UINT msg) const {
    std::vector<Note> out;
    for (const Note& n : notes)
      if (n.msg == msg) out.push_back(n);
    return out;
  }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case WM_WEB_COMMAND: {
        char* text = reinterpret_cast<char*>(w);
        notes.push_back({msg, w, l, text});
        delete[] text;
        return 1;
      }
      case WM_OAUTH_QQ_URL:
      case WM_OAUTH_SINA_URL: {
        WCHAR* text = reinterpret_cast<WCHAR*>(w);
        notes.push_back({msg, w, l, WideToUtf8(text)});
        delete[] text;
        return 1;
      }
      case WM_POP_HTML:  // lent for the call
        notes.push_back({msg, w, l, WideToUtf8(reinterpret_cast<const WCHAR*>(w))});
        return 1;
      case WM_KEY_COMMAND:
      case WM_BROWSER_READY:
      case WM_BRISEL_CLOSED:
        notes.push_back({msg, w, l, ""});
        return 1;
      default:
        return CWnd::WindowProc(msg, w, l);
    }
  }
};

// Ended: no such process, or one that ended and waits for a parent to
// collect it.
bool ProcessGone(int pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0) return true;
  std::string stat;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return true;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

class BriselHelperTest : public ::testing::Test {
 protected:
  // A stub process started, ended or heard from: a start of the sanitizer
  // build on a busy machine can take seconds.
  static constexpr DWORD kWaitMs = 60000;
  // A synchronous send the stub answers at once.
  static constexpr DWORD kSendMs = 20000;

  static void SetUpTestSuite() { ASSERT_TRUE(brisel_test::JoinPrivateMessagePorts("orvbrisel")); }

  void SetUp() override {
    SetCrossProcessSendTimeout(kSendMs);
    folder_ = brisel_test::UseNewStubLog("orvbriselog");
    ASSERT_FALSE(folder_.empty());
    log_ = folder_ + "stub.log";
    for (const char* name : {"BRISEL_STUB_EXIT", "BRISEL_STUB_READY_MS", "BRISEL_STUB_NO_READY", "BRISEL_STUB_SCRIPT",
                             "BRISEL_STUB_HANG_MS", "BRISEL_STUB_KEY_AT_ATTACH"})
      ::unsetenv(name);
    SetBriselProgramForTesting(BRISEL_STUB);
    host_.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
    owner_.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    helper_ = std::make_unique<VexloBriselHelper>(owner_.GetSafeHwnd(), &host_);
    helper_->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), &host_, 0);
  }
  void TearDown() override {
    int pid = helper_->ProcessId();
    helper_->DestroyWindow();
    helper_.reset();
    if (pid) {
      EXPECT_TRUE(ProcessGone(pid));
    }
    owner_.DestroyWindow();
    host_.DestroyWindow();
    SetBriselProgramForTesting("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::vector<std::string> LogLines(const std::string& prefix = "") const {
    std::string text;
    ReadWholeFile(log_, &text);
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      std::string line = text.substr(at, end - at);
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
      at = end + 1;
    }
    return out;
  }
  bool WaitFor(const std::function<bool()>& pred) { return desk_.RunUntil(pred, kWaitMs); }
  bool WaitReady() {
    return WaitFor([&] { return !owner_.Of(WM_BROWSER_READY).empty(); });
  }
  void Start(const char16_t* address = u"about:blank", RECT rect = RECT{10, 20, 410, 320}) {
    helper_->StartBrowser(address, nullptr, rect);
  }

  TestDesktop desk_;
  CWnd host_;
  Owner owner_;
  std::unique_ptr<VexloBriselHelper> helper_;
  std::string folder_, log_;
};

TEST_F(BriselHelperTest, CommandLineAndProxyReachTheBrowserByteForByte) {
  SetConfig("proxytype", "1");
  SetConfig("proxyaddress", "10.0.0.2");
  SetConfig("proxyport", "808");
  helper_->StartBrowser(u"http://127.0.0.1/a b.html", nullptr, RECT{-5, 7, 300, 200});
  LoadConfig();  // back to a direct connection for the other tests
  ASSERT_TRUE(WaitFor([&] { return !LogLines("proxy ").empty(); }));
  EXPECT_EQ(LogLines("args ")[0], "args 6 NULL|http://127.0.0.1/a b.html|300|200|-5|7|");
  std::string proxy = LogLines("proxy ")[0].substr(6);
  EXPECT_EQ(proxy, "1|10.0.0.2|808|||");
  EXPECT_EQ(proxy.size(), 17u);

  helper_->StartBrowser(u"about:blank", nullptr, RECT{0, 0, 10, 10});
  ASSERT_TRUE(WaitFor([&] { return LogLines("proxy ").size() == 2; }));
  EXPECT_EQ(LogLines("proxy ")[1], "proxy ");  // direct: an empty text
}

TEST_F(BriselHelperTest, AttachIsPostedOnlyToAChildStillRunningAfterTheWait) {
  Start();
  ASSERT_TRUE(WaitReady());
  std::vector<std::string> thread = LogLines("thread ");
  ASSERT_EQ(thread.size(), 1u);
  EXPECT_EQ(thread[0], "thread " + std::to_string(BRISEL_MSG_ATTACH) + " " +
                           std::to_string(reinterpret_cast<std::uintptr_t>(helper_->SlotWindow())));
  EXPECT_EQ(LogLines("attach 1 400x300").size(), 1u);

  ::setenv("BRISEL_STUB_EXIT", "1", 1);
  DebugCapture trace;
  helper_->TerminateBrowser();
  SetBriselStartWaitForTesting(kWaitMs);  // a busy machine may start the stub slowly
  Start();
  SetBriselStartWaitForTesting(0);
  EXPECT_TRUE(trace.Contains("the browser ended at start"));
  EXPECT_EQ(helper_->ProcessId(), 0);
  EXPECT_EQ(LogLines("thread ").size(), 1u);  // the second process got nothing
  EXPECT_EQ(LogLines("args ").size(), 2u);
}

TEST_F(BriselHelperTest, ValuesKeptUntilReadyGoOutInOrderThenAtOnce) {
  ::setenv("BRISEL_STUB_READY_MS", "400", 1);
  Start();
  EXPECT_EQ(helper_->CallScript(u"Ping"), 0);  // not ready: nothing reaches a browser
  helper_->Navigate(u"http://first/");
  helper_->MoveBrowser(RECT{1, 2, 301, 202});
  helper_->SetCookies(u"username=演示|");
  helper_->Navigate(u"http://second/");
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(WaitFor([&] { return LogLines("record ").size() >= 3; }));
  EXPECT_EQ(LogLines("record "),
            (std::vector<std::string>{"record 6 1,2,301,202", "record 0 username=演示|", "record 1 http://second/"}));
  EXPECT_EQ(owner_.Of(WM_BROWSER_READY)[0].w,
            reinterpret_cast<WPARAM>(static_cast<IBriselHelper*>(helper_.get())));

  // After ready every value goes at once.
  helper_->SetNewsHtml(u"<b>新闻</b>");
  helper_->Navigate(u"http://third/");
  EXPECT_EQ(LogLines("record ").back(), "record 1 http://third/");
  EXPECT_EQ(LogLines("record ")[3], "record 7 <b>新闻</b>");
  EXPECT_EQ(helper_->CallScript(u"Ping"), 1);
  EXPECT_EQ(LogLines("record ").back(), "record 5 Ping");
}

TEST_F(BriselHelperTest, NewsHtmlKeptBeforeReadyGoesBeforeTheAddressAndScriptAnswersZero) {
  ::setenv("BRISEL_STUB_READY_MS", "300", 1);
  ::setenv("BRISEL_STUB_SCRIPT", "0", 1);
  Start();
  helper_->Navigate(u"http://page/");
  helper_->SetNewsHtml(u"<i>x</i>");
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(WaitFor([&] { return LogLines("record ").size() >= 2; }));
  EXPECT_EQ(LogLines("record "), (std::vector<std::string>{"record 7 <i>x</i>", "record 1 http://page/"}));
  EXPECT_EQ(helper_->CallScript(u"OnWindowClose"), 0);
}

TEST_F(BriselHelperTest, RecordsFromTheBrowserReachTheOwner) {
  Start();
  ASSERT_TRUE(WaitReady());
  struct Row {
    const char16_t* command;
    UINT msg;
    std::string text;
    LPARAM l;
  };
  const Row rows[] = {
      {u"stub:2:goto::quote::min,600000,1", WM_WEB_COMMAND, "goto::quote::min,600000,1", 0},
      {u"stub:2:goto::popwindow::公告::系统公告::http://x/", WM_WEB_COMMAND, "goto::popwindow::公告::系统公告::http://x/", 0},
      {u"stub:3:http://t/#access_token=1&openid=2", WM_OAUTH_QQ_URL, "http://t/#access_token=1&openid=2", 0},
      {u"stub:3:http://t/#access_token=1", WM_OAUTH_SINA_URL, "http://t/#access_token=1", 0},
      {u"stub:4:http://127.0.0.1/help.html", WM_POP_HTML, "http://127.0.0.1/help.html", 0},
      {u"stub:8:40117", WM_KEY_COMMAND, "", 40117},
      {u"stub:8:F6", WM_KEY_COMMAND, "", 0},
      // A key the page program had before its first page loaded: as the
      // page's own keys, a function key as 40000 plus its code.
      {u"stub:key:120", WM_KEY_COMMAND, "", 40120},
      {u"stub:key:54", WM_KEY_COMMAND, "", 54},
      {u"stub:closed:1", WM_BRISEL_CLOSED, "", 1},
      {u"stub:closed:0", WM_BRISEL_CLOSED, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(WideToUtf8(row.command));
    owner_.notes.clear();
    helper_->Navigate(row.command);
    ASSERT_TRUE(WaitFor([&] { return !owner_.Of(row.msg).empty(); }));
    Owner::Note note = owner_.Of(row.msg)[0];
    EXPECT_EQ(note.text, row.text);
    EXPECT_EQ(note.l, row.l);
    if (row.msg == WM_KEY_COMMAND || row.msg == WM_BRISEL_CLOSED) {
      EXPECT_EQ(note.w, 0u);
    }
  }
  EXPECT_EQ(LogLines("sent ").size(), 7u);
  for (const std::string& line : LogLines("sent ")) EXPECT_EQ(line.back(), '1') << line;

  // Two records in a row each keep their own text.
  owner_.notes.clear();
  helper_->Navigate(u"stub:twice:goto::a|goto::bb");
  ASSERT_TRUE(WaitFor([&] { return owner_.Of(WM_WEB_COMMAND).size() == 2; }));
  EXPECT_EQ(owner_.Of(WM_WEB_COMMAND)[0].text, "goto::a");
  EXPECT_EQ(owner_.Of(WM_WEB_COMMAND)[1].text, "goto::bb");
}

TEST_F(BriselHelperTest, TerminationRestartAndAMissingProgram) {
  Start();
  ASSERT_TRUE(WaitReady());
  int first = helper_->ProcessId();
  Start(u"about:blank#2");
  int second = helper_->ProcessId();
  EXPECT_NE(first, second);
  EXPECT_TRUE(ProcessGone(first));  // ended before the second started
  EXPECT_EQ(helper_->ViewWindow(), nullptr);
  EXPECT_TRUE(helper_->TerminateBrowser());
  EXPECT_TRUE(ProcessGone(second));
  EXPECT_FALSE(helper_->TerminateBrowser());  // nothing left to end

  // A missing program is silent and the values wait for the next start.
  SetBriselProgramForTesting(folder_ + "no-such-program");
  Start();
  EXPECT_EQ(helper_->ProcessId(), 0);
  helper_->Navigate(u"http://kept/");
  SetBriselProgramForTesting(BRISEL_STUB);
  owner_.notes.clear();
  Start();
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(WaitFor([&] { return !LogLines("record 1").empty(); }));
  EXPECT_EQ(LogLines("record 1"), std::vector<std::string>{"record 1 http://kept/"});
}

TEST_F(BriselHelperTest, ABrowserThatNeverAnswersCostsOneSendTimeOut) {
  ::setenv("BRISEL_STUB_HANG_MS", "20000", 1);
  Start();
  ASSERT_TRUE(WaitReady());
  SetCrossProcessSendTimeout(300);
  ULONGLONG before = RealTickCount64();
  EXPECT_EQ(helper_->CallScript(u"Ping"), 0);
  EXPECT_LT(RealTickCount64() - before, 5000u);  // one time-out, not the browser's hang
  // The terminal still answers its own windows.
  EXPECT_EQ(owner_.SendMessage(WM_KEY_COMMAND, 0, 65), 1);
}

TEST_F(BriselHelperTest, TheSlotFollowsTheRectangleAndTheShowCommand) {
  ::setenv("BRISEL_STUB_READY_MS", "300", 1);
  Start();
  helper_->MoveBrowser(RECT{0, 0, 500, 250});  // kept for the browser, the slot moves at once
  CRect slot;
  ::GetWindowRect(helper_->SlotWindow(), &slot);
  EXPECT_EQ(slot.Size(), CSize(500, 250));
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(WaitFor([&] { return desk_.Embeddings().size() == 1; }));
  TestDesktop::Embedding e = desk_.Embeddings()[0];
  EXPECT_EQ(e.slot, helper_->SlotWindow());
  EXPECT_EQ(e.clientPid, helper_->ProcessId());
  EXPECT_EQ(e.size.cx, 500);
  EXPECT_EQ(e.size.cy, 250);
  EXPECT_TRUE(e.visible);

  helper_->MoveBrowser(RECT{20, 30, 220, 130});
  EXPECT_EQ(desk_.Embeddings()[0].size.cx, 200);
  helper_->ShowBrowser(SW_HIDE);
  EXPECT_FALSE(desk_.Embeddings()[0].visible);
  ASSERT_TRUE(WaitFor([&] { return !LogLines("thread " + std::to_string(BRISEL_MSG_SHOW)).empty(); }));
  helper_->ShowBrowser(SW_SHOW);
  EXPECT_TRUE(desk_.Embeddings()[0].visible);
  desk_.SavePng(host_.GetSafeHwnd(), std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/brisel_slot.png");
}

// A page is sent a rectangle only when it differs from the last one it took
// (a send waits on the page process); a new view, a new process, a page
// whose renderer ended and a page that did not answer the last send are
// told their place again.
TEST_F(BriselHelperTest, APageIsToldOnlyAPlaceItDoesNotHave) {
  ::setenv("BRISEL_STUB_READY_MS", "300", 1);
  const RECT a{0, 71, 800, 500}, b{0, 71, 800, 300};
  Start(u"about:blank", a);
  helper_->MoveBrowser(a);  // kept, sent at the ready report
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(WaitFor([&] { return LogLines("record 6 ").size() == 1; }));
  struct Step {
    const char* what;
    std::function<void()> before;
    RECT rect;
    size_t sent;  // records 6 the move adds
  };
  const Step steps[] = {
      {"the kept place again", [] {}, a, 0},
      {"a new place", [] {}, b, 1},
      {"the same", [] {}, b, 0},
      {"back to the first", [] {}, a, 1},
      {"a place the page did not answer, again",
       [&] {
         // The stopped page takes the move only after the send gave up.
         const size_t told = LogLines("record 6 ").size();
         ASSERT_EQ(::kill(helper_->ProcessId(), SIGSTOP), 0);
         SetCrossProcessSendTimeout(300);
         helper_->MoveBrowser(b);
         SetCrossProcessSendTimeout(kSendMs);
         ASSERT_EQ(::kill(helper_->ProcessId(), SIGCONT), 0);
         ASSERT_TRUE(WaitFor([&] { return LogLines("record 6 ").size() == told + 1; }));
       },
       b, 1},
      {"after the renderer's end",
       [&] {
         owner_.notes.clear();
         helper_->Navigate(u"stub:closed:1");
         ASSERT_TRUE(WaitFor([&] { return !owner_.Of(WM_BRISEL_CLOSED).empty(); }));
       },
       a, 1},
      {"then the same", [] {}, a, 0},
      {"in a process started after the page ended",
       [&] {
         const int before = helper_->ProcessId();
         ASSERT_EQ(::kill(before, SIGKILL), 0);
         ASSERT_TRUE(WaitFor([&] { return helper_->PageEnded(); }));
         helper_->OnSlotClicked();
         ASSERT_TRUE(WaitFor([&] { return helper_->ViewWindow() != nullptr; }));
       },
       a, 1},
      {"in a process of a new start",
       [&] {
         ::unsetenv("BRISEL_STUB_READY_MS");
         owner_.notes.clear();
         Start(u"about:blank", a);
         ASSERT_TRUE(WaitReady());
       },
       a, 1},
      {"then the same", [] {}, a, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.before();
    if (HasFatalFailure()) return;
    const size_t before = LogLines("record 6 ").size();
    helper_->MoveBrowser(step.rect);  // a send: logged before it returns
    EXPECT_EQ(LogLines("record 6 ").size() - before, step.sent);
    CRect slot;
    ::GetWindowRect(helper_->SlotWindow(), &slot);
    host_.ScreenToClient(&slot);
    EXPECT_EQ(slot, CRect(step.rect)) << "the slot follows every move";
  }
  EXPECT_EQ(LogLines("record 6 ").back(), "record 6 0,71,800,500");
}

// A page process that ends by itself leaves the line in its slot; a click
// on it, or the next navigation, starts a new process with what the helper
// was last given, and the owner hears no second ready report.
TEST_F(BriselHelperTest, APageThatEndsShowsTheLineAndComesBackOnAClickOrTheNextNavigation) {
  Start();
  ASSERT_TRUE(WaitReady());
  helper_->SetCookies(u"username=演示|");
  helper_->SetHostFlag(0);
  helper_->Navigate(u"http://kept/");
  ASSERT_TRUE(WaitFor([&] { return !LogLines("thread " + std::to_string(BRISEL_MSG_SET_HOST_FLAG)).empty(); }));
  const int first = helper_->ProcessId();
  ASSERT_GT(first, 0);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return helper_->PageEnded(); }));
  EXPECT_EQ(helper_->ProcessId(), 0);
  EXPECT_EQ(helper_->ViewWindow(), nullptr);
  desk_.RunUntilIdle();
  desk_.SavePng(host_.GetSafeHwnd(), std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/brisel_page_ended.png");
  // The line is drawn in the middle of the black slot.
  CRect slot;
  ::GetWindowRect(helper_->SlotWindow(), &slot);
  QImage picture = desk_.Snapshot(helper_->SlotWindow());
  int lit = 0;
  for (int x = 0; x < picture.width(); ++x)
    for (int y = picture.height() / 2 - 10; y < picture.height() / 2 + 10; ++y)
      if (qGray(picture.pixel(x, y)) > 100) ++lit;
  EXPECT_GT(lit, 20);
  EXPECT_EQ(qGray(picture.pixel(2, 2)), 0);

  // A click brings the page back at the last address, with the cookies and
  // the host flag.
  const size_t readies = owner_.Of(WM_BROWSER_READY).size();
  desk_.Click(helper_->SlotWindow(), slot.Width() / 2, slot.Height() / 2);
  ASSERT_TRUE(WaitFor([&] { return helper_->ViewWindow() != nullptr; }));
  EXPECT_FALSE(helper_->PageEnded());
  EXPECT_NE(helper_->ProcessId(), first);
  ASSERT_TRUE(WaitFor([&] { return LogLines("record 1 ").size() == 2; }));
  EXPECT_EQ(LogLines("record 1 ").back(), "record 1 http://kept/");
  EXPECT_EQ(LogLines("record 0 ").back(), "record 0 username=演示|");
  EXPECT_EQ(LogLines("thread " + std::to_string(BRISEL_MSG_SET_HOST_FLAG)).size(), 2u);
  desk_.RunUntilIdle();
  EXPECT_EQ(owner_.Of(WM_BROWSER_READY).size(), readies);

  // The next navigation brings it back too, at the new address.
  ASSERT_EQ(::kill(helper_->ProcessId(), SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return helper_->PageEnded(); }));
  helper_->Navigate(u"http://next/");
  ASSERT_TRUE(WaitFor([&] { return LogLines("record 1 ").size() == 3; }));
  EXPECT_EQ(LogLines("record 1 ").back(), "record 1 http://next/");

  // A process the helper ends itself shows nothing.
  helper_->TerminateBrowser();
  desk_.RunUntilIdle();
  EXPECT_FALSE(helper_->PageEnded());
}

// An owner that navigates before it starts its browser (the announcement
// window): the page shows that address after the start address, and a page
// that ends comes back at it, not at the start address.
TEST_F(BriselHelperTest, APageAskedForBeforeTheStartComesBackAtThatAddress) {
  helper_->Navigate(u"http://announcement/1");
  Start(u"about:blank");
  ASSERT_TRUE(WaitFor([&] { return !LogLines("record 1 ").empty(); }));
  EXPECT_EQ(LogLines("record 1 "), std::vector<std::string>{"record 1 http://announcement/1"});
  EXPECT_EQ(helper_->LastAddress(), u"http://announcement/1");
  ASSERT_EQ(::kill(helper_->ProcessId(), SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return helper_->PageEnded(); }));
  helper_->OnSlotClicked();
  ASSERT_TRUE(WaitFor([&] { return LogLines("record 1 ").size() == 2; }));
  EXPECT_EQ(LogLines("record 1 ").back(), "record 1 http://announcement/1");

  // A start asked after the navigation is the last address.
  helper_->Navigate(u"http://announcement/2");
  Start(u"http://start/");
  EXPECT_EQ(helper_->LastAddress(), u"http://start/");
}

// A page process that ends while a window of its host lies over part of the
// slot (the trade window over a web tab): the fresh slot that shows the line
// takes the old one's place beneath that window, so a press there reaches
// the window and brings no page back; a press on the line still does.
TEST_F(BriselHelperTest, APageThatEndsLeavesItsSlotBeneathTheWindowsAboveIt) {
  class Panel : public CWnd {
   public:
    int presses = 0;

   protected:
    void OnLButtonDown(UINT flags, CPoint point) override {
      ++presses;
      CWnd::OnLButtonDown(flags, point);
    }
  } panel;
  Start(u"about:blank", RECT{0, 0, 400, 300});
  ASSERT_TRUE(WaitReady());
  ASSERT_TRUE(panel.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 200, 400, 300), &host_, 0));
  ::SetWindowPos(panel.GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(::GetWindow(helper_->SlotWindow(), GW_HWNDFIRST), panel.GetSafeHwnd());

  ASSERT_EQ(::kill(helper_->ProcessId(), SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return helper_->PageEnded(); }));
  EXPECT_EQ(::GetWindow(helper_->SlotWindow(), GW_HWNDFIRST), panel.GetSafeHwnd()) << "the fresh slot went on top";
  desk_.Click(host_.GetSafeHwnd(), 200, 250);
  EXPECT_EQ(panel.presses, 1);
  EXPECT_TRUE(helper_->PageEnded()) << "a press on the window above the slot brought the page back";
  EXPECT_EQ(helper_->ProcessId(), 0);

  desk_.Click(host_.GetSafeHwnd(), 200, 100);
  EXPECT_FALSE(helper_->PageEnded());
  EXPECT_GT(helper_->ProcessId(), 0);
  EXPECT_EQ(::GetWindow(helper_->SlotWindow(), GW_HWNDFIRST), panel.GetSafeHwnd());
  panel.DestroyWindow();
}

// A start asked while the slot cannot be seen waits for the slot's first
// showing; the owner hears "ready" at once, and what it sends meanwhile is
// kept for the process.
TEST_F(BriselHelperTest, AStartWaitsUntilTheSlotIsShown) {
  host_.ShowWindow(SW_HIDE);
  Start();
  EXPECT_TRUE(helper_->StartWaiting());
  EXPECT_EQ(helper_->ProcessId(), 0);
  ASSERT_TRUE(WaitReady());  // told at once
  helper_->SetHostFlag(0);
  helper_->Navigate(u"http://later/");
  desk_.RunUntilIdle();
  EXPECT_TRUE(LogLines("args ").empty());  // nothing started

  host_.ShowWindow(SW_SHOW);
  ASSERT_TRUE(WaitFor([&] { return !LogLines("record 1 ").empty(); }));
  EXPECT_FALSE(helper_->StartWaiting());
  EXPECT_GT(helper_->ProcessId(), 0);
  EXPECT_EQ(LogLines("record 1 "), std::vector<std::string>{"record 1 http://later/"});
  EXPECT_EQ(LogLines("thread " + std::to_string(BRISEL_MSG_SET_HOST_FLAG)).size(), 1u);
  desk_.RunUntilIdle();
  EXPECT_EQ(owner_.Of(WM_BROWSER_READY).size(), 1u);  // not told twice

  // An empty slot waits as well, until it is given a size.
  helper_->StartBrowser(u"about:blank", nullptr, RECT{0, 0, 0, 0});
  EXPECT_TRUE(helper_->StartWaiting());
  helper_->MoveBrowser(RECT{0, 0, 300, 200});
  ASSERT_TRUE(WaitFor([&] { return !helper_->StartWaiting() && helper_->ProcessId() > 0; }));
}

// A key typed as the page process's window appears (the page's window can
// hold the keyboard from then on, before its first page loads) reaches the
// owner as the key does later: an area that starts when it is first shown
// (the stock page's 基础资料 on the session's first F10) switches to the
// page that key asks for, and that page is the one it loads.
TEST_F(BriselHelperTest, AKeyAsThePageProcessAppearsReachesTheOwner) {
  ::setenv("BRISEL_STUB_KEY_AT_ATTACH", "120", 1);  // F9
  ::setenv("BRISEL_STUB_READY_MS", "300", 1);
  host_.ShowWindow(SW_HIDE);
  Start();
  ASSERT_TRUE(WaitReady());
  helper_->Navigate(u"http://f10/");
  host_.ShowWindow(SW_SHOW);
  ASSERT_TRUE(WaitFor([&] { return !owner_.Of(WM_KEY_COMMAND).empty(); }));
  EXPECT_EQ(owner_.Of(WM_KEY_COMMAND)[0].l, 40120);
  helper_->Navigate(u"http://f9/");  // what the owner does on F9
  ASSERT_TRUE(WaitFor([&] { return !LogLines("ready").empty() && !LogLines("record 1 ").empty(); }));
  desk_.RunUntilIdle();
  EXPECT_EQ(LogLines("record 1 ").back(), "record 1 http://f9/");
}

// Keys reach the owner in the order the page program reported them,
// whether posted (before its page loaded) or sent in records (after), and
// whatever the terminal's thread was doing: a send is served before what is
// posted, so a key sent while the terminal is busy (here in a send of its
// own to the page, which serves sends only) could pass a key posted before
// it ("95" typed, "59" arriving).
TEST_F(BriselHelperTest, KeysReachTheOwnerInTheOrderTheyWereTyped) {
  Start();
  ASSERT_TRUE(WaitReady());
  struct Case {
    const char* what;
    std::vector<std::u16string> calls;  // each reports its keys while the terminal waits on it
    std::vector<LPARAM> keys;
  };
  const Case cases[] = {
      {"posted, then sent while the terminal is busy", {u"keys:p57,s53"}, {57, 53}},
      {"sent, then posted while the terminal is busy", {u"keys:s57,p53"}, {57, 53}},
      {"two posted, then two sent", {u"keys:p57,p120,s53,s40116"}, {57, 40120, 53, 40116}},
      {"posted, sent, posted, sent", {u"keys:p49,s50,p51,s52"}, {49, 50, 51, 52}},
      {"posted and taken, then sent", {u"keys:p57", u"keys:s53"}, {57, 53}},
      {"sent and taken, then posted", {u"keys:s57", u"keys:p53"}, {57, 53}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner_.notes.clear();
    size_t reported = 0;
    for (const std::u16string& call : c.calls) {
      // The terminal takes what came before before the next call.
      ASSERT_TRUE(WaitFor([&] { return owner_.Of(WM_KEY_COMMAND).size() >= reported; }));
      ASSERT_EQ(helper_->CallScript(call.c_str()), 1);
      reported += static_cast<size_t>(std::count(call.begin(), call.end(), u',')) + 1;
    }
    ASSERT_TRUE(WaitFor([&] { return owner_.Of(WM_KEY_COMMAND).size() >= c.keys.size(); }));
    desk_.RunUntilIdle();
    std::vector<LPARAM> keys;
    for (const Owner::Note& note : owner_.Of(WM_KEY_COMMAND)) keys.push_back(note.l);
    EXPECT_EQ(keys, c.keys);
  }
}

// The page process ends with the terminal that started it, however the
// terminal ended: a shell stands in for a terminal killed by a signal.
TEST_F(BriselHelperTest, APageProcessEndsWithTheTerminalThatStartedIt) {
  // Started by the helper, the page knows its starter.
  Start();
  ASSERT_TRUE(WaitReady());
  ASSERT_EQ(LogLines("starter ").size(), 1u);
  EXPECT_EQ(LogLines("starter ")[0], "starter " + std::to_string(::getpid()));

  const std::string pidFile = folder_ + "page.pid";
  const std::string script = std::string("ORV_END_WITH_STARTER=$$ ") + BRISEL_STUB + " & echo $! > " + pidFile + "; wait";
  int shell = 0;
  ASSERT_TRUE(StartProcess(ProcessStart{"/bin/sh", {"-c", script}, "", {}, -1}, &shell));
  int page = 0;
  ASSERT_TRUE(WaitFor([&] {
    std::string text;
    return ReadWholeFile(pidFile, &text) && (page = std::atoi(text.c_str())) > 0 && LogLines("starter ").size() == 2;
  }));
  EXPECT_EQ(LogLines("starter ")[1], "starter " + std::to_string(shell));
  EXPECT_FALSE(ProcessGone(page));
  ASSERT_TRUE(TerminateProcessById(shell));
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(page); }));
}

// A closed tab terminates its page and closes its helper window: the slot
// goes with the window, so nothing of the tab stays over the page area.
TEST_F(BriselHelperTest, ClosingTheHelperWindowTakesItsSlotAndPageAway) {
  Start();
  ASSERT_TRUE(WaitReady());
  const HWND slot = helper_->SlotWindow();
  const int pid = helper_->ProcessId();
  helper_->TerminateBrowser();
  helper_->PostMessage(WM_CLOSE);
  ASSERT_TRUE(WaitFor([&] { return !::IsWindow(helper_->GetSafeHwnd()); }));
  EXPECT_FALSE(::IsWindow(slot));
  EXPECT_EQ(helper_->SlotWindow(), nullptr);
  EXPECT_TRUE(desk_.Embeddings().empty());
  EXPECT_TRUE(ProcessGone(pid));
}

TEST_F(BriselHelperTest, KeysAndClicksOnTheHelperWindow) {
  helper_->SendMessage(WM_KEYDOWN, VK_F1 + 4, 0);
  desk_.RunUntilIdle();
  ASSERT_EQ(owner_.Of(WM_KEY_COMMAND).size(), 1u);
  EXPECT_EQ(owner_.Of(WM_KEY_COMMAND)[0].l, 116);
  helper_->SendMessage(WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(::GetFocus(), helper_->GetSafeHwnd());
}

}  // namespace

}  // namespace brisel_helper_test
