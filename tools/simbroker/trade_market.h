// The simulated market as the trade service sees it: the Shanghai and
// Shenzhen stocks of a MarketData (A and B shares; indices, blocks and funds
// are not traded), quoted with the market's own order book and day's limits,
// so that an order meets the bid and ask and the limits the terminal shows
// and a holding is worth the last price of the quote.
#pragma once

#include <string>
#include <vector>

#include "tools/simbroker/market_data.h"
#include "tools/simbroker/trade/trade_service.h"

namespace simbroker {

class MarketTradeQuotes : public simtrade::TradeMarket {
 public:
  // The market must outlive this object.
  explicit MarketTradeQuotes(const MarketData& data) : data_(data) {}
  bool Quote(const std::string& code, simtrade::TradeQuote* out) const override;
  // A fund of Shanghai or Shenzhen.
  bool IsFund(const std::string& code) const override;
  // 600000 浦发银行, 000002 万科Ａ, 600036 招商银行, 000001 平安银行.
  std::vector<std::string> StartingCodes() const override;
  // Shanghai's and Shenzhen's clock has reached 15:00.
  bool DayOver() const override;
  // That clock's hhmmss: its latest step's (09:30:00 before the first),
  // 150000 once the day is over.
  std::string ClockTime() const override;

 private:
  const MarketData& data_;
};

}  // namespace simbroker
