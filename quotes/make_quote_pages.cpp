#include "monitor/block_monitor_wnd.h"
#include "monitor/sms_block_wnd.h"
#include "monitor/tactical_wnd.h"
#include "quotes/quote_grid_view.h"
#include "quotes/quote_pool_view.h"
#include "quotes/quote_rank_view.h"
#include "quotes/quote_view.h"
#include "stockpage/quote_details_view.h"

QuotePages MakeQuotePages() {
  QuotePages pages;
  pages.table = std::make_unique<CQuoteGridView>();
  pages.pool = std::make_unique<CQuotePoolView>();
  pages.stock = std::make_unique<CQuoteDetailsView>();
  pages.rank = std::make_unique<CQuoteRankView>();
  pages.tactical = std::make_unique<CTacticalWnd>();
  pages.blockMonitor = std::make_unique<CBlockMonitorWnd>();
  pages.shortTerm = std::make_unique<CSMSBlockWnd>();
  return pages;
}
