// Hong Kong and the index futures of the simulated market: the committed
// files and their parser, the '-' and '.' field tables in their complete and
// update forms, the Hong Kong lists, and the tape-based fields 10 and 32.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/simbroker/extra_markets.h"
#include "tools/simbroker/market_data.h"
#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/quote_list_replies.h"
#include "tools/simbroker/stock_dataset.h"

namespace simbroker {
namespace {

JournalEntry Request(int type, std::vector<int64_t> numbers, std::vector<int> ids = {}) {
  JournalEntry e;
  e.kind = 2;
  e.type = type;
  e.parsed.numbers = std::move(numbers);
  e.parsed.fieldIds = std::move(ids);
  e.parsedOk = true;
  return e;
}

// One record of a list or table reply, read back by the widths the server
// writes: the key's code, market, kind and decimals, and each id's value.
struct Row {
  std::string code;
  std::string name;
  int decimals = 0, market = 0, kind = 0;
  std::map<int, int64_t> values;
};

class BodyReader {
 public:
  explicit BodyReader(const Bytes& body) : body_(body) {}
  uint64_t Unsigned(int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = v << 8 | (at_ < body_.size() ? body_[at_++] : (bad_ = true, 0));
    return v;
  }
  int64_t Signed(int width) {
    uint64_t v = Unsigned(width);
    if (width < 8 && (v >> (8 * width - 1)) & 1) v |= ~uint64_t{0} << (8 * width);
    return static_cast<int64_t>(v);
  }
  std::string Text(int width) {
    std::string s;
    for (int i = 0; i < width; ++i) {
      const char c = static_cast<char>(Unsigned(1));
      if (c != '\0') s += c;
    }
    return s;
  }
  std::vector<int> Ids() {
    std::vector<int> ids(Unsigned(2));
    for (int& id : ids) id = static_cast<int>(Unsigned(2));
    return ids;
  }
  std::vector<Row> Records(const std::vector<int>& ids) {
    std::vector<Row> rows(Unsigned(2));
    for (Row& r : rows) {
      for (int id : ids) {
        if (id == 0) {
          r.code = Text(6);
          r.name = Text(24);
          r.decimals = static_cast<int>(Unsigned(1));
          r.market = static_cast<int>(Unsigned(1));
          r.kind = static_cast<int>(Unsigned(1));
        } else if (id == 1) {
          r.code = Text(6);
          r.market = static_cast<int>(Unsigned(1));
        } else {
          r.values[id] = Signed(QuoteFieldWidth(id));
        }
      }
    }
    return rows;
  }
  bool Done() const { return !bad_ && at_ == body_.size(); }

 private:
  const Bytes& body_;
  size_t at_ = 0;
  bool bad_ = false;
};

// A market with the data set's indices (the futures' underlyings), Hong Kong
// and the index futures from the committed files.
class ExtraMarket : public ::testing::Test {
 protected:
  void SetUp() override {
    StockDataset dataset;
    std::string error;
    ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &dataset, &error)) << error;
    data.AddStocks(DatasetStocksBeside(dataset, data));
    ASSERT_TRUE(LoadHongKongSet(DefaultHongKongPath(), &hongKong, &error)) << error;
    ASSERT_TRUE(LoadIndexFuturesSet(DefaultIndexFuturesPath(), &futures, &error)) << error;
    data.SetHongKong(hongKong);
    data.SetIndexFutures(futures);
  }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      data.Step();
      RecordTapeTrades(data);
    }
  }

  std::vector<Row> Table(int type, int mode, const std::vector<int>& ids, std::vector<int>* sentIds = nullptr) {
    Bytes body;
    EXPECT_TRUE(BuildFieldTableReply(data, Request(type, {}, ids), mode, &body));
    BodyReader reader(body);
    const std::vector<int> sent = reader.Ids();
    std::vector<Row> rows = reader.Records(sent);
    EXPECT_TRUE(reader.Done()) << "type " << type;
    if (sentIds) *sentIds = sent;
    return rows;
  }

  int64_t Value(const std::string& code, int market, int id) {
    SimStock s;
    EXPECT_TRUE(data.Find(code, market, &s)) << code;
    return QuoteFieldValue(s, id);
  }

  MarketData data{5};
  HongKongSet hongKong;
  IndexFuturesSet futures;
};

TEST(MarketServerHongKong, CommittedFilesHoldTheBoardsIndicesAndContracts) {
  HongKongSet hk;
  IndexFuturesSet f;
  StockDataset dataset;
  std::string error;
  ASSERT_TRUE(LoadHongKongSet(DefaultHongKongPath(), &hk, &error)) << error;
  ASSERT_TRUE(LoadIndexFuturesSet(DefaultIndexFuturesPath(), &f, &error)) << error;
  ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &dataset, &error)) << error;
  std::map<int64_t, int> perBoard;
  for (const HongKongDef& s : hk.stocks) ++perBoard[s.board];
  EXPECT_GE(perBoard[kHongKongMainBoard], 18);
  EXPECT_GE(perBoard[kHongKongGrowthBoard], 4);
  std::vector<std::string> indices;
  for (const HongKongDef& s : hk.indices) indices.push_back(s.name);
  EXPECT_EQ(indices, (std::vector<std::string>{"恒生指数", "国企指数", "红筹指数"}));
  // The B shares with an H listing, the futures' underlying indices: rows of the data set.
  std::map<std::pair<int, std::string>, int> types;
  for (const DatasetRow& row : CurrentDictionaryRows(dataset)) types[{row.market, row.code}] = row.type;
  ASSERT_FALSE(hk.bSharesWithH.empty());
  for (const auto& b : hk.bSharesWithH) {
    EXPECT_EQ(types[b], 2) << b.second;
    EXPECT_TRUE(b.second.rfind("900", 0) == 0 || b.second.rfind("200", 0) == 0) << b.second;
  }
  ASSERT_FALSE(f.contracts.empty());
  EXPECT_EQ(f.contracts[0].code, "IFLX00");
  EXPECT_EQ(f.contracts[0].name, "IF当月连续");
  std::set<char> families;
  for (const IndexFutureDef& c : f.contracts) {
    families.insert(c.code[1]);
    if (c.follows.empty()) {
      const std::pair<int, std::string> underlying(c.underlyingMarket, c.underlyingCode);
      EXPECT_EQ(types[underlying], 1) << c.code;
    }
  }
  EXPECT_EQ(families, (std::set<char>{'F', 'H', 'C'})) << "IF, IH and IC";
  // Beside them, one contract of each futures market the terminal shows:
  // the stock-index one follows an index of the data set.
  std::map<int, std::string> byMarket;
  for (const IndexFutureDef& c : f.marketContracts) {
    byMarket[c.market] = c.code;
    if (!c.underlyingCode.empty()) {
      const std::pair<int, std::string> underlying(c.underlyingMarket, c.underlyingCode);
      EXPECT_EQ(types[underlying], 1) << c.code;
    }
  }
  EXPECT_EQ(byMarket, (std::map<int, std::string>{{kCommodityFuturesMarket, "CU2405"}, {kStockIndexFuturesMarket, "IM2404"}}));
}

TEST(MarketServerHongKong, ParsersRefuseBrokenLines) {
  struct Case {
    const char* name;
    bool futures;
    std::string text;
    bool good;
  } const cases[] = {
      {"a stock, an index, a B share", false, "1813|00700|腾讯控股|TXKG|279.4\nindex|HSI|恒生指数|HSZS|16725.86\nbtoh|1|900948\n", true},
      {"unknown board", false, "1815|00700|腾讯控股|TXKG|279.4\n", false},
      {"price not positive", false, "1813|00700|腾讯控股|TXKG|0\n", false},
      {"code too long", false, "1813|0070000|腾讯控股|TXKG|279.4\n", false},
      {"name over 24 bytes", false, "1813|00700|腾讯控股腾讯控股腾讯控股|TXKG|279.4\n", false},
      {"code twice", false, "1813|00700|腾讯控股|TXKG|279.4\n1814|00700|腾讯|TX|1\n", false},
      {"B share without a 6-character code", false, "btoh|1|90094\n", false},
      {"a contract and its continuous one", true, "IFLX00|IF当月连续|IFDY|=IF2403\nIF2403|沪深2403|HS|1|1A0300|300|3563.8|3564.2|41860\n", true},
      {"continuous of nothing", true, "IFLX00|IF当月连续|IFDY|=IF2404\nIF2403|沪深2403|HS|1|1A0300|300|3563.8|3564.2|41860\n", false},
      {"no multiplier", true, "IF2403|沪深2403|HS|1|1A0300|0|3563.8|3564.2|41860\n", false},
      {"open interest missing", true, "IF2403|沪深2403|HS|1|1A0300|300|3563.8|3564.2\n", false},
      {"underlying code short", true, "IF2403|沪深2403|HS|1|1A030|300|3563.8|3564.2|41860\n", false},
      {"contracts of markets 19 and 4, one of no index", true,
       "IM2404|中证1000期指2404|ZZQZ|1|1B0852|200|5398.2|5399.0|121306|19\nCU2405|沪铜2405|HT|-|-|5|71230|71190|186420|4\n", true},
      {"one code in two markets", true,
       "IF2403|沪深2403|HS|1|1A0300|300|3563.8|3564.2|41860\nIF2403|沪深2403|HS|1|1A0300|300|3563.8|3564.2|41860|19\n", true},
      {"one code twice in market 19", true,
       "IF2403|沪深|HS|1|1A0300|300|3563.8|3564.2|41860|19\nIF2403|沪深|HS|1|1A0300|300|3563.8|3564.2|41860|19\n", false},
      {"a market that trades no futures", true, "IF2403|沪深2403|HS|1|1A0300|300|3563.8|3564.2|41860|1\n", false},
      {"market column not a number", true, "IF2403|沪深2403|HS|1|1A0300|300|3563.8|3564.2|41860|x\n", false},
      {"half an underlying", true, "CU2405|沪铜2405|HT|-|1A0300|5|71230|71190|186420|4\n", false},
  };
  for (const Case& c : cases) {
    std::string error;
    bool read;
    if (c.futures) {
      IndexFuturesSet set;
      read = ParseIndexFuturesSet(c.text, &set, &error);
    } else {
      HongKongSet set;
      read = ParseHongKongSet(c.text, &set, &error);
    }
    EXPECT_EQ(read, c.good) << c.name << ": " << error;
    if (!c.good) {
      EXPECT_FALSE(error.empty()) << c.name;
    }
  }
}

class MarketServerHongKongTables : public ExtraMarket {};

TEST_F(MarketServerHongKongTables, IndexTableCompleteAndUpdateForms) {
  Steps(6);
  const std::vector<int> ids = {0, 8, 4, 34, 703, 701, 1001, 1003};
  std::vector<int> sent;
  const std::vector<Row> rows = Table(45, kReplyComplete, ids, &sent);
  EXPECT_EQ(sent, ids);
  ASSERT_EQ(rows.size(), 3u);
  const char* names[] = {"恒生指数", "国企指数", "红筹指数"};
  int stocks = 0;
  for (const HongKongDef& s : hongKong.stocks) stocks += s.board != 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(r.name, names[i]);
    EXPECT_EQ(r.market, 3);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.decimals, 3);
    EXPECT_EQ(r.values.at(703), r.values.at(4)) << "703 is the previous close";
    EXPECT_EQ(r.values.at(701), 0);
    EXPECT_EQ(r.values.at(8), Value(r.code, 3, 8));
    EXPECT_LE(r.values.at(1001) + r.values.at(1003), stocks) << "Hong Kong's breadth";
  }
  // An update: code and market first, no key; the same rows.
  const std::vector<Row> update = Table(45, kReplyUpdate, ids, &sent);
  EXPECT_EQ(sent, (std::vector<int>{1, 8, 4, 34, 703, 701, 1001, 1003}));
  ASSERT_EQ(update.size(), 3u);
  for (size_t i = 0; i < update.size(); ++i) {
    EXPECT_EQ(update[i].code, rows[i].code);
    EXPECT_EQ(update[i].market, 3);
    EXPECT_TRUE(update[i].name.empty());
  }
}

TEST_F(MarketServerHongKongTables, BoardListsAndTheirTicks) {
  Steps(4);
  struct Case {
    int64_t list;
    size_t total;
  };
  size_t main = 0, growth = 0;
  for (const HongKongDef& s : hongKong.stocks) (s.board == kHongKongMainBoard ? main : growth) += 1;
  for (const Case& c : {Case{1813, main}, Case{1814, growth}, Case{99992005, hongKong.bSharesWithH.size()}}) {
    Bytes body;
    // The whole list by field 8, largest first.
    ASSERT_TRUE(BuildSortedListReply(data, Request(40, {c.list >> 32, c.list & 0xFFFFFFFF, 0, 100, 8, 0}, {0, 8, 703}),
                                     kReplyComplete, &body));
    BodyReader reader(body);
    EXPECT_EQ(reader.Unsigned(8), static_cast<uint64_t>(c.list));
    EXPECT_EQ(reader.Unsigned(4), c.total) << c.list;
    const std::vector<Row> rows = reader.Records(reader.Ids());
    EXPECT_TRUE(reader.Done());
    ASSERT_EQ(rows.size(), c.total) << c.list;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) {
        EXPECT_LE(rows[i].values.at(8), rows[i - 1].values.at(8)) << c.list;
      }
      if (c.list == 99992005) {
        EXPECT_EQ(rows[i].code, "900948");
        continue;
      }
      EXPECT_EQ(rows[i].market, 3);
      EXPECT_EQ(rows[i].decimals, 3);
      EXPECT_EQ(rows[i].values.at(703), Value(rows[i].code, 3, 4));
    }
  }
  // Type 67 answers a Hong Kong stock's ticks: one trade a step.
  JournalEntry ticks = Request(67, {0, 50});
  ticks.parsed.code = "00700";
  ticks.parsed.market = 3;
  ticks.parsed.byteList = {1, 2, 3};
  Bytes body;
  ASSERT_TRUE(BuildFuturesTickReply(data, ticks, kReplyComplete, &body));
  SimStock tencent;
  ASSERT_TRUE(data.Find("00700", 3, &tencent));
  EXPECT_EQ(TradeTape(data, tencent).size(), 4u);
  EXPECT_EQ(std::string(body.begin(), body.begin() + 5), "00700");
}

// Requests as the terminal puts them on the wire: a code shorter than six
// characters is followed by zero bytes up to six, then the market byte.
class MarketServerWireCodes : public ExtraMarket {
 protected:
  static void PutCode(Bytes* body, const std::string& code, int market) {
    PutFixedText(body, code, 6);
    PutU8(body, static_cast<uint64_t>(market));
  }
  // Kind 2, the header (flag, parameter, type at byte 5, sequence), the body;
  // parsed as the server parses what it receives.
  static JournalEntry Received(int type, const Bytes& body) {
    Bytes packet = {2, 0, 0, 1, 0, static_cast<unsigned char>(type), 0, 0, 7};
    packet.insert(packet.end(), body.begin(), body.end());
    JournalEntry entry;
    EXPECT_TRUE(ParseRequestPacket(packet, &entry));
    EXPECT_TRUE(entry.parsedOk) << "type " << type;
    return entry;
  }
  // The complete reply the server sends; false when it sends none.
  bool Reply(const JournalEntry& entry, Bytes* body) {
    const ReplyBuilder builder = FindReplyBuilder(entry.kind, entry.type);
    return builder && builder(data, entry, kReplyComplete, body);
  }
};

TEST_F(MarketServerWireCodes, CodesEndAtTheFirstZeroInEveryRequest) {
  struct Case {
    const char* code;
    int market;
    const char* name;
    int tickType;  // the futures ticks for Hong Kong, as the stock page asks
  } const cases[] = {
      {"HSI", 3, "恒生指数", 67},
      {"00002", 3, "中电控股", 67},
      {"600000", 1, "浦发银行", 38},
  };
  const std::vector<int> ids = {0, 8};
  Steps(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Bytes fields;
    PutCode(&fields, c.code, c.market);
    PutU16(&fields, ids.size());
    for (int id : ids) PutU16(&fields, static_cast<uint64_t>(id));
    Bytes minutes;
    PutCode(&minutes, c.code, c.market);
    PutU16(&minutes, 0xFFFF);
    PutU8(&minutes, 2);
    PutU8(&minutes, 1);
    PutU8(&minutes, 2);
    Bytes ticks;
    PutCode(&ticks, c.code, c.market);
    PutU32(&ticks, 0xFFFFFFFF);  // the newest
    PutU16(&ticks, 50);
    if (c.tickType == 67) {
      PutU8(&ticks, 3);
      for (int id = 1; id <= 3; ++id) PutU8(&ticks, static_cast<uint64_t>(id));
    }
    Bytes bars;
    PutCode(&bars, c.code, c.market);
    PutU8(&bars, 5);  // days
    PutU32(&bars, 0);
    PutU32(&bars, 120);
    PutU8(&bars, 2);
    PutU8(&bars, 1);
    PutU8(&bars, 5);
    const std::pair<int, Bytes> requests[] = {{33, fields}, {48, minutes}, {c.tickType, ticks}, {68, bars}};
    for (const auto& [type, body] : requests) {
      const JournalEntry entry = Received(type, body);
      EXPECT_EQ(entry.parsed.code, c.code) << "type " << type;
      EXPECT_EQ(entry.parsed.market, c.market) << "type " << type;
      Bytes reply;
      EXPECT_TRUE(Reply(entry, &reply)) << "type " << type << " got no reply";
      if (type != 33 || reply.empty()) continue;
      // The fields' reply: the ids, then the stock's record.
      BodyReader reader(reply);
      ASSERT_EQ(reader.Ids(), ids);
      Row row;
      row.code = reader.Text(6);
      row.name = reader.Text(24);
      reader.Unsigned(3);
      EXPECT_EQ(row.code, c.code);
      EXPECT_EQ(row.name, c.name);
      EXPECT_EQ(reader.Signed(QuoteFieldWidth(8)), Value(c.code, c.market, 8));
      EXPECT_TRUE(reader.Done());
    }
  }

  // One stock-list request names all three; the reply holds each, in order.
  Bytes list;
  PutU16(&list, std::size(cases));
  for (const Case& c : cases) PutCode(&list, c.code, c.market);
  PutU16(&list, ids.size());
  for (int id : ids) PutU16(&list, static_cast<uint64_t>(id));
  const JournalEntry entry = Received(32, list);
  ASSERT_EQ(entry.parsed.stocks.size(), std::size(cases));
  Bytes reply;
  ASSERT_TRUE(Reply(entry, &reply));
  BodyReader reader(reply);
  const std::vector<Row> rows = reader.Records(reader.Ids());
  EXPECT_TRUE(reader.Done());
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(entry.parsed.stocks[i], std::make_pair(std::string(cases[i].code), cases[i].market));
    EXPECT_EQ(rows[i].code, cases[i].code);
    EXPECT_EQ(rows[i].name, cases[i].name);
    EXPECT_EQ(rows[i].market, cases[i].market);
  }
}

class MarketServerFutures : public ExtraMarket {};

TEST_F(MarketServerFutures, TableFieldsFollowTheIndexAndTheOpenInterest) {
  const std::vector<int> ids = {0, 4, 8, 9, 10, 11, 12, 13, 14, 15, 34, 35, 700, 701, 702, 703, 704, 706, 707};
  std::map<std::string, int64_t> positionChanges;
  SimStock index;
  for (int step = 0; step < 12; ++step) {
    Steps(1);
    for (const Row& r : Table(46, kReplyComplete, ids)) positionChanges[r.code] += r.values.at(706);
  }
  ASSERT_TRUE(data.Find("1A0300", 1, &index));
  const std::vector<Row> rows = Table(46, kReplyComplete, ids);
  ASSERT_EQ(rows.size(), futures.contracts.size());
  std::map<std::string, Row> byCode;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const IndexFutureDef& def = futures.contracts[i];
    byCode[r.code] = r;
    EXPECT_EQ(r.code, def.code) << "file order";
    EXPECT_EQ(r.name, def.name);
    EXPECT_EQ(r.market, 7);
    EXPECT_EQ(r.values.at(701) - r.values.at(700), r.values.at(707)) << r.code;
    EXPECT_EQ(r.values.at(707), positionChanges[r.code]) << r.code << ": the day's change sums the trades'";
    EXPECT_GT(r.values.at(700), 0);
    EXPECT_GE(r.values.at(702), Value(r.code, 7, 7)) << "settlement within the day's range";
    EXPECT_LE(r.values.at(702), Value(r.code, 7, 6));
    EXPECT_NEAR(r.values.at(35), r.values.at(8) - r.values.at(703), 1) << "change against the previous settlement";
    EXPECT_EQ(r.values.at(8) % 2000, 0) << r.code << ": steps of 0.2";
    EXPECT_EQ(r.values.at(12), r.values.at(8) + 2000) << r.code << ": ask one step above";
    EXPECT_EQ(r.values.at(13), r.values.at(8) - 2000) << r.code << ": bid one step below";
    EXPECT_GE(r.values.at(14), 1);
    EXPECT_LT(r.values.at(14), 100) << r.code << ": contracts, not hundreds of shares";
    EXPECT_LT(r.values.at(15), 100) << r.code;
    if (r.code.rfind("IF", 0) == 0) {
      EXPECT_NEAR(static_cast<double>(r.values.at(704)), static_cast<double>(r.values.at(8) - QuoteFieldValue(index, 8)), 1.0)
          << r.code << ": basis = last - 沪深300's last";
      EXPECT_LT(std::abs(r.values.at(704)), 80 * 10000) << r.code;
    }
    if (def.follows.empty()) {
      EXPECT_EQ(r.values.at(703), std::llround(def.prevSettlement * 10000));
      EXPECT_EQ(r.values.at(11), [&] {
        SimStock s;
        data.Find(r.code, 7, &s);
        return s.amount;
      }());
    }
  }
  // IFLX00 quotes as the current month's contract.
  const Row& continuous = byCode.at("IFLX00");
  const Row& month = byCode.at(futures.contracts[0].follows);
  for (int id : ids) {
    if (id != 0) {
      EXPECT_EQ(continuous.values.at(id), month.values.at(id)) << "field " << id;
    }
  }
  // Updates carry code and market first.
  std::vector<int> sent;
  const std::vector<Row> update = Table(46, kReplyUpdate, {0, 8, 704}, &sent);
  EXPECT_EQ(sent, (std::vector<int>{1, 8, 704}));
  ASSERT_EQ(update.size(), rows.size());
  EXPECT_EQ(update[0].code, "IFLX00");
  EXPECT_EQ(update[0].market, 7);
}

TEST_F(MarketServerFutures, CurrentAndBuySideVolumesComeFromTheTape) {
  Steps(15);
  std::vector<SimStock> all = data.All();
  const std::vector<SimStock> extras = data.Instruments();
  all.insert(all.end(), extras.begin(), extras.end());
  int innerDiffers = 0;
  for (const SimStock& s : all) {
    const std::vector<TapeTrade> tape = TradeTape(data, s);
    ASSERT_FALSE(tape.empty()) << s.code;
    int64_t bought = 0;
    for (const TapeTrade& t : tape) bought += t.direction == 'B' ? t.volume : 0;
    EXPECT_EQ(QuoteFieldValue(s, 10), tape.back().volume) << s.code << ": the latest trade";
    EXPECT_EQ(QuoteFieldValue(s, 32), bought) << s.code << ": the day's buy side";
    innerDiffers += QuoteFieldValue(s, 9) - bought != bought;
  }
  EXPECT_GT(innerDiffers, static_cast<int>(all.size()) / 2) << "内盘 and 外盘 differ";
}

}  // namespace
}  // namespace simbroker
