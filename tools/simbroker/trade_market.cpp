#include "tools/simbroker/trade_market.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/quote_field_values.h"

namespace simbroker {

namespace {

// A price in thousandths of a yuan, on the stock's tick (a hundredth for a
// two-decimal stock): the trade service's unit.
long long Thousandths(double price, int decimals) {
  return decimals >= 3 ? std::llround(price * 1000.0) : std::llround(price * 100.0) * 10;
}

}  // namespace

bool MarketTradeQuotes::Quote(const std::string& code, simtrade::TradeQuote* out) const {
  for (int market : {1, 2}) {
    SimStock s;
    if (!data_.Find(code, market, &s)) continue;
    if (s.kind != 2 || s.blockCategory != 0 || s.multiplier > 0 || s.prevClose <= 0) return false;
    *out = simtrade::TradeQuote{};
    out->code = s.code;
    out->name = s.name;
    // B shares: 900xxx in Shanghai, 200xxx in Shenzhen.
    out->market = market == 1 ? (code[0] == '9' ? 3 : 1) : (code[0] == '2' ? 4 : 2);
    out->last = Thousandths(s.last, s.decimals);
    out->prevClose = Thousandths(s.prevClose, s.decimals);
    // The limits the quote sends as its 涨停 and 跌停.
    double up = 0, down = 0;
    if (DayLimits(s, &up, &down)) {
      out->upLimit = Thousandths(up, s.decimals);
      out->downLimit = Thousandths(down, s.decimals);
    }
    for (int level = 1; level <= 5; ++level) {
      const BookLevel ask = BookLevelOf(s, level, true);
      const BookLevel bid = BookLevelOf(s, level, false);
      out->ask[level - 1] = Thousandths(ask.price, s.decimals);
      out->askVolume[level - 1] = ask.volume;
      out->bid[level - 1] = Thousandths(bid.price, s.decimals);
      out->bidVolume[level - 1] = bid.volume;
    }
    return true;
  }
  return false;
}

bool MarketTradeQuotes::IsFund(const std::string& code) const {
  for (int market : {1, 2}) {
    SimStock s;
    if (data_.Find(code, market, &s) && s.kind == 3) return true;
  }
  return false;
}

std::vector<std::string> MarketTradeQuotes::StartingCodes() const { return {"600000", "000002", "600036", "000001"}; }

// The day's last step is the close's minute: once it is taken the clock reads 15:00.
bool MarketTradeQuotes::DayOver() const { return data_.Steps() >= TradingMinutesOf(1); }

// The minute of the latest step taken (the open before the first one), the
// close once the day is over: the time the quotes carry.
std::string MarketTradeQuotes::ClockTime() const {
  const int step = std::clamp(data_.Steps() - 1, 0, TradingMinutesOf(1) - 1);
  int minute = 0;
  int32_t time = 0;
  MarketClockAt(1, step, &minute, &time);
  char text[16];
  std::snprintf(text, sizeof text, "%06d", static_cast<int>(time));
  return text;
}

}  // namespace simbroker
