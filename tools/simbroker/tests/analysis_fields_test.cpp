// The analysis fields of the simulated market as the terminal decodes them:
// fund flow, DDX, period statistics and position rankings, each group
// checked against the rest of the market (the day's amount, the served day
// bars, the other stocks of the ranking).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "marketdata/quote_record.h"
#include "tools/simbroker/bar_reply_builders.h"
#include "tools/simbroker/market_data.h"
#include "tools/simbroker/quote_field_values.h"
#include "tools/simbroker/quote_list_replies.h"

namespace simbroker {
namespace {

// The ids a quote list of the analysis tabs carries, in wire order.
const int kAnalysisIds[] = {0,    8,    4,    11,   9,    34,   800,  5042, 5043, 5047, 879,  852,  855,  858,
                            861,  864,  867,  870,  873,  5073, 5074, 5500, 5005, 5006, 5009, 5010, 5011, 5014,
                            5025, 5026, 5029, 809,  5079, 5080, 810,  5082, 5083, 811,  5085, 5086};

// One record as the terminal's decoder reads it from the stock's values.
QuoteRecord Decoded(const SimStock& s) {
  Bytes body;
  for (int id : kAnalysisIds) PutQuoteField(&body, s, id);
  QuoteRecord r{};
  int at = 0;
  for (int id : kAnalysisIds) {
    EXPECT_EQ(DecodeQuoteField(body.data(), static_cast<int>(body.size()), id, &at, &r), kQuoteFieldDecoded)
        << s.code << " id " << id;
  }
  EXPECT_EQ(at, static_cast<int>(body.size())) << s.code;
  return r;
}

// A market of some 300 stocks some steps into the day, its stocks with their decoded records.
struct Market {
  MarketData data{17};
  std::vector<SimStock> stocks;
  std::vector<QuoteRecord> records;
  std::vector<std::vector<WireBar>> bars;  // the served day bars, today's last
  Market() {
    data.AddStocks(SyntheticStocks(300, 9));
    for (int step = 0; step < 8; ++step) data.Step();
    for (const SimStock& s : data.All()) {
      if (s.kind != 2) continue;
      stocks.push_back(s);
      records.push_back(Decoded(s));
      bars.push_back(ServedBars(s, data.TradeDate(), 33));
    }
  }
};

const Market& TheMarket() {
  static const Market market;
  return market;
}

TEST(MarketServerAnalysis, WidthsOnTheWireAreTheDecodersWidths) {
  MarketData data(3);
  std::vector<SimStock> samples;
  for (const auto& [code, market] : std::vector<std::pair<std::string, int>>{{"600000", 1}, {"000001", 2}, {"1A0001", 1}}) {
    SimStock s;
    ASSERT_TRUE(data.Find(code, market, &s)) << code;
    samples.push_back(s);
  }
  for (int id = 0; id <= 5600; ++id) {
    const int width = QuoteFieldWireSize(id);
    ASSERT_EQ(QuoteFieldWidth(id), width) << "id " << id;
    if (width == 0) continue;
    for (const SimStock& s : samples) {
      Bytes out;
      PutQuoteField(&out, s, id);
      ASSERT_EQ(out.size(), static_cast<size_t>(width)) << s.code << " id " << id;
    }
  }
}

// Each row: a rule that holds for every stock of the market, as decoded.
TEST(MarketServerAnalysis, EachStocksFieldsAgreeWithTheMarket) {
  const Market& m = TheMarket();
  ASSERT_GT(m.stocks.size(), 100u);
  struct Rule {
    const char* what;
    std::function<bool(const SimStock&, const QuoteRecord&, const std::vector<WireBar>&)> holds;
  };
  // The summed volumes of the last n day bars, and the close's change against
  // the close n bars before.
  auto lastVolumes = [](const std::vector<WireBar>& bars, size_t n) {
    int64_t v = 0;
    for (size_t i = bars.size() - n; i < bars.size(); ++i) v += bars[i].volume;
    return v;
  };
  auto change = [](const std::vector<WireBar>& bars, size_t n) {
    const double base = static_cast<double>(bars[bars.size() - 1 - n].close);
    return std::llround((static_cast<double>(bars.back().close) - base) / base * 10000.0);
  };
  // The main force moves at most 30 % of a day's amount.
  auto amounts = [](const std::vector<WireBar>& bars, size_t from, size_t to) {
    int64_t a = 0;
    for (size_t i = bars.size() - to; i < bars.size() - from; ++i) a += bars[i].amount;
    return a;
  };
  auto within = [](int64_t value, int64_t amount) { return std::llabs(value) <= amount * 3 / 10 + 1; };
  const std::vector<Rule> rules = {
      {"the base amount is the day's amount",
       [](const SimStock&, const QuoteRecord& r, auto&) { return r.field5500 == r.amount && r.amount > 0; }},
      {"super-large and large orders make the main force",
       [](const SimStock&, const QuoteRecord& r, auto&) {
         return r.superLargeNetAmount + r.largeNetAmount == r.mainNetInflow;
       }},
      {"medium and small orders take the other side",
       [](const SimStock&, const QuoteRecord& r, auto&) {
         return r.mediumNetAmount + r.smallNetAmount == -r.mainNetInflow;
       }},
      {"each size's net inflow is its net amount",
       [](const SimStock&, const QuoteRecord& r, auto&) {
         return r.superLargeNetInflow == r.superLargeNetAmount && r.largeNetInflow == r.largeNetAmount &&
                r.mediumNetInflow == r.mediumNetAmount && r.smallNetInflow == r.smallNetAmount;
       }},
      {"the main force and every size stay within the day's amount",
       [&](const SimStock&, const QuoteRecord& r, auto&) {
         for (int64_t v : {r.mainNetInflow, r.superLargeNetAmount, r.largeNetAmount, r.mediumNetAmount,
                           r.smallNetAmount})
           if (!within(v, r.amount)) return false;
         return true;
       }},
      {"five days hold today's inflow and four days' more, ten days five more",
       [&](const SimStock&, const QuoteRecord& r, const std::vector<WireBar>& bars) {
         return within(r.fiveDayMainNetInflow - r.mainNetInflow, amounts(bars, 1, 5)) &&
                within(r.tenDayMainNetInflow - r.fiveDayMainNetInflow, amounts(bars, 5, 10)) &&
                r.tenDayMainNetInflow != r.fiveDayMainNetInflow;
       }},
      {"the three-day DDX is one value in 800 and 5042",
       [](const SimStock&, const QuoteRecord& r, auto&) { return r.threeDayDdx == r.field5042; }},
      {"DDX values are small signed numbers of three decimals",
       [](const SimStock&, const QuoteRecord& r, auto&) {
         for (float v : {r.threeDayDdx, r.fiveDayDdx, r.sixtyDayDdx}) {
           const double thousandths = static_cast<double>(v) * 1000.0;
           if (std::fabs(v) >= 2.0f || std::fabs(thousandths - std::round(thousandths)) > 0.01) return false;
         }
         return true;
       }},
      {"5-, 10- and 60-day changes are the closes' over the served day bars",
       [&](const SimStock&, const QuoteRecord& r, const std::vector<WireBar>& bars) {
         return r.fiveDayChange == change(bars, 5) && r.tenDayChange == change(bars, 10) &&
                r.sixtyDayChange == change(bars, 60);
       }},
      {"accumulated volumes are the served day bars' with today's, turnovers their share of the float",
       [&](const SimStock& s, const QuoteRecord& r, const std::vector<WireBar>& bars) {
         return r.fiveDayVolume == lastVolumes(bars, 5) && r.tenDayVolume == lastVolumes(bars, 10) &&
                r.sixtyDayVolume == lastVolumes(bars, 60) &&
                r.fiveDayTurnover == TurnoverHundredths(s, r.fiveDayVolume) &&
                r.tenDayTurnover == TurnoverHundredths(s, r.tenDayVolume) &&
                r.sixtyDayTurnover == TurnoverHundredths(s, r.sixtyDayVolume);
       }},
      {"longer periods trade more",
       [](const SimStock&, const QuoteRecord& r, auto&) {
         return r.totalVolume < r.fiveDayVolume && r.fiveDayVolume < r.tenDayVolume &&
                r.tenDayVolume < r.sixtyDayVolume && r.fiveDayTurnover <= r.tenDayTurnover &&
                r.tenDayTurnover <= r.sixtyDayTurnover;
       }},
      {"position shares are a few percent (one day in thousandths, others in ten-thousandths)",
       [](const SimStock&, const QuoteRecord& r, auto&) {
         return std::abs(r.positionShare1Day) <= 5000 && std::abs(r.positionShare5Day) <= 50000 &&
                std::abs(r.positionShare10Day) <= 50000;
       }},
      {"places lie in the ranking and the place before does too",
       [&](const SimStock&, const QuoteRecord& r, auto&) {
         const int n = static_cast<int>(m.stocks.size());
         const int places[] = {r.positionPlace1Day, r.positionPlace5Day, r.positionPlace10Day};
         const int changes[] = {r.placeChange1Day, r.placeChange5Day, r.placeChange10Day};
         for (int k = 0; k < 3; ++k) {
           if (places[k] < 1 || places[k] > n) return false;
           if (places[k] + changes[k] < 1 || places[k] + changes[k] > n) return false;
         }
         return true;
       }},
  };
  for (const Rule& rule : rules) {
    int broken = 0;
    std::string first;
    for (size_t i = 0; i < m.stocks.size(); ++i) {
      const SimStock& s = m.stocks[i];
      ASSERT_GE(m.bars[i].size(), 61u) << s.code;
      if (!rule.holds(s, m.records[i], m.bars[i])) {
        if (broken++ == 0) first = s.code;
      }
    }
    EXPECT_EQ(broken, 0) << rule.what << " (first: " << first << ")";
  }
}

// Across the market: the fund flow has both signs and follows the price,
// the rankings order the stocks by their shares.
TEST(MarketServerAnalysis, RankingsAndSignsAcrossTheMarket) {
  const Market& m = TheMarket();
  const size_t n = m.records.size();
  int inflows = 0, outflows = 0, rising = 0, risingWithInflow = 0;
  for (const QuoteRecord& r : m.records) {
    inflows += r.mainNetInflow > 0;
    outflows += r.mainNetInflow < 0;
    if (r.lastPrice > r.previousClose * 1.01f) {
      ++rising;
      risingWithInflow += r.mainNetInflow > 0;
    }
  }
  EXPECT_GT(inflows, 0);
  EXPECT_GT(outflows, 0);
  ASSERT_GT(rising, 0);
  EXPECT_GT(risingWithInflow * 10, rising * 7) << "money flows into most rising stocks";

  struct Period {
    const char* name;
    int32_t QuoteRecord::*share;
    int32_t QuoteRecord::*place;
    int32_t QuoteRecord::*change;
  };
  const Period periods[] = {
      {"one day", &QuoteRecord::positionShare1Day, &QuoteRecord::positionPlace1Day, &QuoteRecord::placeChange1Day},
      {"five days", &QuoteRecord::positionShare5Day, &QuoteRecord::positionPlace5Day, &QuoteRecord::placeChange5Day},
      {"ten days", &QuoteRecord::positionShare10Day, &QuoteRecord::positionPlace10Day,
       &QuoteRecord::placeChange10Day},
  };
  for (const Period& p : periods) {
    std::vector<const QuoteRecord*> byPlace;
    for (const QuoteRecord& r : m.records) byPlace.push_back(&r);
    std::sort(byPlace.begin(), byPlace.end(), [&](auto* a, auto* b) { return a->*p.place < b->*p.place; });
    int ups = 0, downs = 0;
    for (size_t k = 0; k < n; ++k) {
      EXPECT_EQ(byPlace[k]->*p.place, static_cast<int32_t>(k + 1)) << p.name << ": places 1..N, each once";
      if (k > 0) {
        EXPECT_GE(byPlace[k - 1]->*p.share, byPlace[k]->*p.share) << p.name << " place " << k + 1;
      }
      ups += byPlace[k]->*p.change > 0;
      downs += byPlace[k]->*p.change < 0;
    }
    EXPECT_GT(byPlace.front()->*p.share, 0) << p.name;
    EXPECT_LT(byPlace.back()->*p.share, 0) << p.name;
    EXPECT_GT(ups, 0) << p.name;
    EXPECT_GT(downs, 0) << p.name;
  }

  // Records outside the ranking (indices, contracts, blocks) carry none.
  MarketData data(3);
  SimStock index;
  ASSERT_TRUE(data.Find("1A0001", 1, &index));
  for (int id : {809, 810, 811, 5079, 5082, 5085, 5080, 5083, 5086}) EXPECT_EQ(QuoteFieldValue(index, id), 0) << id;
  // Stocks added to the market join the ranking.
  data.AddStocks(SyntheticStocks(40, 5));
  const std::vector<SimStock> all = data.All();
  const auto ranked = std::count_if(all.begin(), all.end(), [](const SimStock& s) { return s.kind == 2; });
  int top = 0, last = 0;
  for (const SimStock& s : all) {
    if (s.kind != 2) continue;
    top += QuoteFieldValue(s, 810) == 1;
    last += QuoteFieldValue(s, 810) == static_cast<int64_t>(ranked);
  }
  EXPECT_EQ(top, 1);
  EXPECT_EQ(last, 1);
}

}  // namespace
}  // namespace simbroker
