// Keys reach the window at the end of their road in the order typed, however
// many windows pass them on by posts and whenever the next key is taken from
// the screen: a page passes the keys it does not use to the main window,
// which opens a search for the first and passes the later ones to it, while
// the search, once it has the focus, takes the keys typed next directly.
#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_qtkeys.h"
#include "platform/window/win_remote.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace win_typed_input_test {

namespace {

constexpr UINT kPassKey = WM_APP + 1;     // a key passed on to the next page (lParam: the key)
constexpr UINT kKeyCommand = WM_APP + 2;  // a key for the main window (lParam: the key)
constexpr UINT kRelay = WM_APP + 3;       // posts itself again until lParam is 0

// The search: notes the characters it gets; the loop's translation makes
// them from the keys, typed or passed.
class Search : public CWnd {
 public:
  std::u16string typed;
  std::function<void()> onKey;  // a key comes (the test's turn)

 protected:
  void OnKeyDown(UINT, UINT, UINT) override {
    if (onKey) onKey();
  }
  void OnChar(UINT ch, UINT, UINT) override { typed.push_back(static_cast<char16_t>(ch)); }
};

// The main window: a key command opens the search and gives it the focus,
// then passes the key to it as typed there.
class Main : public CWnd {
 public:
  Search* search = nullptr;
  std::function<void()> onKey;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == kRelay) {
      if (l > 0) PostMessage(kRelay, 0, l - 1);
      return 0;
    }
    if (msg != kKeyCommand) return CWnd::WindowProc(msg, w, l);
    if (onKey) onKey();
    if (::GetFocus() != search->m_hWnd) {
      search->ShowWindow(SW_SHOW);
      search->SetFocus();
    }
    ::PostMessageW(search->m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(l), 1);
    ::PostMessageW(search->m_hWnd, WM_KEYUP, static_cast<WPARAM>(l), static_cast<LPARAM>(0xC0000001u));
    return 0;
  }
};

// A page: passes the keys it gets (typed, or passed by the page before it)
// on to the next page, the last one to the main window.
class Page : public CWnd {
 public:
  CWnd* next = nullptr;  // a page, or the main window
  bool nextIsMain = false;
  std::function<void()> onKey;

 protected:
  void Pass(LPARAM key) {
    if (onKey) onKey();
    next->PostMessage(nextIsMain ? kKeyCommand : kPassKey, 0, key);
  }
  void OnKeyDown(UINT key, UINT, UINT) override { Pass(static_cast<LPARAM>(key)); }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != kPassKey) return CWnd::WindowProc(msg, w, l);
    Pass(l);
    return 0;
  }
};

// The screen gives a key: both its messages queued, nothing run.
void Typed(char16_t c) {
  InjectKey(static_cast<UINT>(c), true);
  InjectKey(static_cast<UINT>(c), false);
}

class TypedInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main_.CreateEx(0, nullptr, u"主窗口", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
    ASSERT_TRUE(search_.Create(nullptr, u"", WS_CHILD, CRect(360, 160, 600, 400), &main_, 1));
    main_.search = &search_;
    for (size_t i = 0; i < pages_.size(); ++i) {
      ASSERT_TRUE(pages_[i].Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &main_, 10 + i));
      pages_[i].next = i + 1 < pages_.size() ? static_cast<CWnd*>(&pages_[i + 1]) : &main_;
      pages_[i].nextIsMain = i + 1 == pages_.size();
    }
    pages_[0].SetFocus();
    desk_.RunUntilIdle();
  }

  TestDesktop desk_;
  Main main_;
  Search search_;
  std::vector<Page> pages_ = std::vector<Page>(3);
};

// The first keys of the code are typed at once; each key after them is
// typed while the key before it is handled at one place of its road: the
// focused page, the two pages after it, the main window, the search's own
// handling of the key passed to it (a key whose road no longer passes that
// place, the search having the focus, has the next typed as the search
// handles it). Whichever place, the search shows the code as typed.
TEST_F(TypedInputTest, AKeyTakenWhileTheKeysBeforeItAreOnTheirWayComesAfterThem) {
  const std::u16string code = u"600036";
  const std::vector<std::pair<const char*, std::function<void()>*>> places = {
      {"the focused page", &pages_[0].onKey}, {"the second page", &pages_[1].onKey},
      {"the last page", &pages_[2].onKey},    {"the main window", &main_.onKey},
      {"the search", &search_.onKey},
  };
  for (size_t typedAtOnce : {1, 2, 5}) {
    for (const auto& [name, turn] : places) {
      SCOPED_TRACE(std::string(name) + ", keys typed at once: " + std::to_string(typedAtOnce));
      search_.typed.clear();
      search_.ShowWindow(SW_HIDE);
      pages_[0].SetFocus();
      desk_.RunUntilIdle();
      size_t next = typedAtOnce, atPlace = 0, atSearch = 0;
      const bool placeIsSearch = turn == &search_.onKey;
      *turn = [&] {
        ++atPlace;
        if (next < code.size() && atPlace == next) Typed(code[next++]);
      };
      if (!placeIsSearch) {
        search_.onKey = [&] {
          ++atSearch;
          if (next < code.size() && atSearch == next && atPlace < next) Typed(code[next++]);
        };
      }
      for (size_t i = 0; i < typedAtOnce; ++i) Typed(code[i]);
      desk_.RunUntilIdle();
      *turn = nullptr;
      search_.onKey = nullptr;
      EXPECT_EQ(search_.typed, code);
    }
  }
}

// Keys typed all at once, before any is handled, come in their order too.
TEST_F(TypedInputTest, KeysQueuedTogetherComeInTheirOrder) {
  for (char16_t c : std::u16string(u"000001")) Typed(c);
  desk_.RunUntilIdle();
  EXPECT_EQ(search_.typed, u"000001");
}

// A key's handling that goes on posting without end holds the keys behind it
// only as far as eight posts: the next key still comes while it goes on.
TEST_F(TypedInputTest, AnEndlessRelayHoldsTheNextKeyOnlyForAFewPosts) {
  search_.ShowWindow(SW_SHOW);
  search_.SetFocus();
  desk_.RunUntilIdle();
  bool started = false;
  search_.onKey = [&] {
    if (started) return;
    started = true;
    main_.PostMessage(kRelay, 0, 1000000);  // runs for as long as the test
    Typed(u'2');
  };
  Typed(u'1');
  int dispatched = 0;
  MSG m;
  while (search_.typed.size() < 2 && dispatched < 200 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
    ++dispatched;
  }
  EXPECT_EQ(search_.typed, u"12");
  EXPECT_LT(dispatched, 40) << "the second key waited behind the relay's posts";
  search_.onKey = nullptr;
  main_.PostMessage(kRelay, 0, 0);
}

// What another thread posts, and the timers, hold no key: they come of no
// typed input.
TEST_F(TypedInputTest, OtherThreadsPostsHoldNoKey) {
  search_.ShowWindow(SW_SHOW);
  search_.SetFocus();
  desk_.RunUntilIdle();
  const HWND main = main_.m_hWnd;
  std::thread worker([main] { ::PostMessageW(main, kRelay, 0, 1000000); });
  worker.join();
  Typed(u'7');
  int dispatched = 0;
  MSG m;
  while (search_.typed.empty() && dispatched < 200 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
    ++dispatched;
  }
  EXPECT_EQ(search_.typed, u"7");
  EXPECT_LT(dispatched, 8);
  main_.PostMessage(kRelay, 0, 0);
  desk_.RunUntilIdle();
}

// A message of another process (a page program passing on the keys typed on
// its page, here as the port's thread hands its send over) is typed input of
// its own: a key typed after it waits for what it posted, and a key typed
// before it, still passed on from page to page, goes first.
TEST_F(TypedInputTest, AKeyOfAnotherProcessKeepsItsPlaceAmongTheScreensKeys) {
  const HWND page = pages_[1].m_hWnd;
  auto fromAnotherProcess = [page](char16_t c) {
    QueueUiCall([page, c] { CallWindowAsSend(page, kPassKey, 0, static_cast<LPARAM>(c)); });
  };

  // After it: typed as its key reaches the main window.
  bool typed = false;
  main_.onKey = [&] {
    if (!typed) Typed(u'2');
    typed = true;
  };
  fromAnotherProcess(u'1');
  desk_.RunUntil([&] { return search_.typed.size() >= 2; }, 10000);
  EXPECT_EQ(search_.typed, u"12");
  main_.onKey = nullptr;

  // Before it: the screen's key, bound for the focused page, is queued when
  // the page's send comes, one page further down the road.
  search_.typed.clear();
  search_.ShowWindow(SW_HIDE);
  pages_[0].SetFocus();
  desk_.RunUntilIdle();
  Typed(u'3');
  fromAnotherProcess(u'4');
  desk_.RunUntil([&] { return search_.typed.size() >= 2; }, 10000);
  EXPECT_EQ(search_.typed, u"34");
}

// A key a program takes from Qt itself for one of its windows (a web
// engine's key, passed on by the page program's own window) keeps its place
// among the keys the screen gives: each way round, with the earlier key
// still on its way from page to page as the later one comes for a window
// further down the road.
TEST_F(TypedInputTest, AKeyTakenFromQtKeepsItsPlaceAmongTheScreensKeys) {
  const HWND further = pages_[1].m_hWnd;
  const struct {
    const char* name;
    std::function<void()> type;
    std::u16string expected;
  } rows[] = {
      {"the screen's key first",
       [&] {
         Typed(u'1');
         TakeQtKeyFor(further, '2');
       },
       u"12"},
      {"the Qt key first",
       [&] {
         TakeQtKeyFor(pages_[0].m_hWnd, '3');
         TakeQtKeyFor(further, '4');
         Typed(u'5');
       },
       u"345"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    search_.typed.clear();
    search_.ShowWindow(SW_HIDE);
    pages_[0].SetFocus();
    desk_.RunUntilIdle();
    row.type();
    desk_.RunUntilIdle();
    EXPECT_EQ(search_.typed, row.expected);
  }
}

}  // namespace

}  // namespace win_typed_input_test
