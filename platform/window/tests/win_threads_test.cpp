// Calls from other threads: posting, invalidating, showing, sending and
// drawing into memory pictures while the UI thread paints.
#include "platform/mfc/afx.h"
#include "platform/kernel/debug_sink.h"
#include "platform/kernel/kernel_thread.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_remote.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace win_threads_test {

namespace {

class Counter : public CWnd {
 public:
  std::mutex lock;  // guards what workers read
  std::vector<WPARAM> posted;
  std::atomic<int> paints{0};
  std::atomic<int> sends{0};

  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_USER + 1) {
      std::lock_guard<std::mutex> guard(lock);
      posted.push_back(w);
      return 0;
    }
    if (msg == WM_USER + 2) {
      ++sends;
      return static_cast<LRESULT>(w * 2);
    }
    return CWnd::WindowProc(msg, w, l);
  }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(0, 128, 0));
    ++paints;
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};

TEST(WindowThreads, WorkersPostInvalidateShowAndSendWhileTheUiThreadPaints) {
  TestDesktop desktop;
  Counter top, child;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"t", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(child.CreateEx(0, nullptr, u"c", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 50), &top, 1));
  desktop.RunUntilIdle();
  HWND topHandle = top, childHandle = child;
  constexpr int kPosts = 500;
  std::atomic<int> done{0};
  std::atomic<LRESULT> sendSum{0};
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i) PostMessageW(topHandle, WM_USER + 1, static_cast<WPARAM>(i), 0);
    ++done;
  });
  std::thread changer([&] {
    for (int i = 0; i < 50; ++i) {
      InvalidateRect(childHandle, nullptr, TRUE);
      ShowWindow(childHandle, (i % 2) ? SW_SHOW : SW_HIDE);
      EnableWindow(childHandle, i % 2);
      SetWindowTextW(childHandle, u"更新");
      sendSum += SendMessageW(topHandle, WM_USER + 2, 1, 0);
      SetTimer(childHandle, 5, 100, nullptr);
      (void)IsWindowVisible(childHandle);
    }
    ++done;
  });
  EXPECT_TRUE(desktop.RunUntil([&] { return done.load() == 2; }, 20000));
  poster.join();
  changer.join();
  desktop.RunUntilIdle();
  std::vector<WPARAM> expected(kPosts);
  for (int i = 0; i < kPosts; ++i) expected[i] = static_cast<WPARAM>(i);
  {
    std::lock_guard<std::mutex> guard(top.lock);
    EXPECT_EQ(top.posted, expected);
  }
  EXPECT_EQ(top.sends.load(), 50);
  EXPECT_EQ(sendSum.load(), 100);
  EXPECT_TRUE(child.IsWindowVisible());  // the last change showed it
  EXPECT_TRUE(child.IsWindowEnabled());
  EXPECT_EQ(child.GetWindowText(), u"更新");
  EXPECT_GT(child.paints.load(), 0);
  EXPECT_EQ(desktop.Snapshot(child).pixel(5, 5), 0xFF008000u);
}

// A thread running work the UI thread may be waiting for (a quote reply
// callback, marked so) that sends to a window, shows, moves or retitles one
// would wait for the UI thread in turn, and the two would wait for each
// other: the call is traced, and a debug build ends there.
TEST(WindowThreadsDeathTest, MarkedWorkWaitingForTheUiThreadIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* name;
    void (*call)(HWND);
  } cases[] = {
      {"send", [](HWND h) { SendMessageW(h, WM_USER + 2, 1, 0); }},
      {"show", [](HWND h) { ShowWindow(h, SW_HIDE); }},
      {"move", [](HWND h) { MoveWindow(h, 5, 5, 20, 20, TRUE); }},
      {"text", [](HWND h) { SetWindowTextW(h, u"更新"); }},
  };
  for (const auto& c : cases) {
    auto callFromMarkedWork = [&] {
      TestDesktop desktop;
      Counter top;
      ASSERT_TRUE(top.CreateEx(0, nullptr, u"t", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
      const HWND handle = top;
      std::atomic<bool> done{false};
      std::thread callback([&] {
        UiMayWaitHere mark("a test's reply callback");
        c.call(handle);
        done = true;
      });
      EXPECT_TRUE(desktop.RunUntil([&] { return done.load(); }, 20000));
      callback.join();
    };
#ifdef NDEBUG
    DebugCapture capture;
#endif
    EXPECT_DEBUG_DEATH(callFromMarkedWork(), "waits for the UI thread from a test's reply callback") << c.name;
#ifdef NDEBUG
    EXPECT_TRUE(capture.Contains("waits for the UI thread from a test's reply callback")) << c.name;
#endif
  }
}

TEST(WindowThreads, GetMessageWakesForAnotherThreadsPost) {
  TestDesktop desktop;
  Counter top;
  ASSERT_TRUE(top.CreateEx(0, nullptr, u"t", WS_POPUP | WS_VISIBLE, CRect(0, 0, 10, 10), nullptr, 0));
  desktop.RunUntilIdle();
  HWND h = top;
  std::thread late([h] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PostMessageW(h, WM_USER + 9, 0, 0);
  });
  auto start = std::chrono::steady_clock::now();
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  late.join();
}

// A window whose every message posts the next and takes 100 microseconds,
// as a window repainting after each push that comes faster than it paints.
class Endless : public CWnd {
 public:
  bool going = true;
  int handled = 0;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != WM_USER + 3) return CWnd::WindowProc(msg, w, l);
    ++handled;
    const auto busy = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
    while (std::chrono::steady_clock::now() < busy) {
    }
    if (going) PostMessageW(m_hWnd, WM_USER + 3, 0, 0);
    return 0;
  }
};

// A wait on a queue that never empties still ends at its deadline (its
// 100,000 messages alone would take 10 seconds).
TEST(WindowThreads, AWaitEndsAtItsDeadlineWhileMessagesKeepComing) {
  TestDesktop desktop;
  Endless source;
  ASSERT_TRUE(source.CreateEx(0, nullptr, u"e", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  desktop.RunUntilIdle();
  PostMessageW(source.m_hWnd, WM_USER + 3, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(desktop.RunUntil([] { return false; }, 300));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(5)) << source.handled << " messages handled";
  EXPECT_GT(source.handled, 0);
  source.going = false;
  desktop.RunUntilIdle();
  source.DestroyWindow();
}

// A wait whose condition comes true while the queue never empties ends then,
// neither at its deadline nor after a pump's 100,000 messages (10 seconds
// here): a view fed pushes faster than it handles them passes each of its
// waits as soon as what it waits for has come.
TEST(WindowThreads, AWaitEndsWhenItsConditionHoldsWhileMessagesKeepComing) {
  TestDesktop desktop;
  Endless source;
  ASSERT_TRUE(source.CreateEx(0, nullptr, u"e", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  desktop.RunUntilIdle();
  PostMessageW(source.m_hWnd, WM_USER + 3, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(desktop.RunUntil([&] { return source.handled >= 100; }, 60000));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(5)) << source.handled << " messages handled";
  source.going = false;
  desktop.RunUntilIdle();
  source.DestroyWindow();
}

// A view whose first message posts a second to itself behind messages
// already queued, each of those taking 2 ms (a fill that posts its scroll
// range behind pushes that came before it).
class Chained : public CWnd {
 public:
  bool first = false;
  bool second = false;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case WM_USER + 1: first = true; PostMessageW(m_hWnd, WM_USER + 2, 0, 0); return 0;
      case WM_USER + 2: second = true; return 0;
      case WM_USER + 5: std::this_thread::sleep_for(std::chrono::milliseconds(2)); return 0;
      default: return CWnd::WindowProc(msg, w, l);
    }
  }
};

// A wait that ends with messages still queued runs those posted by then
// before it returns, so what the handler that met the condition posted to
// itself has come too; what is posted after it is left for later.
TEST(WindowThreads, AWaitMetWithMessagesQueuedRunsThosePostedBeforeItReturns) {
  TestDesktop desktop;
  Chained view;
  ASSERT_TRUE(view.CreateEx(0, nullptr, u"c", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  desktop.RunUntilIdle();
  PostMessageW(view.m_hWnd, WM_USER + 1, 0, 0);
  for (int i = 0; i < 100; ++i) PostMessageW(view.m_hWnd, WM_USER + 5, 0, 0);  // 200 ms, past a pump's slice
  EXPECT_TRUE(desktop.RunUntil([&] { return view.first; }, 60000));
  EXPECT_TRUE(view.second) << "the message the condition's handler posted was still queued";
  view.DestroyWindow();
}

// Running a queue that never empties until it is idle ends at its bound, not
// after 100,000 messages (10 seconds here).
TEST(WindowThreads, RunningTheQueueDryEndsAtItsBoundWhileMessagesKeepComing) {
  TestDesktop desktop;
  Endless source;
  ASSERT_TRUE(source.CreateEx(0, nullptr, u"e", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  desktop.RunUntilIdle();
  PostMessageW(source.m_hWnd, WM_USER + 3, 0, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_GT(desktop.RunUntilIdle(300), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(5)) << source.handled << " messages handled";
  source.going = false;
  desktop.RunUntilIdle();
  source.DestroyWindow();
}

// Draws a small table into a memory picture and returns its pixels.
QImage DrawTable(int seed) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(160, 60, 1, 32, nullptr);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 32, u"宋体");
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all{0, 0, 160, 60};
  HBRUSH back = CreateSolidBrush(RGB(seed % 255, 20, 30));
  FillRect(dc, &all, back);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 0));
  RECT cell{4, 4, 156, 28};
  DrawTextW(dc, u"浦发银行 10.25", -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(200, 200, 200));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, 30, nullptr);
  LineTo(dc, 160, 30);
  QImage copy = GetDCImage(dc, nullptr)->copy();
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  DeleteObject(pen);
  DeleteObject(back);
  DeleteObject(font);
  DeleteObject(bmp);
  DeleteDC(dc);
  return copy;
}

TEST(WindowThreads, MemoryPicturesAreDrawnOnAnyThread) {
  EnsureGuiApplication();
  QImage reference = DrawTable(7);
  std::vector<QImage> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) results[t] = DrawTable(7);
    });
  }
  for (auto& th : threads) th.join();
  for (const QImage& r : results) EXPECT_EQ(r, reference);
}

// InSendMessage answers for the handler running now: TRUE for another
// thread's send, FALSE for a send from the UI thread itself (also nested in
// the former) and for a posted message.
class Asker : public CWnd {
 public:
  std::vector<std::pair<UINT, BOOL>> answers;  // (message, InSendMessage())
  HWND nestTo = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg < WM_APP || msg > WM_APP + 10) return CWnd::WindowProc(msg, w, l);
    answers.emplace_back(msg, InSendMessage());
    if (msg == WM_APP + 1 && nestTo) {
      ::SendMessageW(nestTo, WM_APP + 2, 0, 0);
      answers.emplace_back(msg, InSendMessage());  // the outer handler's answer again
    }
    return 0;
  }
};

TEST(WindowThreads, InSendMessageTellsAnotherThreadsSendApart) {
  TestDesktop desktop;
  Asker a, b;
  ASSERT_TRUE(a.CreateEx(0, nullptr, u"a", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(b.CreateEx(0, nullptr, u"b", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  a.nestTo = b.m_hWnd;
  EXPECT_FALSE(InSendMessage());
  std::atomic<bool> done{false};
  std::atomic<BOOL> onWorker{TRUE};
  std::thread worker([&] {
    ::SendMessageW(a.m_hWnd, WM_APP + 1, 0, 0);
    onWorker = InSendMessage();
    done = true;
  });
  EXPECT_TRUE(desktop.RunUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_FALSE(onWorker.load());
  ::SendMessageW(a.m_hWnd, WM_APP + 3, 0, 0);
  ::PostMessageW(a.m_hWnd, WM_APP + 4, 0, 0);
  desktop.RunUntilIdle();
  EXPECT_EQ(a.answers, (std::vector<std::pair<UINT, BOOL>>{
                           {WM_APP + 1, TRUE}, {WM_APP + 1, TRUE}, {WM_APP + 3, FALSE}, {WM_APP + 4, FALSE}}));
  EXPECT_EQ(b.answers, (std::vector<std::pair<UINT, BOOL>>{{WM_APP + 2, FALSE}}));
}

// A handler of another thread's or process's send takes the thread
// messages of its numbers that were posted before the send reached the
// queue, in their order; not a window's post, not one of other numbers, not
// one posted after the send; and nothing in a handler of a posted message
// or of the UI thread's own send.
class Taker : public CWnd {
 public:
  static constexpr UINT kFirst = WM_APP + 10, kLast = WM_APP + 11;
  std::vector<WPARAM> taken;  // wParam of each message taken, in order
  std::vector<WPARAM> seen;   // wParam of each kFirst posted to the window and dispatched
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == kFirst) seen.push_back(w);
    if (msg != WM_APP + 1 && msg != kFirst) return CWnd::WindowProc(msg, w, l);
    // One more, posted while the send is handled: after it.
    if (msg == WM_APP + 1) PostThreadMessageW(GetUiThreadId(), kFirst, 90, 0);
    MSG m;
    while (TakeThreadMessagePostedBeforeSend(&m, kFirst, kLast)) taken.push_back(m.wParam);
    return 0;
  }
};

TEST(WindowThreads, ASendsHandlerTakesTheThreadMessagesPostedBeforeTheSend) {
  TestDesktop desktop;
  Taker t;
  ASSERT_TRUE(t.CreateEx(0, nullptr, u"t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const DWORD ui = GetUiThreadId();
  const HWND window = t.m_hWnd;
  struct Row {
    const char* name;
    bool fromWorker;  // a worker's SendMessageW; else a call queued as the port queues another process's send
  };
  for (const Row& row : {Row{"another process's send", false}, Row{"a worker thread's send", true}}) {
    SCOPED_TRACE(row.name);
    desktop.RunUntilIdle();
    t.taken.clear();
    t.seen.clear();
    PostThreadMessageW(ui, Taker::kFirst, 1, 0);
    PostMessageW(window, Taker::kFirst, 2, 0);      // a window's post
    PostThreadMessageW(ui, Taker::kLast + 1, 3, 0);  // another number
    std::atomic<bool> done{false};
    std::thread worker;
    if (row.fromWorker) {
      worker = std::thread([&] {
        PostThreadMessageW(ui, Taker::kLast, 4, 0);  // the sender's own post before its send
        SendMessageW(window, WM_APP + 1, 0, 0);
        done = true;
      });
      // As a UI thread waiting in a send of its own: only sends run.
      while (!done) {
        RunQueuedCalls();
        std::this_thread::yield();
      }
      worker.join();
    } else {
      PostThreadMessageW(ui, Taker::kLast, 4, 0);
      QueueUiCall([window] { CallWindowAsSend(window, WM_APP + 1, 0, 0); });
      PostThreadMessageW(ui, Taker::kFirst, 5, 0);  // after the send came
      RunQueuedCalls();
    }
    EXPECT_EQ(t.taken, (std::vector<WPARAM>{1, 4}));
    // The rest stays for the queue, in its order.
    std::vector<WPARAM> left;
    MSG m;
    while (PeekMessageW(&m, nullptr, Taker::kFirst, Taker::kLast + 1, PM_REMOVE)) {
      if (m.hwnd) DispatchMessageW(&m);
      else left.push_back(m.wParam);
    }
    EXPECT_EQ(left, row.fromWorker ? (std::vector<WPARAM>{3, 90}) : (std::vector<WPARAM>{3, 5, 90}));
    EXPECT_EQ(t.seen, (std::vector<WPARAM>{2}));
    EXPECT_EQ(t.taken, (std::vector<WPARAM>{1, 4})) << "the window's post took nothing";
  }
  // The UI thread's own send takes nothing.
  PostThreadMessageW(ui, Taker::kFirst, 6, 0);
  t.taken.clear();
  SendMessageW(window, WM_APP + 1, 0, 0);
  EXPECT_TRUE(t.taken.empty());
  desktop.RunUntilIdle();
}

}  // namespace

}  // namespace win_threads_test
