// B shares and funds in the simulated market as the terminal reads them: the
// decimals byte of every reply's stock key, the prices and the order book in
// steps of that many decimals, and the history server of the same mind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "marketdata/bar_decoders.h"
#include "marketdata/minute_decoders.h"
#include "marketdata/quote_areas.h"
#include "marketdata/quote_list_decoders.h"
#include "marketdata/reply_reader.h"
#include "marketdata/tick_decoders.h"
#include "tools/simbroker/bar_reply_builders.h"
#include "tools/simbroker/history_server.h"
#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/market_server.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/stock_dataset.h"
#include "tools/simbroker/trade_market.h"
#include "tools/simbroker/tests/parsed_request.h"

namespace b_shares_test {

using namespace simbroker;

namespace {

// A price as the views print it: two decimals when the key's byte is 2,
// three otherwise.
std::string Printed(float price, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals == 2 ? 2 : 3, static_cast<double>(price));
  return text;
}

// A market-data server as the program runs it (the data set's stocks beside
// the fixed ones), stepped by Tick() without listening.
class MarketServerBShares : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &dataset, &error)) << error;
    MarketServerOptions options;
    options.pushIntervalMs = 0;
    const MarketData fixed(options.seed);
    options.moreStocks = DatasetStocksBeside(dataset, fixed);
    server = std::make_unique<MarketDataServer>(options);
  }

  const MarketData& Data() const { return server->Data(); }

  // The quote record of a type-33 reply (the stock page's quote and its
  // ten-level book), decoded by the terminal.
  QuoteRecord Quote(const std::string& code, int market) {
    std::vector<int> ids = {0, 4, 8, 44, 45};
    for (int id = 12; id <= 31; ++id) ids.push_back(id);
    for (int id = 400; id <= 419; ++id) ids.push_back(id);
    Bytes body;
    EXPECT_TRUE(BuildStockFieldsReply(Data(), ParsedRequest(33, code, market, {}, {}, ids), kReplyComplete, &body));
    auto area = std::make_unique<StockFieldsArea>();
    ReplyReader reader(body.data(), static_cast<int>(body.size()));
    DecodeStockFields(area.get(), &reader, 1);
    EXPECT_EQ(area->fieldCount, ids.size()) << code;
    return area->record;
  }

  // A copy: the dictionary's rows are made for each call.
  std::optional<DatasetRow> Row(const std::string& code, int market) const {
    for (const DatasetRow& row : CurrentDictionaryRows(dataset))
      if (row.code == code && row.market == market) return row;
    return std::nullopt;
  }

  StockDataset dataset;
  std::unique_ptr<MarketDataServer> server;
};

// 金桥Ｂ股 at 0.742: the key says three decimals, so the table, the page and
// the book print 0.742, and the book steps by 0.001 either side of it.
TEST_F(MarketServerBShares, AShanghaiBShareIsQuotedInThousandths) {
  const QuoteRecord r = Quote("900911", 1);
  EXPECT_EQ(r.key.decimals, 3);
  EXPECT_EQ(Printed(r.lastPrice, r.key.decimals), "0.742");
  EXPECT_EQ(Printed(r.previousClose, r.key.decimals), "0.742");
  const float asks[] = {r.askPrice1, r.askPrice2, r.askPrice3, r.askPrice4, r.askPrice5};
  const float bids[] = {r.bidPrice1, r.bidPrice2, r.bidPrice3, r.bidPrice4, r.bidPrice5};
  const char* const askTexts[] = {"0.743", "0.744", "0.745", "0.746", "0.747"};
  const char* const bidTexts[] = {"0.741", "0.740", "0.739", "0.738", "0.737"};
  for (int level = 0; level < 5; ++level) {
    EXPECT_EQ(Printed(asks[level], r.key.decimals), askTexts[level]) << "ask " << level + 1;
    EXPECT_EQ(Printed(bids[level], r.key.decimals), bidTexts[level]) << "bid " << level + 1;
  }
  // The limits the exchange rounds to the same thousandth.
  EXPECT_EQ(Printed(r.limitUp, r.key.decimals), "0.816");
  EXPECT_EQ(Printed(r.limitDown, r.key.decimals), "0.668");
}

// The trade service trades at the quote's own prices: a B share's in
// thousandths (0.742, its book 0.001 apart), an A share's on whole cents.
TEST_F(MarketServerBShares, TheTradeServiceQuotesABShareAtTheBooksThousandths) {
  const MarketTradeQuotes trade(Data());
  struct Case {
    const char* code;
    int market;
    int tradeMarket;  // 沪B, 沪A
  } const cases[] = {{"900911", 1, 3}, {"600036", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const QuoteRecord q = Quote(c.code, c.market);
    simtrade::TradeQuote t;
    ASSERT_TRUE(trade.Quote(c.code, &t));
    EXPECT_EQ(t.market, c.tradeMarket);
    auto thousandths = [](float price) { return std::llround(static_cast<double>(price) * 1000.0); };
    EXPECT_EQ(t.last, thousandths(q.lastPrice));
    EXPECT_EQ(t.prevClose, thousandths(q.previousClose));
    const float asks[] = {q.askPrice1, q.askPrice2, q.askPrice3, q.askPrice4, q.askPrice5};
    const float bids[] = {q.bidPrice1, q.bidPrice2, q.bidPrice3, q.bidPrice4, q.bidPrice5};
    for (int level = 0; level < 5; ++level) {
      EXPECT_EQ(t.ask[level], thousandths(asks[level])) << "ask " << level + 1;
      EXPECT_EQ(t.bid[level], thousandths(bids[level])) << "bid " << level + 1;
    }
  }
}

// Every reply that carries a stock key or prices says the decimals of the
// stock's row and keeps its prices on that grid: the quote and its book, the
// minute chart, the ticks and the day bars, and the history server for the
// B shares' lists. A fund and an A share beside the B shares.
TEST_F(MarketServerBShares, EveryReplyKeepsTheDecimalsOfTheStocksRow) {
  for (int i = 0; i < 30; ++i) server->Tick();
  struct Case {
    const char* code;
    int market;
    int decimals;
  } const cases[] = {{"900911", 1, 3}, {"900948", 1, 3}, {"200596", 2, 3}, {"510050", 1, 3}, {"600036", 1, 2}};
  bool moved = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::optional<DatasetRow> row = Row(c.code, c.market);
    ASSERT_TRUE(row.has_value());
    ASSERT_EQ(DatasetPriceDecimals(*row), c.decimals);
    const double unit = std::pow(10.0, -c.decimals);
    auto onGrid = [unit](double price) { return std::fabs(price / unit - std::round(price / unit)) < 0.01; };

    const QuoteRecord q = Quote(c.code, c.market);
    EXPECT_EQ(q.key.decimals, c.decimals) << "the quote's key";
    EXPECT_TRUE(onGrid(q.lastPrice)) << q.lastPrice;
    EXPECT_NEAR(q.askPrice1 - q.lastPrice, unit, unit / 10) << "the book's step";
    EXPECT_NEAR(q.lastPrice - q.bidPrice1, unit, unit / 10);
    EXPECT_NEAR(q.askPrice5 - q.askPrice4, unit, unit / 10);
    moved = moved || q.lastPrice != q.previousClose;

    Bytes body;
    ASSERT_TRUE(BuildMinuteDataReply(Data(), ParsedRequest(48, c.code, c.market, {0xFFFF}, {1, 2, 3, 4}),
                                     kReplyComplete, &body));
    auto minutes = std::make_unique<MinuteArea>();
    ReplyReader minuteReader(body.data(), static_cast<int>(body.size()));
    DecodeMinuteData(minutes.get(), &minuteReader, 48, 1);
    EXPECT_EQ(minutes->key.decimals, c.decimals) << "the minute chart's key";
    ASSERT_GT(minutes->pointsHeld, 0);
    for (int i = 0; i < minutes->pointsHeld; ++i) EXPECT_TRUE(onGrid(minutes->points[i].price)) << "minute " << i;
    EXPECT_FLOAT_EQ(minutes->points[minutes->pointsHeld - 1].price, q.lastPrice) << "the last minute";

    body.clear();
    ASSERT_TRUE(BuildTickReply(Data(), ParsedRequest(38, c.code, c.market, {-1, 50}, {}), kReplyComplete, &body));
    auto ticks = std::make_unique<TickArea>();
    ReplyReader tickReader(body.data(), static_cast<int>(body.size()));
    DecodeLevel1Ticks(ticks.get(), &tickReader, 1, kTickRoom);
    EXPECT_EQ(ticks->key.decimals, c.decimals) << "the ticks' key";
    ASSERT_GT(ticks->ticksHeld, 0);
    for (int i = 0; i < ticks->ticksHeld; ++i) EXPECT_TRUE(onGrid(ticks->ticks[i].price)) << "tick " << i;
    EXPECT_FLOAT_EQ(ticks->ticks[ticks->ticksHeld - 1].price, q.lastPrice) << "the last tick";

    body.clear();
    ASSERT_TRUE(BuildKLineBarsReply(Data(), ParsedRequest(68, c.code, c.market, {33, 0, 512}, {1, 2, 3, 4, 5, 6, 7}),
                                    kReplyComplete, &body));
    auto bars = std::make_unique<KLineArea>();
    ReplyReader barReader(body.data(), static_cast<int>(body.size()));
    DecodeRangeBars(&barReader, bars.get(), 1, kKLineWindow);
    EXPECT_EQ(bars->key.decimals, c.decimals) << "the day bars' key";
    ASSERT_GT(bars->barCount, 1);
    const DayBar& today = bars->bars[bars->end - 1];
    EXPECT_FLOAT_EQ(today.close, q.lastPrice) << "today's bar";
    for (int i = bars->first; i < bars->end; ++i) {
      const DayBar& bar = bars->bars[i];
      EXPECT_TRUE(onGrid(bar.open) && onGrid(bar.high) && onGrid(bar.low) && onGrid(bar.close)) << "bar " << i;
    }
  }
  EXPECT_TRUE(moved) << "no price moved in 30 rounds: the grid was not tried";
  // The history server's list of every B share says the same decimals as
  // the market data's keys.
  const std::vector<BarStock> bShares = CategoryStocks(dataset, 1107);
  EXPECT_EQ(bShares.size(), 12u);
  for (const BarStock& s : bShares) EXPECT_EQ(s.decimals, Quote(s.code, s.market).key.decimals) << s.code;
}

}  // namespace
}  // namespace b_shares_test
