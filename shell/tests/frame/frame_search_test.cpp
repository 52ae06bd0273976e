// The keyboard search inside the main frame: a typed digit opens the search
// at the frame's bottom-right corner, more typing and Enter open the stock
// at the quote view with its browsing list.
#include <cstring>

#include "quotes/quote_messages.h"
#include "shell/frame_factories.h"
#include "shell/tests/frame/frame_fixture.h"
#include "stockpage/find_stock_view.h"
#include "stockpage/pop_quote.h"

namespace frametest {
namespace {

using FrameSearchTest = FrameTest;

TEST_F(FrameSearchTest, TypingACodeOpensTheStock) {
  MakeSearchFrame();
  frame_->SendMessage(WM_KEY_COMMAND, 0, '6');
  desk_->RunUntilIdle();
  ASSERT_NE(search_, nullptr);
  ASSERT_TRUE(search_->m_hWnd);
  CRect frameRc, searchRc;
  frame_->GetWindowRect(&frameRc);
  search_->GetWindowRect(&searchRc);
  EXPECT_EQ(searchRc, CRect(frameRc.right - 240, frameRc.bottom - 240, frameRc.right, frameRc.bottom));
  EXPECT_TRUE(search_->IsWindowVisible());
  WCHAR text[16] = {};
  ::GetWindowTextW(search_->Edit()->m_hWnd, text, 16);
  EXPECT_EQ(std::u16string(text), u"6");
  EXPECT_FALSE(search_->Rows().empty());

  desk_->Type(u"00000");
  desk_->Advance(150);
  desk_->RunUntilIdle();
  ASSERT_FALSE(search_->Rows().empty());
  EXPECT_EQ(search_->Rows()[0].substr(0, 6), "600000");
  made_.quote->received.clear();
  desk_->Key(VK_RETURN);
  desk_->RunUntilIdle();
  EXPECT_FALSE(search_->m_hWnd);
  ASSERT_EQ(made_.quote->received.size(), 2u);
  EXPECT_EQ(made_.quote->received[0].message, WM_SHOW_STOCK);
  EXPECT_EQ(made_.quote->received[0].code, "600000");
  EXPECT_EQ(made_.quote->received[0].market, 1);
  EXPECT_EQ(made_.quote->received[1].message, WM_SET_STOCK_LIST);
  const auto* info = reinterpret_cast<const StockListInfo*>(made_.quote->received[1].wParam);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info, EngineStockListInfo(made_.quote->Engine()));
  EXPECT_EQ(info->kind, kListRequested);
  EXPECT_EQ(info->listId, 1102);
  EXPECT_STREQ(info->code, "600000");
  EXPECT_EQ(made_.quote->received[1].lParam, 0);

  // A command code comes first in the list and Enter runs it at the frame:
  // "60" the quote table, not 600000.
  frame_->SendMessage(WM_KEY_COMMAND, 0, '6');
  desk_->Type(u"0");
  desk_->Advance(150);
  desk_->RunUntilIdle();
  ASSERT_FALSE(search_->Rows().empty());
  EXPECT_EQ(search_->Rows()[0].substr(0, 5), "60|||");
  made_.quote->received.clear();
  made_.log.clear();
  desk_->Key(VK_RETURN);
  desk_->RunUntilIdle();
  EXPECT_FALSE(search_->m_hWnd);
  for (const auto& r : made_.quote->received) EXPECT_NE(r.message, WM_SHOW_STOCK);
  EXPECT_EQ(CountInLog("行情.PostTableCommand(1000,1)"), 1u);
}

TEST_F(FrameSearchTest, RelationOpensThePopUpQuote) {
  std::vector<CPopQuote*> made;
  FrameFactories f = RecordingFactories(&made_);
  f.popQuote = [&made] {
    auto p = std::make_unique<CPopQuote>();
    made.push_back(p.get());
    return std::unique_ptr<IPopQuote>(std::move(p));
  };
  MakeFrameWith(std::move(f));
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,600000,1")));
  desk_->RunUntilIdle();
  ASSERT_EQ(made.size(), 1u);
  CPopQuote* quote = made[0];
  ASSERT_EQ(frame_->PopQuote(), static_cast<IPopQuote*>(quote));
  ASSERT_TRUE(quote->m_hWnd);
  EXPECT_TRUE(quote->IsWindowVisible());
  CRect rc;
  quote->GetWindowRect(&rc);
  const int x = (GetSystemMetrics(SM_CXFULLSCREEN) - 310) / 2;
  const int y = (GetSystemMetrics(SM_CYFULLSCREEN) - 600) / 2;
  EXPECT_EQ(rc, CRect(x, y, x + 310, y + 600));
  EXPECT_STREQ(quote->Key().code, "600000");
  EXPECT_EQ(quote->Key().market, 1);
  EXPECT_EQ(quote->Key().decimals, 0);
  WCHAR title[64] = {};
  ::GetWindowTextW(quote->m_hWnd, title, 64);
  EXPECT_EQ(std::u16string(title), u"600000");
  EXPECT_NE(quote->NewsGrid()->m_hWnd, nullptr);

  // A second one replaces the first.
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,000001,2")));
  desk_->RunUntilIdle();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(frame_->PopQuote(), static_cast<IPopQuote*>(made[1]));
  EXPECT_STREQ(made[1]->Key().code, "000001");
  EXPECT_EQ(made[1]->Key().market, 2);
}

TEST(FrameFactoriesTest, TheFrameMakesTheRealPopUpQuote) {
  const FrameFactories f = DefaultFrameFactories();
  const std::unique_ptr<IPopQuote> quote = f.popQuote();
  EXPECT_NE(dynamic_cast<CPopQuote*>(quote.get()), nullptr);
}

}  // namespace
}  // namespace frametest
