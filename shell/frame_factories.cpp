#include "shell/frame_factories.h"

#include "quotes/quote_view.h"
#include "shell/brisel_helper.h"
#include "shell/pop_msg_dialog.h"
#include "stockpage/find_stock_view.h"
#include "stockpage/pop_quote.h"
#include "trading/ui/trade_view.h"

FrameFactories DefaultFrameFactories() {
  FrameFactories f;
  f.quoteView = [] { return std::unique_ptr<IQuoteView>(new CQuoteView(MakeQuotePages())); };
  f.tradeView = [] { return std::unique_ptr<ITradeView>(new CTradeView); };
  f.findStockView = [] { return std::unique_ptr<IFindStockView>(new CFindStockView); };
  f.popQuote = [] { return std::unique_ptr<IPopQuote>(new CPopQuote); };
  f.popMsgDialog = [] { return std::unique_ptr<IPopMsgDialog>(new CPopMsgDialog); };
  f.briselHelper = [] { return std::unique_ptr<IBriselHelper>(new VexloBriselHelper); };
  return f;
}
