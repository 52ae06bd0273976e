// Codes typed fast reach the keyboard search as typed, on the real roads a
// key takes to it: from the quote table's grid through its view to the main
// frame, from the stock page through the quote view, and from a page
// program's key record through its helper, the stock page and the quote
// view. Each key after the first is typed while the key before it is at one
// place of its road; once the search has the keyboard the keys typed next
// go to it directly, and must not overtake the keys still on their way.
#include "shell/tests/frame/frame_fixture.h"

#include "platform/window/win_internal.h"
#include "platform/window/win_remote.h"
#include "quotes/quote_grid_view.h"
#include "quotes/quote_view.h"
#include "browser/brisel_catalogue.h"
#include "shell/brisel_helper.h"
#include "stockpage/quote_details_view.h"

#include <functional>

namespace frametest {
namespace {

// The helper's post of a record's key to itself, its first step on.
constexpr UINT kHelperRecordKey = WM_USER + 0x1B4;

// Notes the messages that reach the windows of the key's road, for the
// test's turn at one place: a window and a message.
class RoadWatch {
 public:
  RoadWatch() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CALLWNDPROC, &RoadWatch::Hook, nullptr, GetCurrentThreadId());
  }
  ~RoadWatch() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  RoadWatch(const RoadWatch&) = delete;
  RoadWatch& operator=(const RoadWatch&) = delete;

  std::function<void(HWND, UINT)> seen;

 private:
  static LRESULT Hook(int code, WPARAM w, LPARAM l) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(l);
    if (current_ != nullptr && current_->seen) current_->seen(call->hwnd, call->message);
    return CallNextHookEx(nullptr, code, w, l);
  }
  static inline RoadWatch* current_ = nullptr;
  HHOOK hook_ = nullptr;
};

// One place of a key's road: the window (asked as the key comes, the
// search's edit made by the first key) and the message the key comes as.
struct Place {
  const char* name;
  std::function<HWND()> window;
  UINT message;
};

class FrameKeyOrderTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    FrameFactories f = RecordingFactories(&made_);
    f.quoteView = [this] {
      auto view = std::make_unique<CQuoteView>(MakeQuotePages());
      view_ = view.get();
      return std::unique_ptr<IQuoteView>(std::move(view));
    };
    f.findStockView = [this] {
      auto p = std::make_unique<CFindStockView>();
      search_ = p.get();
      return std::unique_ptr<IFindStockView>(std::move(p));
    };
    MakeFrameWith(std::move(f));
    ASSERT_NE(view_, nullptr);
    table_ = dynamic_cast<CQuoteGridView*>(view_->PageAt(CQuoteView::kTablePage));
    page_ = dynamic_cast<CQuoteDetailsView*>(view_->PageAt(CQuoteView::kStockPage));
    ASSERT_NE(table_, nullptr);
    ASSERT_NE(page_, nullptr);
  }

  void ShowTable() {
    frame_->RunCodeCommand("60");
    desk_->RunUntilIdle();
  }
  void ShowStockPage() {
    frame_->SendMessage(WM_SHOW_STOCK, 0, reinterpret_cast<LPARAM>(new StockKey(Key("600036", 1, 2))));
    desk_->RunUntilIdle();
  }

  HWND SearchEdit() const {
    return search_ != nullptr && search_->GetSafeHwnd() != nullptr ? search_->Edit()->GetSafeHwnd() : nullptr;
  }
  std::u16string Searched() const {
    return SearchEdit() != nullptr && search_->IsWindowVisible() ? search_->Edit()->GetWindowText() : u"";
  }
  void CloseSearch() {
    if (SearchEdit() == nullptr || !search_->IsWindowVisible()) return;
    search_->Edit()->SetFocus();
    desk_->Key(VK_ESCAPE);
    desk_->RunUntilIdle();
  }

  // Types the code: the first `atOnce` keys by `first` (each a key the road
  // starts with), and each key after them while the key before it is at the
  // place, or at the search when its road no longer passes the place. The
  // search's text once all have come.
  std::u16string TypeAcross(const std::u16string& code, size_t atOnce, const Place& place,
                            const std::function<void(char16_t)>& first) {
    RoadWatch watch;
    size_t next = atOnce, atPlace = 0, atSearch = 0;
    watch.seen = [&](HWND hwnd, UINT message) {
      if (next >= code.size()) return;
      const bool search = hwnd != nullptr && hwnd == SearchEdit() && message == WM_KEYDOWN;
      const bool here = hwnd != nullptr && hwnd == place.window() && message == place.message;
      if (here) ++atPlace;
      if (search) ++atSearch;
      if ((here && atPlace == next) || (search && !here && atSearch == next && atPlace < next)) {
        InjectKey(code[next], true);
        InjectKey(code[next], false);
        ++next;
      }
    };
    for (size_t i = 0; i < atOnce; ++i) first(code[i]);
    desk_->RunUntilIdle();
    desk_->Advance(150);  // the search's first-row timer
    desk_->RunUntilIdle();
    return Searched();
  }

  void ForEachPlace(const std::vector<Place>& places, const std::function<void()>& ready,
                    const std::function<void(char16_t)>& first) {
    for (const std::u16string code : {u"600036", u"000001"}) {
      for (size_t atOnce : {1, 2, 5}) {
        for (const Place& place : places) {
          SCOPED_TRACE(std::string(place.name) + ", keys typed at once: " + std::to_string(atOnce));
          CloseSearch();
          ready();
          desk_->RunUntilIdle();
          EXPECT_EQ(TypeAcross(code, atOnce, place, first), code);
        }
      }
    }
  }

  static void Typed(char16_t c) {
    InjectKey(c, true);
    InjectKey(c, false);
  }

  CQuoteView* view_ = nullptr;
  CQuoteGridView* table_ = nullptr;
  CQuoteDetailsView* page_ = nullptr;
};

// The quote table's grid passes the keys it does not use to its view, the
// view to the main frame.
TEST_F(FrameKeyOrderTest, CodesTypedOnTheQuoteTableReachTheSearchAsTyped) {
  ShowTable();
  ASSERT_TRUE(table_->IsWindowVisible());
  HWND grid = table_->Grid()->GetSafeHwnd();
  HWND view = table_->GetSafeHwnd();
  HWND frame = frame_->GetSafeHwnd();
  ForEachPlace(
      {
          {"the grid", [grid] { return grid; }, WM_KEYDOWN},
          {"the table's view", [view] { return view; }, WM_KEYDOWN},
          {"the main frame", [frame] { return frame; }, WM_KEY_COMMAND},
          {"the search", [this] { return SearchEdit(); }, WM_KEYDOWN},
      },
      [grid] { ::SetFocus(grid); }, &Typed);
}

// The stock page passes the keys it does not use to the quote view, the
// quote view to the main frame.
TEST_F(FrameKeyOrderTest, CodesTypedOnTheStockPageReachTheSearchAsTyped) {
  ShowStockPage();
  ASSERT_TRUE(page_->IsWindowVisible());
  HWND page = page_->GetSafeHwnd();
  HWND quote = view_->GetSafeHwnd();
  HWND frame = frame_->GetSafeHwnd();
  ForEachPlace(
      {
          {"the stock page", [page] { return page; }, WM_KEYDOWN},
          {"the quote view", [quote] { return quote; }, WM_KEY_COMMAND},
          {"the main frame", [frame] { return frame; }, WM_KEY_COMMAND},
          {"the search", [this] { return SearchEdit(); }, WM_KEYDOWN},
      },
      [page] { ::SetFocus(page); }, &Typed);
}

// A page program sends the keys typed on its page as records to its helper
// (here one owned by the stock page, as its news and F10 pages are): the
// helper passes them to the stock page, which passes them on. The keys the
// screen gives once the search has the keyboard come after them.
TEST_F(FrameKeyOrderTest, CodesTypedOnAStockPagesWebPageReachTheSearchAsTyped) {
  ShowStockPage();
  VexloBriselHelper helper(page_->GetSafeHwnd(), page_);
  ASSERT_TRUE(helper.Create(nullptr, u"", WS_CHILD, CRect(0, 0, 10, 10), page_, 0));
  HWND helperWindow = helper.GetSafeHwnd();
  HWND page = page_->GetSafeHwnd();
  HWND quote = view_->GetSafeHwnd();
  HWND frame = frame_->GetSafeHwnd();
  // A record of the page program, as its port's thread hands the send over.
  auto record = [helperWindow](char16_t c) {
    QueueUiCall([helperWindow, c] {
      const std::string digits = std::to_string(static_cast<int>(c));  // the key code in decimal
      const std::u16string text(digits.begin(), digits.end());
      COPYDATASTRUCT cds{BRISEL_COPY_KEY, static_cast<DWORD>(text.size() * 2), const_cast<char16_t*>(text.data())};
      CallWindowAsSend(helperWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    });
  };
  ForEachPlace(
      {
          {"the helper", [helperWindow] { return helperWindow; }, kHelperRecordKey},
          {"the stock page", [page] { return page; }, WM_KEY_COMMAND},
          {"the quote view", [quote] { return quote; }, WM_KEY_COMMAND},
          {"the main frame", [frame] { return frame; }, WM_KEY_COMMAND},
          {"the search", [this] { return SearchEdit(); }, WM_KEYDOWN},
      },
      [page] { ::SetFocus(page); }, record);
  helper.DestroyWindow();
}

// The search's first letter keeps the case typed, as the letters after it.
TEST_F(FrameKeyOrderTest, TheSearchsFirstLetterKeepsItsCase) {
  ShowTable();
  ::SetFocus(table_->Grid()->GetSafeHwnd());
  for (char16_t c : std::u16string(u"ZSYH")) desk_->Key(c, true);
  desk_->RunUntilIdle();
  EXPECT_EQ(Searched(), u"ZSYH");
  CloseSearch();
  ::SetFocus(table_->Grid()->GetSafeHwnd());
  desk_->Type(u"zsyh");
  desk_->RunUntilIdle();
  EXPECT_EQ(Searched(), u"zsyh");
}

}  // namespace
}  // namespace frametest
