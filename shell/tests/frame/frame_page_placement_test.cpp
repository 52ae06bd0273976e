// Where the frame puts its pages when the page area changes (the trade
// panel's strip dragged, the frame resized, the panel shown or hidden): the
// quote view and the page on screen (the home page or a web tab) move at
// once; a hidden page is told nothing until it is shown, and is then placed
// before it shows. First with recording placeholders, then with real browser
// helpers driving the stub browser program (one process per page), one of
// them stopped.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/kernel_files.h"
#include "shell/brisel_helper.h"
#include "shell/tests/browser/brisel_stub_support.h"
#include "shell/tests/frame/frame_fixture.h"

namespace frametest {
namespace {

std::string MoveText(const CRect& rc) {
  return "MoveBrowser(" + std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) +
         "," + std::to_string(rc.bottom) + ")";
}

size_t MovesIn(const std::vector<std::string>& calls) {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("MoveBrowser(", 0) == 0; }));
}

// The tab's page was placed at rc before it was shown (SW_SHOW), and rc is
// the last place it was given.
::testing::AssertionResult PlacedThenShown(const std::vector<std::string>& calls, const CRect& rc) {
  const auto show = std::find(calls.begin(), calls.end(), "ShowBrowser(5)");
  if (show == calls.end()) return ::testing::AssertionFailure() << "never shown";
  const auto move = std::find(calls.begin(), show, MoveText(rc));
  if (move == show) return ::testing::AssertionFailure() << "not placed at " << MoveText(rc) << " before it was shown";
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if (it->rfind("MoveBrowser(", 0) != 0) continue;
    if (*it != MoveText(rc)) return ::testing::AssertionFailure() << "last placed at " << *it;
    break;
  }
  return ::testing::AssertionSuccess();
}

const char* const kPages[] = {"http://127.0.0.1:1/p1.html", "http://127.0.0.1:1/p2.html",
                              "http://127.0.0.1:1/p3.html", "http://127.0.0.1:1/p4.html",
                              "http://127.0.0.1:1/p5.html", "http://127.0.0.1:1/p6.html",
                              "http://127.0.0.1:1/p7.html", "http://127.0.0.1:1/p8.html"};
const char* const kTitles[] = {"网页一", "网页二", "网页三", "网页四", "网页五", "网页六", "网页七", "网页八"};

// ---------------------------------------------------------------------------
// Placeholders.

class FramePagePlacementTest : public FrameTest {
 protected:
  // Three web tabs, the third on screen, the trade panel shown; every
  // helper's calls forgotten.
  void MakeFrameWithWebTabs() {
    MakeFrame();
    for (int i = 0; i < 3; ++i) {
      frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(kPages[i]), kTitles[i]);
      desk_->RunUntilIdle();
    }
    ASSERT_EQ(made_.helpers.size(), 4u);
    made_.trade->ShowTrade(Key("600000", 1, 2), 0);
    desk_->RunUntilIdle();
    Forget();
  }
  PlaceholderBriselHelper* Web(int i) const { return made_.helpers.at(static_cast<size_t>(i) + 1); }
  void Forget() {
    for (PlaceholderBriselHelper* helper : made_.helpers) helper->calls.clear();
  }
  // The page area above the panel (or down to the status bar without it).
  CRect PageArea() const {
    CRect client;
    frame_->GetClientRect(&client);
    const int h = client.Height() - 20;
    if (!made_.trade->IsTradeShown()) return CRect(0, 71, client.Width(), h);
    return CRect(0, 71, client.Width(), h - made_.trade->GetPanelHeight());
  }
  void DragStripTo(int panelHeight) {
    made_.trade->SetPanelHeight(panelHeight);
    frame_->SendMessage(WM_RELAYOUT_MAIN);
  }
  void Resize(int width, int height) {
    frame_->MoveWindow(0, 0, width, height, TRUE);
    frame_->SendMessage(WM_SIZE, 0, 0);
  }
  void Choose(int web) { frame_->TabBar().AddTab(0, kTitles[web]); }
};

TEST_F(FramePagePlacementTest, RelayoutsMoveOnlyTheWebTabOnScreen) {
  MakeFrameWithWebTabs();
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"strip dragged up", [&] { DragStripTo(400); }},
      {"strip dragged down", [&] { DragStripTo(120); }},
      {"strip dragged to the top", [&] { DragStripTo(1004 - 72); }},
      {"frame resized", [&] { Resize(1032, 776); }},
      {"trade panel hidden", [&] {
         made_.trade->HideTrade();
         desk_->RunUntilIdle();  // its relayout notice
         frame_->SendMessage(WM_SIZE, 0, 0);
       }},
      {"trade panel shown", [&] {
         made_.trade->ShowTrade(Key("600000", 1, 2), 0);
         desk_->RunUntilIdle();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    desk_->RunUntilIdle();
    EXPECT_EQ(MovesIn(Web(0)->calls), 0u) << "a hidden tab";
    EXPECT_EQ(MovesIn(Web(1)->calls), 0u) << "a hidden tab";
    ASSERT_GT(MovesIn(Web(2)->calls), 0u) << "the tab on screen";
    EXPECT_EQ(Web(2)->calls.back(), MoveText(PageArea()));
    EXPECT_EQ(MovesIn(Home()->calls), 0u) << "the home page, hidden";
    EXPECT_EQ(ChildRect(made_.quote).bottom, PageArea().bottom);
  }
}

// A page shown after a drag or a resize (a web tab or the home page) is
// placed in the page area of that moment before it shows, whichever comes
// first of the drag's relayout notice and the tab's choice; the pages left
// hidden hear nothing.
TEST_F(FramePagePlacementTest, AHiddenPageIsPlacedWhenItIsShown) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool relayoutFirst;
    bool home;  // 首页 chosen, else the first web tab
  };
  const Case cases[] = {
      {"drag, then the tab chosen", [&] { made_.trade->SetPanelHeight(450); }, true, false},
      {"the tab chosen, then the drag's notice", [&] { made_.trade->SetPanelHeight(450); }, false, false},
      {"resize, then the tab chosen", [&] { frame_->MoveWindow(0, 0, 1032, 776, TRUE); }, true, false},
      {"trade panel hidden, then the tab chosen", [&] { made_.trade->HideTrade(); }, true, false},
      {"the tab chosen, then the panel's notice", [&] { made_.trade->HideTrade(); }, false, false},
      {"drag, then 首页 chosen", [&] { made_.trade->SetPanelHeight(450); }, true, true},
      {"首页 chosen, then the drag's notice", [&] { made_.trade->SetPanelHeight(450); }, false, true},
      {"resize, then 首页 chosen", [&] { frame_->MoveWindow(0, 0, 1032, 776, TRUE); }, true, true},
      {"首页 chosen, then the panel's notice", [&] { made_.trade->HideTrade(); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeFrameWithWebTabs();
    PlaceholderBriselHelper* const page = c.home ? Home() : Web(0);
    const char* const title = c.home ? "首页" : kTitles[0];
    c.change();
    if (c.relayoutFirst) {
      desk_->RunUntilIdle();
      frame_->SendMessage(WM_SIZE, 0, 0);
      frame_->SendMessage(WM_RELAYOUT_MAIN);
      frame_->TabBar().AddTab(0, title);
    } else {
      frame_->TabBar().AddTab(0, title);
      desk_->RunUntilIdle();
      frame_->SendMessage(WM_RELAYOUT_MAIN);
    }
    desk_->RunUntilIdle();
    EXPECT_TRUE(PlacedThenShown(page->calls, PageArea()));
    EXPECT_TRUE(::IsWindowVisible(page->ViewWindow()));
    EXPECT_EQ(MovesIn(Web(1)->calls), 0u) << "never shown";
    if (!c.home) {
      EXPECT_EQ(MovesIn(Home()->calls), 0u) << "the home page, never shown";
    }
    if (!c.relayoutFirst) {
      EXPECT_EQ(MovesIn(Web(2)->calls), 0u) << "hidden before the notice";
    }
    // The tab that was on screen is hidden now: a later drag leaves it.
    const size_t left = MovesIn(Web(2)->calls);
    DragStripTo(200);
    EXPECT_EQ(MovesIn(Web(2)->calls), left);
    EXPECT_EQ(page->calls.back(), MoveText(PageArea()));

    app_.m_pMainWnd = nullptr;
    frame_.reset();
    made_ = Made{};
  }
}

// ---------------------------------------------------------------------------
// Real helpers and page processes.

// The state letter of /proc/<pid>/stat ('T': stopped by a signal), 0 when
// it cannot be read.
char ProcessState(int pid) {
  std::string stat;
  if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", &stat)) return 0;
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

class FramePageProcessTest : public FrameTest {
 protected:
  // Eight stub processes started and ready: a start of the sanitizer build
  // on a busy machine can take seconds.
  static constexpr DWORD kWaitMs = 60000;
  // A send a running stub answers at once. A send to a stopped one waits all
  // of it, so a relayout that ends sooner sent it nothing.
  static constexpr DWORD kSendMs = 20000;

  static void SetUpTestSuite() { ASSERT_TRUE(brisel_test::JoinPrivateMessagePorts("orvframepages")); }
  void SetUp() override {
    FrameTest::SetUp();
    previousSendMs_ = CrossProcessSendTimeout();
    SetCrossProcessSendTimeout(kSendMs);
    for (const char* name : {"BRISEL_STUB_LOG", "BRISEL_STUB_EXIT", "BRISEL_STUB_READY_MS", "BRISEL_STUB_NO_READY",
                             "BRISEL_STUB_SCRIPT", "BRISEL_STUB_HANG_MS"})
      ::unsetenv(name);
    SetBriselProgramForTesting(BRISEL_STUB);
  }
  void TearDown() override {
    if (stopped_ > 0) ::kill(stopped_, SIGCONT);
    FrameTest::TearDown();  // the helpers end their processes
    SetBriselProgramForTesting("");
    SetCrossProcessSendTimeout(previousSendMs_);
    ::unsetenv("BRISEL_STUB_LOG");
    if (!logFolder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(logFolder_, ignored);
    }
  }

  void MakePageFrame() {
    FrameFactories f = RecordingFactories(&made_);
    f.briselHelper = [this] {
      auto p = std::make_unique<VexloBriselHelper>();
      helpers_.push_back(p.get());
      return std::unique_ptr<IBriselHelper>(std::move(p));
    };
    MakeFrameWith(std::move(f));
  }

  // The stub processes started from now on write to a new log.
  void UseStubLog() {
    logFolder_ = brisel_test::UseNewStubLog("orvframepagelog");
    ASSERT_FALSE(logFolder_.empty());
  }
  std::vector<std::string> LogLines() const {
    std::string text;
    std::vector<std::string> lines;
    if (!ReadWholeFile(logFolder_ + "stub.log", &text)) return lines;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  // Times each step; the figures go to the test's output under what.
  struct Timings {
    std::vector<double> ms;
    double Run(const std::function<void()>& step) {
      const auto start = std::chrono::steady_clock::now();
      step();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      return ms.back();
    }
    void Print(const char* what) const {
      std::printf("each relayout, ms:");
      for (const double m : ms) std::printf(" %.2f", m);
      std::printf("\n");
      std::vector<double> sorted = ms;
      std::sort(sorted.begin(), sorted.end());
      std::printf("relayouts with %s: %zu, median %.2f ms, longest %.2f ms\n", what, sorted.size(),
                  sorted[sorted.size() / 2], sorted.back());
    }
  };

  // Each step of a strip drag (the trade panel from 200 to 680 pixels) and
  // two resizes of the main window, each ended within the send time-out; the
  // figures go to the test's output under what.
  void DragAndResize(const char* what) {
    Timings timings;
    for (int panel = 200; panel <= 680; panel += 40) {
      const double ms = timings.Run([&] {
        made_.trade->SetPanelHeight(panel);
        frame_->SendMessage(WM_RELAYOUT_MAIN);
      });
      ASSERT_LT(ms, kSendMs) << "the drag step to a panel of " << panel;
    }
    for (const CSize size : {CSize(1032, 776), CSize(1288, 1032)}) {
      const double ms = timings.Run([&] {
        frame_->MoveWindow(0, 0, size.cx, size.cy, TRUE);
        frame_->SendMessage(WM_SIZE, 0, 0);
      });
      ASSERT_LT(ms, kSendMs) << "the resize to " << size.cx << "x" << size.cy;
    }
    timings.Print(what);
  }

  std::vector<VexloBriselHelper*> helpers_;  // the home page's first
  int stopped_ = 0;                          // the page process stopped, 0: none
  DWORD previousSendMs_ = 0;
  std::string logFolder_;
};

// Eight web tabs, the trade panel shown, the first tab's page process
// stopped: each step of a strip drag and each resize ends without waiting on
// it. The figures go to the test's output.
TEST_F(FramePageProcessTest, ADragDoesNotWaitOnAStoppedHiddenPage) {
  MakePageFrame();
  for (int i = 0; i < 8; ++i) frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(kPages[i]), kTitles[i]);
  ASSERT_EQ(helpers_.size(), 9u);
  ASSERT_TRUE(desk_->RunUntil(
      [&] { return std::all_of(helpers_.begin() + 1, helpers_.end(), [](auto* h) { return h->ViewWindow() != nullptr; }); },
      kWaitMs));
  made_.trade->ShowTrade(Key("600000", 1, 2), 0);
  desk_->RunUntilIdle();

  stopped_ = helpers_[1]->ProcessId();
  ASSERT_GT(stopped_, 0);
  ASSERT_EQ(::kill(stopped_, SIGSTOP), 0);
  ASSERT_TRUE(desk_->RunUntil([&] { return ProcessState(stopped_) == 'T'; }, kWaitMs));

  ASSERT_NO_FATAL_FAILURE(DragAndResize("a stopped hidden page"));

  // A live hidden tab shown after the drag: its slot, where its view lives,
  // is in the page area above the panel at once.
  frame_->TabBar().AddTab(0, kTitles[1]);
  CRect slot;
  ::GetWindowRect(helpers_[2]->SlotWindow(), &slot);
  frame_->ScreenToClient(&slot);
  EXPECT_EQ(slot, CRect(0, 71, 1280, 1004 - made_.trade->GetPanelHeight()));
  EXPECT_TRUE(::IsWindowVisible(helpers_[2]->SlotWindow()));
}

// The home page's process stopped and 行情 in front of it, with the other
// market tabs open (the layout places the quote view once for each): no step
// of a strip drag and no resize sends the home page anything, so none waits
// on it. Continued, the process has heard no move; shown again, the home page
// is placed in the page area of that moment. The figures go to the test's
// output.
TEST_F(FramePageProcessTest, ALayoutDoesNotWaitOnAStoppedHiddenHomePage) {
  UseStubLog();
  MakePageFrame();
  ASSERT_EQ(helpers_.size(), 1u);
  VexloBriselHelper* const home = helpers_[0];
  ASSERT_TRUE(desk_->RunUntil([&] { return home->ViewWindow() != nullptr; }, kWaitMs));
  for (const char* title : {"战术看盘", "板块监测", "大盘分析", "行情"})
    frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), title);
  made_.trade->ShowTrade(Key("600000", 1, 2), 0);
  desk_->RunUntilIdle();
  ASSERT_EQ(SelectedTab(), "行情");
  ASSERT_FALSE(::IsWindowVisible(home->SlotWindow()));

  stopped_ = home->ProcessId();
  ASSERT_GT(stopped_, 0);
  ASSERT_EQ(::kill(stopped_, SIGSTOP), 0);
  ASSERT_TRUE(desk_->RunUntil([&] { return ProcessState(stopped_) == 'T'; }, kWaitMs));
  const size_t logged = LogLines().size();

  ASSERT_NO_FATAL_FAILURE(DragAndResize("a stopped hidden home page"));

  // Continued, the process takes what waited for it (a script call's answer
  // comes after them): no move among it.
  ASSERT_EQ(::kill(stopped_, SIGCONT), 0);
  stopped_ = 0;
  EXPECT_EQ(home->CallScript(u"Ping"), 1);
  std::vector<std::string> since = LogLines();
  since.erase(since.begin(), since.begin() + static_cast<std::ptrdiff_t>(std::min(logged, since.size())));
  EXPECT_EQ(std::count_if(since.begin(), since.end(), [](const std::string& l) { return l.rfind("record 6 ", 0) == 0; }),
            0)
      << "moves sent to the hidden home page";
  EXPECT_NE(std::find(since.begin(), since.end(), "record 5 Ping"), since.end());

  // Shown again: placed above the panel of the last drag step.
  frame_->TabBar().AddTab(0, "首页");
  const CRect area(0, 71, 1280, 1004 - made_.trade->GetPanelHeight());
  std::vector<std::string> moves;
  for (const std::string& line : LogLines())
    if (line.rfind("record 6 ", 0) == 0) moves.push_back(line);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), "record 6 0,71,1280," + std::to_string(area.bottom));
  CRect slot;
  ::GetWindowRect(home->SlotWindow(), &slot);
  frame_->ScreenToClient(&slot);
  EXPECT_EQ(slot, area);
  EXPECT_TRUE(::IsWindowVisible(home->SlotWindow()));
}

}  // namespace
}  // namespace frametest
