// The blocks of the simulated market: the committed block file, its parser,
// the block quotes derived from the members, and the list replies that
// carry blocks and block members.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/simbroker/block_data.h"
#include "tools/simbroker/market_data.h"
#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/quote_field_values.h"
#include "tools/simbroker/quote_list_replies.h"
#include "tools/simbroker/stock_dataset.h"

namespace simbroker {
namespace {

TEST(MarketServerBlocks, CommittedFileCoversTheDataSet) {
  BlockSet set;
  std::string error;
  ASSERT_TRUE(LoadBlockSet(DefaultBlockSetPath(), &set, &error)) << error;
  StockDataset data;
  ASSERT_TRUE(LoadStockDataset(DefaultStockDatasetPath(), &data, &error)) << error;

  std::set<std::string> stockCodes;
  for (const DatasetRow& row : CurrentDictionaryRows(data)) stockCodes.insert(row.code);
  std::map<int, int> perCategory;
  bool wideId = false;
  // Per stock: how many blocks of each category it is in.
  std::map<std::pair<int, std::string>, std::map<int, int>> joined;
  for (const BlockDef& b : set.blocks) {
    ++perCategory[b.category];
    EXPECT_EQ(stockCodes.count(b.code), 0u) << b.code << " is a stock's code";
    if (b.category == kConceptBlocks && b.memberListId > 0xFFFFFFFFll) wideId = true;
    for (const auto& m : b.members) ++joined[m][b.category];
  }
  for (int category : {kIndustryBlocks, kRegionBlocks, kConceptBlocks}) {
    EXPECT_GE(perCategory[category], 20) << category;
    EXPECT_LE(perCategory[category], 36) << category;
  }
  EXPECT_TRUE(wideId) << "a concept block's member-list id needs more than 32 bits";
  for (const DatasetRow& row : CurrentDictionaryRows(data)) {
    if (row.type != 2) continue;
    const auto& in = joined[{row.market, row.code}];
    EXPECT_EQ(in.count(kIndustryBlocks) ? in.at(kIndustryBlocks) : 0, 1) << row.code << " industry";
    EXPECT_EQ(in.count(kRegionBlocks) ? in.at(kRegionBlocks) : 0, 1) << row.code << " region";
    EXPECT_LE(in.count(kConceptBlocks) ? in.at(kConceptBlocks) : 0, 3) << row.code << " concepts";
  }
}

TEST(MarketServerBlocks, ParserRefusesBrokenLines) {
  const std::string head =
      "# blocks\n"
      "@block|1011|BK0401|银行|1011000001|1000.00\n"
      "@block|1010|BK0101|上海|1010000001|900.50\n"
      "@block|1016|BK0801|芯片|4294967297|2000\n";
  BlockSet set;
  std::string error;
  ASSERT_TRUE(ParseBlockSet(head + "1|600000|银行|上海|芯片\n2|000001|银行|上海|\n", &set, &error)) << error;
  ASSERT_EQ(set.blocks.size(), 3u);
  EXPECT_EQ(set.blocks[2].memberListId, 4294967297ll);
  EXPECT_DOUBLE_EQ(set.blocks[1].baseLevel, 900.5);
  EXPECT_EQ(set.blocks[0].members.size(), 2u);
  EXPECT_EQ(set.blocks[2].members.size(), 1u);
  EXPECT_EQ(set.blocks[2].members[0], std::make_pair(1, std::string("600000")));

  struct Case {
    const char* name;
    std::string text;
  } const cases[] = {
      {"unknown category", "@block|1012|BK0402|证券|1011000002|1000\n"},
      {"short code", "@block|1011|BK42|证券|1011000002|1000\n"},
      {"code used twice", "@block|1011|BK0401|证券|1011000002|1000\n"},
      {"id used twice", "@block|1011|BK0402|证券|1011000001|1000\n"},
      {"id not a number", "@block|1011|BK0402|证券|10110x|1000\n"},
      {"no level", "@block|1011|BK0402|证券|1011000002|\n"},
      {"missing field", "@block|1011|BK0402|证券|1011000002\n"},
      {"unknown industry", "1|600000|证券|上海|\n"},
      {"region named as industry", "1|600000|上海|上海|\n"},
      {"four concepts", "1|600000|银行|上海|芯片,芯片,芯片,芯片\n"},
      {"a concept twice", "1|600000|银行|上海|芯片,芯片\n"},
      {"stock twice", "1|600000|银行|上海|\n1|600000|银行|上海|\n"},
      {"no concepts field", "1|600000|银行|上海\n"},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_FALSE(ParseBlockSet(head + c.text, &set, &error)) << c.name;
    EXPECT_NE(error.find("line "), std::string::npos) << c.name << ": " << error;
  }
}

// A bank block of two fixed stocks and one the market does not hold, a
// coal block with no member in the market, a region and a concept.
BlockSet SmallBlocks() {
  BlockSet set;
  std::string error;
  EXPECT_TRUE(ParseBlockSet("@block|1011|BK0401|银行|1011000001|1000.00\n"
                            "@block|1011|BK0402|煤炭|1011000002|2000.00\n"
                            "@block|1010|BK0101|上海|1010000001|1500.00\n"
                            "@block|1016|BK0801|人工智能|81604378881|3000.00\n"
                            "1|600000|银行|上海|人工智能\n"
                            "2|000001|银行|上海|人工智能\n"
                            "1|688888|银行|上海|\n"
                            "1|601088|煤炭|上海|\n",
                            &set, &error))
      << error;
  return set;
}

TEST(MarketServerBlocks, QuotesFollowTheMembers) {
  MarketData data(7);
  data.SetBlocks(SmallBlocks());
  for (int i = 0; i < 40; ++i) data.Step();

  SimStock bank, coal, a, b;
  ASSERT_TRUE(data.Find("BK0401", 1, &bank));
  ASSERT_TRUE(data.Find("BK0402", 1, &coal));
  ASSERT_TRUE(data.Find("600000", 1, &a));
  ASSERT_TRUE(data.Find("000001", 2, &b));
  EXPECT_EQ(bank.kind, 1);
  EXPECT_EQ(bank.market, 1);
  EXPECT_EQ(bank.volume, a.volume + b.volume);
  EXPECT_EQ(bank.amount, a.amount + b.amount);
  const double level = 1000.0 * (a.last / a.prevClose + b.last / b.prevClose) / 2.0;
  EXPECT_NEAR(bank.last, level, 0.006);
  EXPECT_DOUBLE_EQ(bank.prevClose, 1000.0);
  EXPECT_GE(bank.high, bank.last);
  EXPECT_LE(bank.low, bank.last);
  EXPECT_GE(bank.high, bank.low);
  EXPECT_EQ(bank.advancers + bank.decliners, (a.last != a.prevClose) + (b.last != b.prevClose));
  // Derived quote fields as sent: change, amplitude, volume ratio, the list id.
  EXPECT_EQ(QuoteFieldValue(bank, 8), std::llround(bank.last * 10000.0));
  EXPECT_EQ(QuoteFieldValue(bank, 34), std::llround((bank.last - 1000.0) / 1000.0 * 10000.0));
  EXPECT_EQ(QuoteFieldValue(bank, 41), std::llround((bank.high - bank.low) / 1000.0 * 10000.0));
  EXPECT_EQ(QuoteFieldValue(bank, 33),
            std::llround(10000.0 * static_cast<double>(a.volume + b.volume) / (UsualVolume(a) + UsualVolume(b))));
  EXPECT_EQ(QuoteFieldValue(bank, 1015), 1011000001);
  // A block none of whose members trades here stays where it opened.
  EXPECT_DOUBLE_EQ(coal.last, 2000.0);
  EXPECT_EQ(coal.volume, 0);
  // Blocks are not stocks of the market's own lists.
  for (const SimStock& s : data.All()) EXPECT_NE(s.code.substr(0, 2), "BK") << s.code;

  std::vector<SimStock> members;
  ASSERT_TRUE(data.BlockMembers(81604378881ll, &members));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].code, "600000");
  EXPECT_EQ(members[1].code, "000001");
  EXPECT_FALSE(data.BlockMembers(81604378881ll & 0xFFFFFFFFll, &members)) << "the low half is another id";
  EXPECT_EQ(QuoteFieldValue(data.Blocks(kConceptBlocks).at(0), 1015), 81604378881ll);
}

// Reads a type-40 or 42 body: the echoed list id (type 40), the total, the
// ids and the records' codes (every record starts with the stock key).
struct ListReply {
  int64_t listId = 0;
  int64_t total = 0;
  std::vector<std::string> codes;
  std::vector<int64_t> lastPrices;
};

bool ReadList(const Bytes& body, bool sorted, const std::vector<int>& ids, ListReply* out) {
  size_t at = 0;
  auto take = [&](size_t n, int64_t* v) {
    if (at + n > body.size()) return false;
    uint64_t x = 0;
    for (size_t i = 0; i < n; ++i) x = x << 8 | body[at + i];
    at += n;
    *v = static_cast<int64_t>(x);
    return true;
  };
  int64_t v = 0, high = 0, low = 0;
  if (sorted) {
    if (!take(4, &high) || !take(4, &low) || !take(4, &out->total)) return false;
    out->listId = static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | static_cast<uint64_t>(low));
  } else if (!take(2, &out->total)) {
    return false;
  }
  if (!take(2, &v) || v != static_cast<int64_t>(ids.size())) return false;
  for (int id : ids)
    if (!take(2, &v) || v != id) return false;
  int64_t n = 0;
  if (!take(2, &n)) return false;
  for (int64_t r = 0; r < n; ++r) {
    for (int id : ids) {
      const size_t width = static_cast<size_t>(QuoteFieldWidth(id));
      if (at + width > body.size()) return false;
      if (id == 0) out->codes.emplace_back(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at) + 6);
      if (id == 8 && !take(4, &v)) return false;
      if (id == 8) {
        out->lastPrices.push_back(v);
        continue;
      }
      at += width;
    }
  }
  return at == body.size();
}

JournalEntry ListAsk(int type, std::vector<int64_t> numbers, std::vector<int> ids) {
  JournalEntry e;
  e.kind = 2;
  e.type = type;
  e.parsedOk = true;
  e.parsed.numbers = std::move(numbers);
  e.parsed.fieldIds = std::move(ids);
  return e;
}

TEST(MarketServerBlocks, ListRepliesCarryBlocksAndMembers) {
  MarketData data(3);
  BlockSet set;
  std::string error;
  ASSERT_TRUE(LoadBlockSet(DefaultBlockSetPath(), &set, &error)) << error;
  data.SetBlocks(set);
  for (int i = 0; i < 5; ++i) data.Step();
  std::map<int, size_t> inFile;
  const BlockDef* wide = nullptr;
  for (const BlockDef& b : set.blocks) {
    ++inFile[b.category];
    if (b.memberListId > 0xFFFFFFFFll && !wide) wide = &b;
  }
  ASSERT_NE(wide, nullptr);
  const std::vector<int> ids = {0, 8, 1015};

  // Type 40: the industry and concept lists, sorted by their level.
  for (int category : {kIndustryBlocks, kConceptBlocks}) {
    Bytes body;
    ASSERT_TRUE(BuildSortedListReply(data, ListAsk(40, {0, category, 0, 500, 8, 0}, ids), kReplyComplete, &body));
    ListReply r;
    ASSERT_TRUE(ReadList(body, true, ids, &r)) << category;
    EXPECT_EQ(r.listId, category);
    EXPECT_EQ(static_cast<size_t>(r.total), inFile[category]);
    ASSERT_EQ(r.codes.size(), inFile[category]);
    for (size_t i = 0; i < r.codes.size(); ++i) EXPECT_EQ(r.codes[i].substr(0, 2), "BK") << r.codes[i];
    for (size_t i = 1; i < r.lastPrices.size(); ++i) EXPECT_GE(r.lastPrices[i - 1], r.lastPrices[i]);
  }
  // Type 40 on a member-list id wider than 32 bits, asked as its two
  // halves: the members the market holds, the id echoed whole.
  {
    std::vector<SimStock> members;
    ASSERT_TRUE(data.BlockMembers(wide->memberListId, &members));
    Bytes body;
    const int64_t high = wide->memberListId >> 32, low = wide->memberListId & 0xFFFFFFFFll;
    ASSERT_TRUE(BuildSortedListReply(data, ListAsk(40, {high, low, 0, 100, 8, 1}, ids), kReplyComplete, &body));
    ListReply r;
    ASSERT_TRUE(ReadList(body, true, ids, &r));
    EXPECT_EQ(r.listId, wide->memberListId);
    EXPECT_EQ(static_cast<size_t>(r.total), members.size());
    std::set<std::string> want, got(r.codes.begin(), r.codes.end());
    for (const SimStock& s : members) want.insert(s.code);
    EXPECT_EQ(got, want);
    // The low half alone is not that list: it keeps the whole market.
    Bytes other;
    ASSERT_TRUE(BuildSortedListReply(data, ListAsk(40, {0, low, 0, 100, 8, 1}, ids), kReplyComplete, &other));
    ListReply o;
    ASSERT_TRUE(ReadList(other, true, ids, &o));
    EXPECT_EQ(static_cast<size_t>(o.total), data.All().size());
  }
  // Type 42: the three block categories; 1, 2 and 3 keep their kinds.
  size_t kinds[4] = {};
  for (const SimStock& s : data.All()) ++kinds[s.kind];
  struct Case {
    int64_t category;
    size_t total;
    bool blocks;
  } const cases[] = {
      {kIndustryBlocks, inFile[kIndustryBlocks], true}, {kRegionBlocks, inFile[kRegionBlocks], true},
      {kConceptBlocks, inFile[kConceptBlocks], true},   {1, kinds[1], false},
      {2, kinds[2], false},                             {3, kinds[3], false},
  };
  for (const Case& c : cases) {
    Bytes body;
    ASSERT_TRUE(BuildCategoryListReply(data, ListAsk(42, {c.category, 0, 200, 8, 0}, ids), kReplyComplete, &body));
    ListReply r;
    ASSERT_TRUE(ReadList(body, false, ids, &r)) << c.category;
    EXPECT_EQ(static_cast<size_t>(r.total), c.total) << c.category;
    for (const std::string& code : r.codes) EXPECT_EQ(code.substr(0, 2) == "BK", c.blocks) << c.category << " " << code;
  }
}

}  // namespace
}  // namespace simbroker

namespace simbroker {
namespace {

int64_t Field64(const SimStock& s, int id) {
  Bytes out;
  PutQuoteField(&out, s, id);
  EXPECT_EQ(out.size(), 8u) << id;
  uint64_t v = 0;
  for (unsigned char b : out) v = v << 8 | b;
  return static_cast<int64_t>(v);
}

// The order-size net inflows (852 super-large, 858 large, 864 medium, 870
// small) of stocks and blocks: the first two are the main force (879), the
// other two take its other side.
TEST(MarketServerBlocks, OrderSizeNetInflowsAddUpToTheMainForce) {
  MarketData data(7);
  data.SetBlocks(SmallBlocks());
  for (int i = 0; i < 30; ++i) data.Step();
  std::vector<SimStock> records = data.All();
  for (const char* code : {"BK0401", "BK0402", "BK0101", "BK0801"}) {
    SimStock block;
    ASSERT_TRUE(data.Find(code, 1, &block)) << code;
    records.push_back(block);
  }
  int stocks = 0, blocks = 0, moving = 0;
  for (const SimStock& s : records) {
    const bool block = s.code.rfind("BK", 0) == 0;
    if (s.kind != 2 && !block) continue;
    const int64_t main = Field64(s, 879);
    const int64_t super = Field64(s, 852), large = Field64(s, 858);
    const int64_t medium = Field64(s, 864), small = Field64(s, 870);
    EXPECT_EQ(super + large, main) << s.code;
    EXPECT_EQ(medium + small, -main) << s.code;
    if (main != 0) {
      ++moving;
      EXPECT_GE(super * main, 0) << s.code << ": super-large orders follow the main force";
      EXPECT_LE(medium * main, 0) << s.code << ": medium orders take the other side";
    }
    (block ? blocks : stocks) += 1;
  }
  EXPECT_GT(stocks, 5);
  EXPECT_EQ(blocks, 4);
  EXPECT_GT(moving, stocks / 2) << "thirty steps move most records";
}

}  // namespace
}  // namespace simbroker
