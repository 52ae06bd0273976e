// The pop-up web pages against the stub browser: the frame's pop-up and
// the named ones, closing, the nested pop-up, relayed commands and the
// login dialog's sign-up page.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "browser/brisel_catalogue.h"
#include "controls/control_messages.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_thread.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_icons.h"
#include "shell/pop_html_dialog.h"
#include "shell/tests/browser/brisel_stub_support.h"

namespace pop_html_dialog_test {

namespace {

constexpr UINT kMoving = 0x0216;

class Frame : public CWnd {
 public:
  std::vector<std::pair<std::string, LPARAM>> commands;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_WEB_COMMAND) {
      char* text = reinterpret_cast<char*>(w);
      commands.emplace_back(text, l);
      delete[] text;
      return 1;
    }
    return CWnd::WindowProc(msg, w, l);
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(16, 24, 32));
  }
};

bool Gone(int pid) { return pid > 0 && ::kill(pid, 0) != 0; }

// The page program's 2000 messages the helpers have passed on to their
// pop-ups (window, lParam), seen as each pop-up is given one.
std::vector<std::pair<HWND, LPARAM>> g_closedPassedOn;

LRESULT ClosedHook(int, WPARAM, LPARAM l) {
  const auto* call = reinterpret_cast<const CWPSTRUCT*>(l);
  if (call->message == WM_BRISEL_CLOSED) g_closedPassedOn.emplace_back(call->hwnd, call->lParam);
  return 0;
}

// Records the passed-on 2000 messages while it lives.
class ClosedWatch {
 public:
  ClosedWatch() : hook_(SetWindowsHookExW(WH_CALLWNDPROC, ClosedHook, nullptr, GetCurrentThreadId())) {
    g_closedPassedOn.clear();
  }
  ~ClosedWatch() { UnhookWindowsHookEx(hook_); }
  ClosedWatch(const ClosedWatch&) = delete;
  ClosedWatch& operator=(const ClosedWatch&) = delete;
  bool Given(CWnd* popup, LPARAM l) const {
    for (const auto& [hwnd, lParam] : g_closedPassedOn)
      if (hwnd == popup->GetSafeHwnd() && lParam == l) return true;
    return false;
  }

 private:
  HHOOK hook_;
};

class PopHtmlTest : public ::testing::Test {
 protected:
  // A stub process started, ended or heard from: a start of the sanitizer
  // build on a busy machine can take seconds.
  static constexpr DWORD kWaitMs = 60000;
  // A synchronous send the stub answers at once.
  static constexpr DWORD kSendMs = 20000;

  static void SetUpTestSuite() { ASSERT_TRUE(brisel_test::JoinPrivateMessagePorts("orvpop")); }
  void SetUp() override {
    SetCrossProcessSendTimeout(kSendMs);
    std::string pattern = (std::filesystem::temp_directory_path() / "orvpoplog-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern + "/";
    ::setenv("BRISEL_STUB_LOG", (folder_ + "stub.log").c_str(), 1);
    for (const char* name : {"BRISEL_STUB_EXIT", "BRISEL_STUB_READY_MS", "BRISEL_STUB_NO_READY", "BRISEL_STUB_SCRIPT",
                             "BRISEL_STUB_HANG_MS"})
      ::unsetenv(name);
    SetBriselProgramForTesting(BRISEL_STUB);
    frame_.CreateEx(0, nullptr, u"Orvenna证券VIP终端", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1600, 1000), nullptr, 0);
  }
  void TearDown() override {
    pages_.reset();
    frame_.DestroyWindow();
    SetBriselProgramForTesting("");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::vector<std::string> Log(const std::string& prefix) const {
    std::string text;
    ReadWholeFile(folder_ + "stub.log", &text);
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
  bool WaitLog(const std::string& line, size_t count = 1) {
    return desk_.RunUntil(
        [&] {
          size_t n = 0;
          for (const std::string& l : Log("")) n += l == line;
          return n >= count;
        },
        kWaitMs);
  }
  static CSize SizeOf(CWnd* w) {
    CRect r;
    w->GetWindowRect(&r);
    return r.Size();
  }

  TestDesktop desk_;
  Frame frame_;
  std::unique_ptr<PopupPages> pages_ = std::make_unique<PopupPages>();
  std::string folder_;
};

TEST_F(PopHtmlTest, TheFramePopupIsMadeOnceAndEachOpeningRestartsItsBrowser) {
  CPopHtmlDlg* first = pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{800, 600}, "demo");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsWindowVisible());
  EXPECT_EQ(SizeOf(first), CSize(800, 600));
  EXPECT_EQ(::GetWindow(first->GetSafeHwnd(), GW_OWNER), frame_.GetSafeHwnd());
  EXPECT_TRUE(first->GetExStyle() & WS_EX_APPWINDOW);
  WCHAR title[64] = {};
  ::GetWindowTextW(first->GetSafeHwnd(), title, 64);
  EXPECT_EQ(std::u16string(title), u"Orvenna证券");
  ASSERT_TRUE(WaitLog("record 1 http://a/"));
  EXPECT_EQ(Log("record 0"), std::vector<std::string>{"record 0 username=demo|"});
  int pid = first->Helper().ProcessId();

  // A second page replaces the first in the same dialog; the menu size
  // 350 x 250 lasts one opening.
  CPopHtmlDlg* second = pages_->OpenFramePopup(&frame_, u"http://b/", u"<p>x</p>", SIZE{350, 250}, "demo");
  EXPECT_EQ(second, first);
  EXPECT_TRUE(Gone(pid));
  EXPECT_EQ(SizeOf(second), CSize(350, 250));
  ASSERT_TRUE(WaitLog("record 1 http://b/"));
  EXPECT_EQ(Log("record 7"), std::vector<std::string>{"record 7 <p>x</p>"});
  EXPECT_EQ(pages_->OpenFramePopup(&frame_, u"http://c/", nullptr, SIZE{800, 600}, "demo"), first);
  EXPECT_EQ(SizeOf(first), CSize(800, 600));
  ASSERT_TRUE(WaitLog("record 1 http://c/"));
  desk_.SavePng(frame_.GetSafeHwnd(), std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/pop_html_frame.png");
}

TEST_F(PopHtmlTest, NamedPopupsAreReusedByNameRetitledAndTheirBrowserIsAlways800By600) {
  CPopHtmlDlg* a = pages_->OpenNamedPopup(&frame_, "a", "公告", "http://p/1", SIZE{350, 250}, "demo");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(::GetWindow(a->GetSafeHwnd(), GW_OWNER), nullptr);
  EXPECT_EQ(SizeOf(a), CSize(350, 250));
  ASSERT_TRUE(WaitLog("record 1 http://p/1"));
  EXPECT_EQ(Log("args ")[0], "args 6 NULL|about:blank|800|600|0|0|");
  EXPECT_EQ(pages_->OpenNamedPopup(&frame_, "a", "系统公告", "http://p/2", SIZE{800, 600}, "demo"), a);
  WCHAR title[64] = {};
  ::GetWindowTextW(a->GetSafeHwnd(), title, 64);
  EXPECT_EQ(std::u16string(title), u"系统公告");
  CPopHtmlDlg* b = pages_->OpenNamedPopup(&frame_, "b", "T", "http://p/3", SIZE{800, 600}, "demo");
  EXPECT_NE(b, a);
  EXPECT_TRUE(a->IsWindowVisible());
  EXPECT_TRUE(b->IsWindowVisible());
  EXPECT_EQ(pages_->Find("a"), a);
  EXPECT_EQ(pages_->Find(PopupPages::kFramePopupName), nullptr);
}

TEST_F(PopHtmlTest, ClosingAPageWithoutOnWindowCloseHidesItAndEndsItsProcess) {
  ::setenv("BRISEL_STUB_SCRIPT", "0", 1);
  CPopHtmlDlg* page = pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{800, 600}, "demo");
  ASSERT_TRUE(WaitLog("record 1 http://a/"));
  int pid = page->Helper().ProcessId();
  desk_.Key(VK_ESCAPE);
  EXPECT_FALSE(page->IsWindowVisible());
  EXPECT_TRUE(Gone(pid));
  EXPECT_EQ(Log("record 5"), std::vector<std::string>{"record 5 OnWindowClose"});
  // Enter does nothing.
  pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{800, 600}, "demo");
  desk_.Key(VK_RETURN);
  EXPECT_TRUE(page->IsWindowVisible());
}

// Keys the page passes on (its focus outside a text field) come to the
// pop-up: Esc closes the pop-up on top, the nested one first; other keys
// leave it open. A frameless pop-up (no window manager) has no other way
// out from the keyboard.
TEST_F(PopHtmlTest, AnEscThePagePassesOnClosesThePopupOnTop) {
  ::setenv("BRISEL_STUB_SCRIPT", "0", 1);  // no page answers OnWindowClose
  CPopHtmlDlg* page = pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{900, 700}, "demo");
  ASSERT_TRUE(WaitLog("record 1 http://a/"));
  // A letter, then a command: once the command has reached the frame, the
  // letter was handled before it.
  page->Helper().Navigate(u"stub:8:65");
  page->Helper().Navigate(u"stub:2:goto::after-the-key");
  ASSERT_TRUE(desk_.RunUntil([&] { return !frame_.commands.empty(); }, kWaitMs));
  EXPECT_TRUE(page->IsWindowVisible());

  page->Helper().Navigate(u"stub:4:http://127.0.0.1/help.html");
  ASSERT_TRUE(desk_.RunUntil([&] { return page->Nested() && page->Nested()->IsWindowVisible(); }, kWaitMs));
  CPopHtmlDlg* nested = page->Nested();
  ASSERT_TRUE(WaitLog("record 1 http://127.0.0.1/help.html"));
  const int nestedPid = nested->Helper().ProcessId();
  const int pid = page->Helper().ProcessId();
  // Esc from the nested page closes the nested pop-up only.
  nested->Helper().Navigate(u"stub:8:27");
  ASSERT_TRUE(desk_.RunUntil([&] { return !nested->IsWindowVisible(); }, kWaitMs));
  EXPECT_TRUE(desk_.RunUntil([&] { return Gone(nestedPid); }, kWaitMs));
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_FALSE(Gone(pid));
  EXPECT_EQ(GetActiveWindow(), page->GetSafeHwnd()) << "the keyboard back with the pop-up";
  // The next Esc closes the pop-up and ends its page; the keyboard goes
  // back to the frame.
  page->Helper().Navigate(u"stub:8:27");
  ASSERT_TRUE(desk_.RunUntil([&] { return !page->IsWindowVisible(); }, kWaitMs));
  EXPECT_TRUE(desk_.RunUntil([&] { return Gone(pid); }, kWaitMs));
  EXPECT_EQ(GetActiveWindow(), frame_.GetSafeHwnd());
}

TEST_F(PopHtmlTest, APageThatClosesItselfGetsItsTimeAndIsEndedAnyway) {
  CPopHtmlDlg* page = pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{800, 600}, "demo");
  ASSERT_TRUE(WaitLog("record 1 http://a/"));
  int pid = page->Helper().ProcessId();
  page->OnCancel();  // the page answers OnWindowClose
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_FALSE(Gone(pid));
  page->Helper().Navigate(u"stub:closed:0");  // the page closes itself
  ASSERT_TRUE(desk_.RunUntil([&] { return !page->IsWindowVisible(); }, kWaitMs));
  EXPECT_TRUE(Gone(pid));

  // A page that never closes itself is ended after the wait.
  pages_->OpenFramePopup(&frame_, u"http://b/", nullptr, SIZE{800, 600}, "demo");
  ASSERT_TRUE(WaitLog("record 1 http://b/"));
  pid = page->Helper().ProcessId();
  page->OnCancel();
  desk_.Advance(CPopHtmlDlg::kCloseWaitMs - 100);
  EXPECT_TRUE(page->IsWindowVisible());
  desk_.Advance(200);
  EXPECT_FALSE(page->IsWindowVisible());
  EXPECT_TRUE(Gone(pid));

  // 2000 with lParam 1 (the page's renderer ended) leaves the pop-up and
  // its page as they are: the page program shows the dead-page line there.
  pages_->OpenFramePopup(&frame_, u"http://c/", nullptr, SIZE{800, 600}, "demo");
  ASSERT_TRUE(WaitLog("record 1 http://c/"));
  pid = page->Helper().ProcessId();
  ClosedWatch watch;
  page->Helper().Navigate(u"stub:closed:1");
  ASSERT_TRUE(desk_.RunUntil([&] { return watch.Given(page, 1); }, kWaitMs))
      << "the renderer's end was not passed on to the pop-up";
  desk_.RunUntilIdle();  // and whatever it set off has run
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_FALSE(Gone(pid));
  EXPECT_EQ(Log("record 5").size(), 2u);  // no third OnWindowClose
}

TEST_F(PopHtmlTest, TheNestedPopupFollowsItsParentAndStaysInsideIt) {
  ::setenv("BRISEL_STUB_SCRIPT", "0", 1);  // no page answers OnWindowClose
  CPopHtmlDlg* page = pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{900, 700}, "demo");
  ASSERT_TRUE(WaitLog("record 1 http://a/"));
  page->Helper().Navigate(u"stub:4:http://127.0.0.1/help.html");  // the page opens a window
  ASSERT_TRUE(desk_.RunUntil([&] { return page->Nested() && page->Nested()->IsWindowVisible(); }, kWaitMs));
  CPopHtmlDlg* nested = page->Nested();
  EXPECT_EQ(SizeOf(nested), CSize(700, 500));
  EXPECT_FALSE(nested->GetStyle() & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  ASSERT_TRUE(WaitLog("record 1 http://127.0.0.1/help.html"));
  EXPECT_EQ(Log("record 0").size(), 1u);  // only the frame pop-up's cookies

  CRect before, parentBefore;
  nested->GetWindowRect(&before);
  page->GetWindowRect(&parentBefore);
  page->MoveWindow(parentBefore.left + 30, parentBefore.top + 40, parentBefore.Width(), parentBefore.Height(), TRUE);
  CRect after;
  nested->GetWindowRect(&after);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 40);

  CRect parent;
  page->GetWindowRect(&parent);
  struct Row {
    CRect proposed;
    CRect held;
  };
  const Row rows[] = {
      {CRect(parent.left - 50, parent.top + 10, parent.left + 650, parent.top + 510),
       CRect(parent.left, parent.top + 10, parent.left + 700, parent.top + 510)},
      {CRect(parent.right - 600, parent.bottom - 400, parent.right + 100, parent.bottom + 100),
       CRect(parent.right - 700, parent.bottom - 500, parent.right, parent.bottom)},
      {CRect(parent.left + 5, parent.top + 5, parent.left + 705, parent.top + 505),
       CRect(parent.left + 5, parent.top + 5, parent.left + 705, parent.top + 505)},
  };
  for (const Row& row : rows) {
    RECT rect = row.proposed;
    nested->SendMessage(kMoving, 0, reinterpret_cast<LPARAM>(&rect));
    EXPECT_TRUE(EqualRect(&rect, &row.held));
  }
  // The parent itself moves freely.
  RECT free = CRect(-100, -100, 800, 600);
  page->SendMessage(kMoving, 0, reinterpret_cast<LPARAM>(&free));
  EXPECT_EQ(free.left, -100);

  // Closing the parent closes the nested page first.
  int nestedPid = nested->Helper().ProcessId();
  page->OnCancel();
  EXPECT_FALSE(nested->IsWindowVisible());
  EXPECT_TRUE(Gone(nestedPid));
}

TEST_F(PopHtmlTest, CommandsGoToTheParentWithTheDialogAndMinimumSizeFollowsTheFlag) {
  CPopHtmlDlg* page = pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{800, 600}, "demo");
  ASSERT_TRUE(WaitLog("record 1 http://a/"));
  page->Helper().Navigate(u"stub:2:goto::quote::relation,600000,1");
  ASSERT_TRUE(desk_.RunUntil([&] { return !frame_.commands.empty(); }, kWaitMs));
  EXPECT_EQ(frame_.commands[0].first, "goto::quote::relation,600000,1");
  EXPECT_EQ(frame_.commands[0].second, reinterpret_cast<LPARAM>(page->GetSafeHwnd()));

  MINMAXINFO info{};
  page->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_NE(info.ptMinTrackSize.x, 760);
  page->SetMinimumSize(true);
  info = MINMAXINFO{};
  page->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 760);
  EXPECT_EQ(info.ptMinTrackSize.y, 550);
}

// However the page closes (Esc, its own close, its browser ending), a
// companion beside it closes too.
TEST_F(PopHtmlTest, ACompanionClosesWithThePage) {
  CPopHtmlDlg* page = pages_->OpenFramePopup(&frame_, u"http://a/", nullptr, SIZE{800, 600}, "demo");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(WaitLog("record 1 http://a/"));
  CWnd companion;
  ASSERT_TRUE(companion.CreateEx(0, nullptr, u"quote", WS_POPUP | WS_VISIBLE, CRect(0, 0, 310, 600), nullptr, 0));
  page->SetCompanion(&companion);
  page->MoveWindow(50, 60, 800, 600, TRUE);
  CRect rc;
  companion.GetWindowRect(&rc);
  EXPECT_EQ(rc, CRect(850, 60, 1160, 660)) << "docked at the right edge";
  const HWND quote = companion.GetSafeHwnd();
  page->OnCancel();  // the page is asked to close itself, within a limit
  desk_.Advance(CPopHtmlDlg::kCloseWaitMs);
  EXPECT_TRUE(desk_.RunUntil([&] { return !::IsWindow(quote); }, kWaitMs));
  EXPECT_FALSE(page->IsWindowVisible());
}

TEST_F(PopHtmlTest, TheSignUpPageOpensAt550By250WithItsBrowser) {
  std::unique_ptr<CPopHtmlDlg> page = MakeSignUpPage(&frame_);
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->IsWindowVisible());
  EXPECT_EQ(SizeOf(page.get()), CSize(550, 250));
  EXPECT_TRUE(page->GetExStyle() & WS_EX_APPWINDOW);
  OpenSignUpPage(page.get(), "https://127.0.0.1:8088/gyam/goAddCustomerBytel.html");
  EXPECT_TRUE(page->IsWindowVisible());
  ASSERT_TRUE(WaitLog("record 1 https://127.0.0.1:8088/gyam/goAddCustomerBytel.html"));
  CRect client;
  page->GetClientRect(&client);
  EXPECT_EQ(Log("args ")[0], "args 6 NULL|about:blank|" + std::to_string(client.Width()) + "|" +
                                 std::to_string(client.Height()) + "|0|0|");
  page->DestroyWindow();
}

}  // namespace

}  // namespace pop_html_dialog_test
