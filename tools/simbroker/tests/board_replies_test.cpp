// The ranking boards (type 41) as simbroker answers them: the members of the
// asked board, ranked box by box, on complete replies and on every push.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/simbroker/market_replies.h"
#include "tools/simbroker/quote_list_replies.h"

namespace simbroker {
namespace {

struct RankEntry {
  std::string code;
  int kind = 0;
  int64_t value = 0;
};

// head u64, c u8, then 9 x c entries: key 33, s32 last, s32 previous close,
// kind, then 4 zero bytes and an s32, or an i64 for kind 9.
bool ParseRanking(const Bytes& body, int64_t* head, int* perBox, std::vector<RankEntry>* entries) {
  size_t at = 0;
  auto take = [&](size_t n, int64_t* v) {
    if (at + n > body.size()) return false;
    uint64_t x = 0;
    for (size_t i = 0; i < n; ++i) x = x << 8 | body[at + i];
    if (n == 4) x = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(x)));
    at += n;
    *v = static_cast<int64_t>(x);
    return true;
  };
  int64_t c = 0;
  if (!take(8, head) || !take(1, &c)) return false;
  *perBox = static_cast<int>(c);
  for (int i = 0; i < 9 * c; ++i) {
    if (at + 33 > body.size()) return false;
    RankEntry e;
    e.code.assign(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at) + 6);
    at += 33;
    int64_t skip = 0, kind = 0;
    if (!take(4, &skip) || !take(4, &skip) || !take(1, &kind)) return false;
    e.kind = static_cast<int>(kind);
    if (kind == 9) {
      if (!take(8, &e.value)) return false;
    } else if (!take(4, &skip) || !take(4, &e.value)) {
      return false;
    }
    entries->push_back(e);
  }
  return at == body.size();
}

JournalEntry RankingAsk(int64_t board, int64_t rows) {
  JournalEntry e;
  e.kind = 2;
  e.type = 41;
  e.parsedOk = true;
  e.parsed.numbers = {board, 0, rows};
  return e;
}

TEST(MarketServerRankings, BoardMembersRankedBoxByBox) {
  MarketData data(1);
  data.AddStocks(SyntheticStocks(80, 1));
  for (int i = 0; i < 5; ++i) data.Step();
  struct Case {
    const char* name;
    int64_t board;
    int64_t rows;
    bool (*member)(const std::string& code);
  } const cases[] = {
      {"Shanghai A", 1102, 12, [](const std::string& c) { return c[0] == '6'; }},
      {"Shenzhen A", 1103, 28, [](const std::string& c) { return c[0] == '0' || c[0] == '3'; }},
      {"more rows than a box holds", 1101, 40, [](const std::string& c) { return c[0] != '9' && c[0] != '2'; }},
      {"unknown board: every A share", 160103, 5, [](const std::string& c) { return c[0] != '9' && c[0] != '2'; }},
  };
  for (const Case& c : cases) {
    std::vector<SimStock> members;
    if (!CatalogueList(data.All(), c.board, &members)) CatalogueList(data.All(), 1101, &members);
    for (int mode : {kReplyComplete, kReplyUpdate}) {
      Bytes body;
      ASSERT_TRUE(BuildRankingReply(data, RankingAsk(c.board, c.rows), mode, &body)) << c.name;
      int64_t head = 0;
      int perBox = 0;
      std::vector<RankEntry> entries;
      ASSERT_TRUE(ParseRanking(body, &head, &perBox, &entries)) << c.name;
      EXPECT_EQ(head, c.board) << c.name;
      EXPECT_EQ(perBox, std::min<int64_t>({c.rows, 28, static_cast<int64_t>(members.size())})) << c.name;
      for (size_t i = 0; i < entries.size(); ++i) {
        const int box = static_cast<int>(i) / perBox;
        EXPECT_EQ(entries[i].kind, box + 1) << c.name;
        EXPECT_TRUE(c.member(entries[i].code)) << c.name << " " << entries[i].code;
        // Boxes 1, 4 and 7 rank smallest first, the others largest first.
        if (i % static_cast<size_t>(perBox) == 0) continue;
        if (box == 1 || box == 4 || box == 7) EXPECT_LE(entries[i - 1].value, entries[i].value) << c.name << i;
        else EXPECT_GE(entries[i - 1].value, entries[i].value) << c.name << i;
      }
    }
  }
}

}  // namespace
}  // namespace simbroker
