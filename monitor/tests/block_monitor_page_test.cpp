// The block monitor as the quote view's page "板块监测" (the program's
// frame factories put it there): it fills from simbroker through the view's
// engine.
#include "quotes/tests/quote_view_test_support.h"

#include "monitor/block_monitor_wnd.h"

namespace block_monitor_page_test {

using namespace quoteview_test;

namespace {

class BlockMonitorPageFixture : public QuoteViewFixture {};

TEST_F(BlockMonitorPageFixture, QuoteViewShowsTheRealBlockMonitor) {
  WriteDefaultFiles();
  simbroker::MarketDataServer* server = StartServer();
  ASSERT_NE(server, nullptr);
  QuotePages pages = MakeQuotePagesWithPlaceholderBoards();
  pages.blockMonitor = std::make_unique<CBlockMonitorWnd>();
  MakeWindows(server->Port(), std::move(pages));
  ASSERT_TRUE(ConnectAndWaitForTickers());
  view->ShowBlockMonitor(1);
  auto* page = dynamic_cast<CBlockMonitorWnd*>(view->PageAt(CQuoteView::kBlockPage));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->IsWindowVisible());
  ASSERT_TRUE(WaitFor([&] { return page->BlockList()->GetGrid()->GetRowCount() > 1; }));
  ASSERT_TRUE(WaitFor([&] { return page->StockList()->GetGrid()->GetRowCount() > 1; }));
  // Switching to another board cancels the page's requests.
  view->ShowTacticalBoard(1);
  for (int role = 0; role <= CBlockMonitorWnd::kRoleStockChart; ++role) EXPECT_EQ(page->Handle(role), 0) << role;
}

}  // namespace

}  // namespace block_monitor_page_test
