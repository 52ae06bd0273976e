#include "shell/frame_factories.h"

#include "monitor/block_monitor_wnd.h"
#include "monitor/sms_block_wnd.h"
#include "monitor/tactical_wnd.h"
#include "quotes/page_placeholders.h"
#include "quotes/quote_view.h"
#include "shell/brisel_helper.h"
#include "shell/frame_placeholders.h"
#include "shell/pop_msg_dialog.h"
#include "stockpage/find_stock_view.h"
#include "stockpage/pop_quote.h"
#include "trading/ui/trade_view.h"

FrameFactories DefaultFrameFactories() {
  FrameFactories f;
  f.quoteView = [] {
    QuotePages pages = MakeQuotePages();
    pages.tactical = std::make_unique<CTacticalWnd>();
    pages.blockMonitor = std::make_unique<CBlockMonitorWnd>();
    pages.shortTerm = std::make_unique<CSMSBlockWnd>();
    return std::unique_ptr<IQuoteView>(new CQuoteView(std::move(pages)));
  };
  f.tradeView = [] { return std::unique_ptr<ITradeView>(new CTradeView); };
  f.findStockView = [] { return std::unique_ptr<IFindStockView>(new CFindStockView); };
  f.popQuote = [] { return std::unique_ptr<IPopQuote>(new CPopQuote); };
  f.popMsgDialog = [] { return std::unique_ptr<IPopMsgDialog>(new CPopMsgDialog); };
  f.briselHelper = [] { return std::unique_ptr<IBriselHelper>(new VexloBriselHelper); };
  return f;
}
