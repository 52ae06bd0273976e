// The contracts of the futures markets (19 stock-index futures, 4
// commodities) as the terminal reads them: their futures fields moving with
// the market round by round, their futures ticks, the open interest of their
// minute points and bars, the trading hours and market information of their
// markets, and their rows in the code dictionary, beside Hong Kong's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/xml_reader.h"
#include "marketdata/bar_decoders.h"
#include "marketdata/minute_decoders.h"
#include "marketdata/quote_areas.h"
#include "marketdata/quote_list_decoders.h"
#include "marketdata/reply_reader.h"
#include "marketdata/tick_decoders.h"
#include "marketdata/trading_hours.h"
#include "tools/simbroker/bar_reply_builders.h"
#include "tools/simbroker/dictionary_service.h"
#include "tools/simbroker/extra_markets.h"
#include "tools/simbroker/http/sim_http_content.h"
#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/market_server.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/stock_dataset.h"
#include "tools/simbroker/tests/parsed_request.h"

namespace simbroker {
namespace {

struct Contract {
  const char* code;
  int market;
  const char* underlying;  // the index it follows in market 1; "" for none
};

const Contract kContracts[] = {{"IM2404", 19, "1B0852"}, {"CU2405", 4, ""}};

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A market-data server as the program runs it (the data set's stocks and
// indices beside the fixed ones), stepped by Tick() without listening.
class MarketServerFuturesMarkets : public ::testing::Test {
 protected:
  void SetUp() override {
    StockDataset dataset;
    std::string error;
    ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &dataset, &error)) << error;
    ASSERT_TRUE(LoadIndexFuturesSet(DefaultIndexFuturesPath(), &futures, &error)) << error;
    MarketServerOptions options;
    options.pushIntervalMs = 0;
    const MarketData fixed(options.seed);
    options.moreStocks = DatasetStocksBeside(dataset, fixed);
    markets = options.markets;
    server = std::make_unique<MarketDataServer>(options);
  }

  const MarketData& Data() const { return server->Data(); }

  SimStock Find(const std::string& code, int market) {
    SimStock s;
    EXPECT_TRUE(Data().Find(code, market, &s)) << code << " in market " << market;
    return s;
  }

  const IndexFutureDef* Def(const Contract& c) const {
    for (const IndexFutureDef& d : futures.marketContracts)
      if (d.code == c.code && d.market == c.market) return &d;
    return nullptr;
  }

  // The quote record of a type-33 reply, decoded by the terminal.
  QuoteRecord Fields(const std::string& code, int market) {
    static const std::vector<int> kIds = {0, 4, 5, 6, 7, 8, 9, 11, 42, 700, 701, 702, 703, 704, 706, 707};
    Bytes body;
    EXPECT_TRUE(BuildStockFieldsReply(Data(), ParsedRequest(33, code, market, {}, {}, kIds), kReplyComplete, &body));
    auto area = std::make_unique<StockFieldsArea>();
    ReplyReader reader(body.data(), static_cast<int>(body.size()));
    DecodeStockFields(area.get(), &reader, 1);
    EXPECT_EQ(area->fieldCount, kIds.size()) << code;
    return area->record;
  }

  std::unique_ptr<MarketDataServer> server;
  IndexFuturesSet futures;
  std::vector<MarketDay> markets;
};

TEST_F(MarketServerFuturesMarkets, ContractsCarryTheFuturesFieldsMovingRoundByRound) {
  struct Seen {
    QuoteRecord start;
    std::set<int64_t> openInterests;
    std::set<float> settlements, prices;
  };
  std::vector<Seen> seen;
  for (const Contract& c : kContracts) {
    SCOPED_TRACE(c.code);
    const IndexFutureDef* def = Def(c);
    ASSERT_NE(def, nullptr) << "a row of the committed futures file";
    const QuoteRecord start = Fields(c.code, c.market);
    EXPECT_EQ(start.key.market, c.market);
    EXPECT_EQ(start.key.kind, 2);
    EXPECT_TRUE(IsFuturesMarket(start.key.market)) << "the terminal lays it out as futures";
    EXPECT_FLOAT_EQ(start.previousSettlement, static_cast<float>(def->prevSettlement));
    EXPECT_EQ(start.openInterest, def->prevOpenInterest);
    seen.push_back({start, {start.openInterest}, {}, {start.lastPrice}});
  }
  for (int round = 0; round < 20; ++round) {
    server->Tick();
    for (size_t k = 0; k < std::size(kContracts); ++k) {
      const Contract& c = kContracts[k];
      SCOPED_TRACE(c.code);
      const QuoteRecord r = Fields(c.code, c.market);
      seen[k].openInterests.insert(r.openInterest);
      seen[k].settlements.insert(r.settlementPrice);
      seen[k].prices.insert(r.lastPrice);
      EXPECT_FLOAT_EQ(r.previousSettlement, seen[k].start.previousSettlement) << "the day's previous settlement stays";
      EXPECT_EQ(r.dailyOpenInterestChange, r.openInterest - seen[k].start.openInterest) << "round " << round;
      EXPECT_GE(r.settlementPrice, r.low) << "the day's average within its range, round " << round;
      EXPECT_LE(r.settlementPrice, r.high) << "round " << round;
      EXPECT_GE(r.averagePrice, r.low) << "the average price of contracts, not of money per lot";
      EXPECT_LE(r.averagePrice, r.high);
      EXPECT_LE(std::abs(r.lastPrice - r.previousSettlement), r.previousSettlement * 0.1f + 0.01f);
      if (*c.underlying) {
        const SimStock index = Find(c.underlying, 1);
        EXPECT_NEAR(r.basis, r.lastPrice - static_cast<float>(index.last), 0.05) << "basis against the index";
      } else {
        EXPECT_EQ(r.basis, 0.0f) << "no index, no basis";
      }
    }
  }
  for (size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(kContracts[k].code);
    EXPECT_GT(seen[k].openInterests.size(), 3u) << "the open interest moves";
    EXPECT_GT(seen[k].settlements.size(), 3u) << "the settlement moves";
    EXPECT_GT(seen[k].prices.size(), 3u) << "the price walks";
  }
  // The '.' table keeps market 7's contracts alone.
  for (const SimStock& s : Data().FieldTable(kIndexFuturesTable)) EXPECT_EQ(s.market, kIndexFuturesMarket) << s.code;
}

TEST_F(MarketServerFuturesMarkets, FuturesTicksAreWhatTheTerminalDecodes) {
  const int kRounds = 30;
  for (int i = 0; i < kRounds; ++i) server->Tick();
  // The terminal's request: the newest 50 ticks, ids 0 to 8, one
  // subscription (sequence) per contract.
  auto request = [](size_t k) {
    JournalEntry e = ParsedRequest(67, kContracts[k].code, kContracts[k].market, {-1, 50}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    e.sequence = static_cast<int>(10 + k);
    return e;
  };
  std::vector<std::unique_ptr<FuturesTickArea>> areas;
  for (size_t k = 0; k < std::size(kContracts); ++k) {
    const Contract& c = kContracts[k];
    SCOPED_TRACE(c.code);
    const SimStock s = Find(c.code, c.market);
    const std::vector<TapeTrade> tape = TradeTape(Data(), s);
    ASSERT_EQ(tape.size(), static_cast<size_t>(kRounds));
    Bytes body;
    ASSERT_TRUE(BuildFuturesTickReply(Data(), request(k), kReplyComplete, &body));
    areas.push_back(std::make_unique<FuturesTickArea>());
    FuturesTickArea* area = areas.back().get();
    ReplyReader reader(body.data(), static_cast<int>(body.size()));
    DecodeFuturesTicks(area, &reader, 1, kTickRoom);
    EXPECT_STREQ(area->key.code, c.code);
    EXPECT_EQ(area->key.market, c.market);
    EXPECT_EQ(area->replyPosition, kRounds);
    ASSERT_EQ(area->ticksHeld, kRounds);
    int64_t volume = 0, opened = 0;
    for (int i = 0; i < kRounds; ++i) {
      const TickRecord& t = area->ticks[i];
      EXPECT_FLOAT_EQ(t.price, static_cast<float>(tape[i].price)) << "tick " << i;
      EXPECT_EQ(t.time, MarketTradingTime(c.market, i, static_cast<int>(i * 13 % 60))) << "tick " << i;
      EXPECT_GE(t.field6, 0);
      EXPECT_GE(t.field7, 0);
      EXPECT_LE(t.field6 + t.field7, t.volume) << "opened and closed within the trade";
      // The kind names what the trade did to the open interest and, but for
      // both sides opening or closing, the side that traded.
      struct Kind {
        int sign;   // of opened - closed
        char side;  // 0: either
      };
      static const Kind kKinds[9] = {{}, {0, 'S'}, {-1, 0}, {1, 0}, {1, 'S'}, {-1, 'S'}, {0, 'B'}, {1, 'B'}, {-1, 'B'}};
      ASSERT_GE(t.openCloseKind, 1) << "tick " << i;
      ASSERT_LE(t.openCloseKind, 8) << "tick " << i;
      const Kind& kind = kKinds[t.openCloseKind];
      const int64_t change = t.field6 - t.field7;
      EXPECT_EQ((change > 0) - (change < 0), kind.sign) << "tick " << i << " kind " << int(t.openCloseKind);
      if (kind.side != 0) {
        EXPECT_EQ(t.direction, kind.side) << "tick " << i << " kind " << int(t.openCloseKind);
      } else {
        EXPECT_EQ(t.field6 + t.field7, t.volume) << "both sides: every contract opened or closed";
      }
      volume += t.volume;
      opened += t.field6 - t.field7;
    }
    EXPECT_EQ(volume, s.volume);
    EXPECT_EQ(opened, s.openInterest - s.prevOpenInterest) << "opened minus closed: the day's change";
    EXPECT_EQ(area->ticks[0].time / 10000, c.market == 4 ? 21 : 9) << "the first session's hour";
  }
  // A push round: the update holds the new trade alone.
  server->Tick();
  for (size_t k = 0; k < areas.size(); ++k) {
    const Contract& c = kContracts[k];
    SCOPED_TRACE(c.code);
    Bytes update;
    ASSERT_TRUE(BuildFuturesTickReply(Data(), request(k), kReplyUpdate, &update));
    ReplyReader more(update.data(), static_cast<int>(update.size()));
    DecodeFuturesTicks(areas[k].get(), &more, 2, kTickRoom);
    ASSERT_EQ(areas[k]->ticksHeld, kRounds + 1);
    EXPECT_FLOAT_EQ(areas[k]->ticks[kRounds].price, static_cast<float>(Find(c.code, c.market).last));
  }
}

TEST_F(MarketServerFuturesMarkets, MinutePointsAndBarsCarryTheOpenInterest) {
  for (int i = 0; i < 25; ++i) server->Tick();
  struct Case {
    const char* code;
    int market;
    bool contract;
  } const cases[] = {{"IM2404", 19, true}, {"CU2405", 4, true}, {"600000", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const SimStock s = Find(c.code, c.market);
    const std::vector<TapeTrade> tape = TradeTape(Data(), s);
    // Minute points, ids 1 to 8 as the terminal asks them.
    Bytes body;
    ASSERT_TRUE(BuildMinuteDataReply(Data(), ParsedRequest(48, c.code, c.market, {0xFFFF}, {1, 2, 3, 4, 5, 6, 7, 8}),
                                     kReplyComplete, &body));
    auto minutes = std::make_unique<MinuteArea>();
    ReplyReader reader(body.data(), static_cast<int>(body.size()));
    DecodeMinuteData(minutes.get(), &reader, 48, 1);
    ASSERT_EQ(minutes->pointsHeld, static_cast<int>(tape.size()));
    for (int i = 0; i < minutes->pointsHeld; ++i) {
      EXPECT_EQ(minutes->points[i].field8, tape[i].openInterest) << "minute " << i;
      EXPECT_GE(minutes->points[i].average, static_cast<float>(s.low) - 0.01f) << "the day's average price, minute " << i;
      EXPECT_LE(minutes->points[i].average, static_cast<float>(s.high) + 0.01f) << "minute " << i;
    }
    EXPECT_EQ(minutes->points[minutes->pointsHeld - 1].field8, c.contract ? s.openInterest : 0);

    // Day and one-minute bars with field 11.
    for (int period : {33, 34}) {
      Bytes bars;
      ASSERT_TRUE(BuildKLineBarsReply(Data(), ParsedRequest(68, c.code, c.market, {period, 0, 512}, {1, 2, 3, 4, 5, 6, 7, 11}),
                                      kReplyComplete, &bars));
      auto area = std::make_unique<KLineArea>();
      ReplyReader barReader(bars.data(), static_cast<int>(bars.size()));
      DecodeRangeBars(&barReader, area.get(), 1, kKLineWindow);
      ASSERT_GT(area->barCount, 1) << "period " << period;
      const DayBar& last = area->bars[area->end - 1];
      const DayBar& before = area->bars[area->end - 2];
      EXPECT_EQ(last.field11, c.contract ? s.openInterest : 0) << "period " << period << ": today's open interest";
      if (!c.contract) continue;
      if (period == 33) {
        EXPECT_EQ(before.field11, s.prevOpenInterest) << "the previous day's";
      }
      for (int i = area->first; i < area->end; ++i) EXPECT_GT(area->bars[i].field11, 0) << "bar " << i;
    }
    // A contract has no ex-rights events (the count after the key); the
    // stock has.
    Bytes events;
    ASSERT_TRUE(BuildExRightsReply(Data(), ParsedRequest(55, c.code, c.market, {}, {}), kReplyComplete, &events));
    ASSERT_GE(events.size(), 35u);
    EXPECT_EQ((events[33] << 8 | events[34]) == 0, c.contract);
  }
}

TEST_F(MarketServerFuturesMarkets, TradingHoursServedAndSeededAndMarketInformation) {
  struct Hours {
    int market;
    TradingHoursEntry entry;  // firstopen .. thirdclose, id, midscale, minutes
  } const cases[] = {
      {19, {930, 1130, 1300, 1500, 0, 0, 19, 1130, 242}},
      {4, {2100, 100, 900, 1130, 1330, 1500, 4, 100, 483}},
      {3, {930, 1200, 1300, 1600, 0, 0, 3, 1200, 332}},
  };
  const std::string served = simhttp::TradingHoursMarkets();
  char* seeded = ExtractXmlTagText(FileText(std::string(ORV_SOURCE_DIR) + "/tools/simbroker/demo/res/v2bin.data").c_str(),
                                   "TradingHours");
  ASSERT_NE(seeded, nullptr);
  EXPECT_EQ(std::string(seeded), served) << "the seed is the served element";
  for (const char* text : {served.c_str(), static_cast<const char*>(seeded)}) {
    TradingHoursTable table{};
    LoadTradingHours(text, &table);
    for (const Hours& c : cases) {
      SCOPED_TRACE(c.market);
      const TradingHoursEntry* e = FindTradingHours(&table, c.market);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->firstOpen, c.entry.firstOpen);
      EXPECT_EQ(e->firstClose, c.entry.firstClose);
      EXPECT_EQ(e->secondOpen, c.entry.secondOpen);
      EXPECT_EQ(e->secondClose, c.entry.secondClose);
      EXPECT_EQ(e->thirdOpen, c.entry.thirdOpen);
      EXPECT_EQ(e->thirdClose, c.entry.thirdClose);
      EXPECT_EQ(e->midScale, c.entry.midScale);
      EXPECT_EQ(e->minutesPerDay, c.entry.minutesPerDay);
      EXPECT_EQ(TradingMinutesOf(c.market), e->minutesPerDay) << "the tape's day is the served day";
    }
  }
  free(seeded);

  // The tape's clock follows the sessions, the night one past midnight;
  // Hong Kong's morning runs to 12:00 and its afternoon to 16:00.
  struct Clock {
    int market, minute;
    int32_t time;
  } const clocks[] = {
      {4, 0, 210000},  {4, 179, 235900}, {4, 180, 0},      {4, 240, 10000},  {4, 241, 90000},
      {4, 391, 113000}, {4, 392, 133000}, {4, 482, 150000}, {4, 900, 150000}, {19, 0, 93000},
      {19, 120, 113000}, {19, 121, 130000}, {19, 241, 150000}, {3, 150, 120000}, {3, 151, 130000},
      {3, 331, 160000},
  };
  for (const Clock& c : clocks)
    EXPECT_EQ(MarketTradingTime(c.market, c.minute, 0), c.time) << "market " << c.market << " minute " << c.minute;

  // Market information announces the markets with the trade date.
  for (const Hours& c : cases) {
    bool announced = false;
    for (const MarketDay& m : markets) announced = announced || (m.id == c.market && m.date == Data().TradeDate());
    EXPECT_TRUE(announced) << "market " << c.market;
  }
}

// The records of a type-1 reply body: version, then 39-byte records (op,
// market, type, code 6, name 24, abb 6).
struct DictionaryRow {
  int op, market, type;
  std::string code, name;
};
std::vector<DictionaryRow> DictionaryRows(const Bytes& body) {
  auto text = [&](size_t at, size_t width) {
    std::string t(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at + width));
    return t.substr(0, t.find('\0'));
  };
  std::vector<DictionaryRow> out;
  size_t at = 2 + (static_cast<size_t>(body[0]) << 8 | body[1]);
  const size_t n = static_cast<size_t>(body[at]) << 8 | body[at + 1];
  at += 2;
  EXPECT_EQ(body.size(), at + n * 39);
  for (size_t i = 0; i < n && at + 39 <= body.size(); ++i, at += 39)
    out.push_back({body[at], body[at + 1], body[at + 2], text(at + 3, 6), text(at + 9, 24)});
  return out;
}

TEST(MarketServerFuturesDictionary, ContractsReachTheDictionaryAsTheirOwnChanges) {
  StockDataset data;
  IndexFuturesSet futures;
  std::string error;
  ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &data, &error)) << error;
  ASSERT_TRUE(LoadIndexFuturesSet(DefaultIndexFuturesPath(), &futures, &error)) << error;
  const std::string before = CurrentDictionaryVersion(data);
  const size_t rowsBefore = CurrentDictionaryRows(data).size();
  AddFuturesContractsToDataset(futures, &data);
  EXPECT_NE(CurrentDictionaryVersion(data), before);

  struct Case {
    const char* name;
    std::string version;
    size_t count;
  } const cases[] = {
      {"a client of the data set's version", before, 2},
      {"a new client", "", rowsBefore + 2},
      {"an up-to-date client", CurrentDictionaryVersion(data), 0},
  };
  for (const Case& c : cases) {
    const std::vector<DictionaryRow> got = DictionaryRows(DictionaryBodyForVersion(data, c.version));
    EXPECT_EQ(got.size(), c.count) << c.name;
    std::set<std::pair<int, std::string>> contracts;
    for (const DictionaryRow& r : got) {
      if (r.market != 19 && r.market != 4) continue;
      EXPECT_EQ(r.op, 1) << c.name;
      EXPECT_EQ(r.type, 2) << c.name;
      contracts.insert({r.market, r.code});
    }
    if (c.count > 0) {
      EXPECT_EQ(contracts, (std::set<std::pair<int, std::string>>{{19, "IM2404"}, {4, "CU2405"}})) << c.name;
    }
  }
}


// The program's dictionary: the data set, then Hong Kong, then the futures
// contracts, each a change list of its own; the search finds Hong Kong's
// stocks and indices by their codes of five and three characters.
TEST(MarketServerDictionary, HongKongReachesItBesideTheContracts) {
  StockDataset data;
  HongKongSet hongKong;
  IndexFuturesSet futures;
  std::string error;
  ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &data, &error)) << error;
  ASSERT_TRUE(LoadHongKongSet(DefaultHongKongPath(), &hongKong, &error)) << error;
  ASSERT_TRUE(LoadIndexFuturesSet(DefaultIndexFuturesPath(), &futures, &error)) << error;
  const std::string before = CurrentDictionaryVersion(data);
  AddHongKongToDataset(hongKong, &data);
  const std::string withHongKong = CurrentDictionaryVersion(data);
  AddFuturesContractsToDataset(futures, &data);
  ASSERT_NE(withHongKong, before);

  const size_t hongKongRows = hongKong.stocks.size() + hongKong.indices.size();
  struct Case {
    const char* name;
    std::string version;
    size_t hongKong;  // market-3 rows the client receives
  } const cases[] = {
      {"a client of the data set's version", before, hongKongRows},
      {"a client that has Hong Kong", withHongKong, 0},
      {"a new client", "", hongKongRows},
  };
  for (const Case& c : cases) {
    std::map<std::string, DictionaryRow> received;
    for (const DictionaryRow& r : DictionaryRows(DictionaryBodyForVersion(data, c.version))) {
      if (r.market == 3) received[r.code] = r;
    }
    EXPECT_EQ(received.size(), c.hongKong) << c.name;
    if (c.hongKong == 0) continue;
    struct Expected {
      const char* code;
      int type;
      const char* name;
    } const expected[] = {{"00001", 2, "长和"}, {"00002", 2, "中电控股"}, {"HSI", 1, "恒生指数"}};
    for (const Expected& e : expected) {
      const auto found = received.find(e.code);
      ASSERT_NE(found, received.end()) << c.name << ": " << e.code;
      EXPECT_EQ(found->second.op, 1) << c.name;
      EXPECT_EQ(found->second.type, e.type) << c.name << ": " << e.code;
      EXPECT_EQ(found->second.name, e.name) << c.name;
    }
  }
}

}  // namespace
}  // namespace simbroker
