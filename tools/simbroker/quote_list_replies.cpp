#include "tools/simbroker/quote_list_replies.h"

#include "tools/simbroker/bar_reply_builders.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

namespace simbroker {

namespace {

void PutIdList(Bytes* out, const std::vector<int>& ids) {
  PutU16(out, ids.size());
  for (int id : ids) PutU16(out, static_cast<uint64_t>(id));
}

void PutValues(Bytes* out, const SimStock& stock, const std::vector<int>& ids) {
  for (int id : ids) PutQuoteField(out, stock, id);
}

// Update records carry id 1 first and no stock key.
std::vector<int> UpdateIdList(const std::vector<int>& requested) {
  std::vector<int> ids{1};
  for (int id : requested) {
    if (id != 0 && id != 1) ids.push_back(id);
  }
  return ids;
}

int64_t Number(const JournalEntry& request, size_t index) {
  return index < request.parsed.numbers.size() ? request.parsed.numbers[index] : 0;
}

// Sorts by the field's value (descending when order is 0), ties by code.
void SortStocks(std::vector<SimStock>* stocks, int field, int order) {
  std::stable_sort(stocks->begin(), stocks->end(), [&](const SimStock& a, const SimStock& b) {
    const int64_t va = QuoteFieldValue(a, field), vb = QuoteFieldValue(b, field);
    if (va != vb) return order == 0 ? va > vb : va < vb;
    return a.code < b.code;
  });
}

std::vector<SimStock> Page(const std::vector<SimStock>& all, int64_t start, int64_t rows) {
  std::vector<SimStock> page;
  for (int64_t i = std::max<int64_t>(start, 0); i < static_cast<int64_t>(all.size()) && i < start + rows; ++i) {
    page.push_back(all[static_cast<size_t>(i)]);
  }
  return page;
}

bool Starts(const SimStock& s, const char* prefix) { return s.code.rfind(prefix, 0) == 0; }

bool IsAShare(const SimStock& s) {
  if (s.kind != 2) return false;
  return s.market == 1 ? Starts(s, "6") : (Starts(s, "00") || Starts(s, "30"));
}

bool IsBShare(const SimStock& s) { return s.kind == 2 && (Starts(s, "900") || Starts(s, "200")); }

// The first n stocks by code that keep.
std::vector<SimStock> FirstByCode(std::vector<SimStock> stocks, size_t n) {
  std::sort(stocks.begin(), stocks.end(), [](const SimStock& a, const SimStock& b) { return a.code < b.code; });
  if (stocks.size() > n) stocks.resize(n);
  return stocks;
}

std::vector<SimStock> Where(const std::vector<SimStock>& all, const std::function<bool(const SimStock&)>& keep) {
  std::vector<SimStock> out;
  for (const SimStock& s : all)
    if (keep(s)) out.push_back(s);
  return out;
}

}  // namespace

bool CatalogueList(const std::vector<SimStock>& all, int64_t listId, std::vector<SimStock>* out) {
  auto sh = [](const SimStock& s) { return IsAShare(s) && s.market == 1; };
  auto sz = [](const SimStock& s) { return IsAShare(s) && s.market == 2; };
  switch (listId) {
    case 1101: case 1110: *out = Where(all, IsAShare); return true;
    case 1102: *out = Where(all, sh); return true;
    case 1103: *out = Where(all, sz); return true;
    case 1105: *out = Where(all, [](const SimStock& s) { return IsAShare(s) && Starts(s, "002"); }); return true;
    case 1106: *out = Where(all, [](const SimStock& s) { return IsAShare(s) && Starts(s, "300"); }); return true;
    case 1107: *out = Where(all, IsBShare); return true;
    case 1108: *out = Where(all, [](const SimStock& s) { return IsBShare(s) && s.market == 1; }); return true;
    case 1109: *out = Where(all, [](const SimStock& s) { return IsBShare(s) && s.market == 2; }); return true;
    // Index constituents: the leading codes of their market.
    case 1112: *out = FirstByCode(Where(all, sh), 50); return true;
    case 1113: *out = FirstByCode(Where(all, sh), 180); return true;
    case 1114: *out = FirstByCode(Where(all, sz), 40); return true;
    case 1115: *out = FirstByCode(Where(all, sz), 100); return true;
    case 1116: {
      *out = FirstByCode(Where(all, sh), 150);
      const std::vector<SimStock> more = FirstByCode(Where(all, sz), 150);
      out->insert(out->end(), more.begin(), more.end());
      return true;
    }
    case 3108: *out = Where(all, [](const SimStock& s) { return s.kind == 3 && (Starts(s, "51") || Starts(s, "159")); });
      return true;
    case 3107: *out = Where(all, [](const SimStock& s) { return s.kind == 3 && Starts(s, "16"); }); return true;
    // Lists the simulated market has no members for.
    case 3103: case 36: case 37: case 1813: case 1814: case 99992005:
    case 410602: case 410603: case 410604: case 410605: case 410606: case 410607:
    case 440101: case 440201: case 440301: case 440401: case 440501:
      out->clear();
      return true;
    default: return false;
  }
}

namespace {

std::vector<SimStock> OfKind(const MarketData& data, int kind) {
  std::vector<SimStock> out;
  for (const SimStock& s : data.All()) {
    if (kind == 0 || s.kind == kind) out.push_back(s);
  }
  return out;
}

std::string JsonEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

int64_t QuoteFieldValue(const SimStock& stock, int id) {
  const int width = QuoteFieldWidth(id);
  if (id == 0 || id == 1 || id == 357 || width == 0) return 0;
  Bytes bytes;
  PutQuoteField(&bytes, stock, id);
  uint64_t v = 0;
  for (unsigned char b : bytes) v = v << 8 | b;
  if (width < 8 && (v >> (8 * width - 1)) & 1) v |= ~uint64_t{0} << (8 * width);  // sign-extend
  if (id == 1016 || id == 2010 || id == 2011) v &= 0xFFFF;                          // u16 forms
  if (id == 807 || id == 808) v &= 0xFF;
  return static_cast<int64_t>(v);
}

std::vector<SimStock> SyntheticStocks(int count, uint64_t seed) {
  std::mt19937_64 random(seed ^ 0x5EED5EEDull);
  std::uniform_real_distribution<double> price(2.0, 80.0);
  std::uniform_int_distribution<int64_t> lots(100, 50000);
  std::vector<SimStock> out;
  for (int i = 0; i < count; ++i) {
    SimStock s{};
    const bool shanghai = i % 2 == 0;
    char code[8];
    std::snprintf(code, sizeof code, shanghai ? "6%05d" : "00%04d", shanghai ? 3000 + i / 2 : 3000 + i / 2);
    s.code = code;
    s.name = std::string("模拟") + code;
    s.initials = "MN";
    s.market = shanghai ? 1 : 2;
    s.kind = 2;
    s.decimals = 2;
    s.prevClose = std::round(price(random) * 100.0) / 100.0;
    s.open = s.high = s.low = s.last = s.prevClose;
    s.volume = lots(random) * 100;
    s.amount = static_cast<int64_t>(static_cast<double>(s.volume) * s.prevClose);
    // The morning so far: a little under half of it bought, 100 shares last.
    s.buyVolume = s.volume / 200 * 90;
    s.lastVolume = 100;
    out.push_back(s);
  }
  return out;
}

bool BuildSortedListReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  (void)mode;
  const int64_t high = Number(request, 0), low = Number(request, 1);
  std::vector<SimStock> all = data.All();
  std::vector<SimStock> listed;
  const int64_t listId = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | (static_cast<uint64_t>(low) & 0xFFFFFFFFu));
  if (listId == kIndustryBlocks || listId == kConceptBlocks) {
    all = data.Blocks(static_cast<int>(listId));
  } else if (data.BlockMembers(listId, &listed) || data.ExtraList(listId, &listed) ||
             CatalogueList(all, listId, &listed)) {
    all = std::move(listed);
  }
  SortStocks(&all, static_cast<int>(Number(request, 4)), static_cast<int>(Number(request, 5)));
  const std::vector<SimStock> page = Page(all, Number(request, 2), Number(request, 3));
  PutU32(body, static_cast<uint64_t>(high));
  PutU32(body, static_cast<uint64_t>(low));
  PutU32(body, all.size());
  PutIdList(body, request.parsed.fieldIds);
  PutU16(body, page.size());
  for (const SimStock& s : page) PutValues(body, s, request.parsed.fieldIds);
  return true;
}

bool BuildCategoryListReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  (void)mode;
  const int64_t asked = Number(request, 0);
  const int category = static_cast<int>(asked) & 0xFF;
  std::vector<SimStock> all;
  if (asked == kIndustryBlocks || asked == kRegionBlocks || asked == kConceptBlocks)
    all = data.Blocks(static_cast<int>(asked));
  else
    all = OfKind(data, category >= 1 && category <= 3 ? category : 0);
  SortStocks(&all, static_cast<int>(Number(request, 3)), static_cast<int>(Number(request, 4)));
  const std::vector<SimStock> page = Page(all, Number(request, 1), Number(request, 2));
  PutU16(body, all.size());
  PutIdList(body, request.parsed.fieldIds);
  PutU16(body, page.size());
  for (const SimStock& s : page) PutValues(body, s, request.parsed.fieldIds);
  return true;
}

bool BuildRankingReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  (void)mode;  // every push round sends the nine boxes afresh
  struct Box {
    int field;
    int order;
  };
  static const Box kBoxes[9] = {{34, 0}, {34, 1}, {41, 0}, {36, 0}, {36, 1}, {33, 0}, {38, 0}, {38, 1}, {11, 0}};
  // The board's members by the list catalogue; other boards rank the A shares.
  std::vector<SimStock> all;
  if (!data.BlockMembers(Number(request, 0), &all) && !CatalogueList(data.All(), Number(request, 0), &all)) {
    for (const SimStock& s : data.All())
      if (IsAShare(s)) all.push_back(s);
  }
  const int64_t perBox = std::min<int64_t>({Number(request, 2), 28, static_cast<int64_t>(all.size())});
  PutU64(body, static_cast<uint64_t>(Number(request, 0)));
  PutU8(body, static_cast<uint64_t>(std::max<int64_t>(perBox, 0)));
  for (int b = 0; b < 9; ++b) {
    std::vector<SimStock> ranked = all;
    SortStocks(&ranked, kBoxes[b].field, kBoxes[b].order);
    for (int64_t i = 0; i < perBox; ++i) {
      const SimStock& s = ranked[static_cast<size_t>(i)];
      PutStockKey(body, s);
      PutQuoteField(body, s, 8);
      PutQuoteField(body, s, 4);
      PutU8(body, static_cast<uint64_t>(b + 1));
      if (b + 1 == 9) {
        PutU64(body, static_cast<uint64_t>(QuoteFieldValue(s, 11)));
      } else {
        PutU32(body, 0);
        PutU32(body, static_cast<uint64_t>(QuoteFieldValue(s, kBoxes[b].field)));
      }
    }
  }
  return true;
}

bool BuildFieldTableReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  std::vector<SimStock> rows = request.type == 43 ? OfKind(data, 1) : data.FieldTable(request.type);
  if (rows.size() > 64) rows.resize(64);
  const std::vector<int> ids = mode == kReplyComplete ? request.parsed.fieldIds : UpdateIdList(request.parsed.fieldIds);
  PutIdList(body, ids);
  PutU16(body, rows.size());
  for (const SimStock& s : rows) PutValues(body, s, ids);
  return true;
}

namespace {

// The pool's columns: id, sort flag, tag, display flag, label, type.
struct PoolColumn {
  int id;
  int sort;
  const char* tag;
  int display;
  const char* label;
  const char* type;
};
constexpr PoolColumn kPoolColumns[] = {
    {0, 0, "rowno", 1, "序号", "int"},
    {1, 1, "stockcode", 1, "代码", "string"},
    {2, 0, "stockname", 1, "名称", "string"},
    {3, 0, "marketid", 0, "市场", "int"},
    {4, 0, "preclose", 0, "昨收", "price"},
    {8, 1, "lastprice", 1, "现价", "price"},
    {34, 1, "chgratio", 1, "涨幅%", "roid0"},
    {33, 1, "volratio", 1, "量比", "roid1"},
    {37, 1, "turnover", 1, "换手率%", "float"},
    {100, 0, "reason", 1, "入选理由", "string"},
};

std::string PoolReason(const SimStock& s) {
  const int64_t change = QuoteFieldValue(s, 34), ratio = QuoteFieldValue(s, 33);
  if (change > 0 && ratio >= 15000) return "放量上涨";
  if (ratio >= 15000) return "量比放大";
  if (change > 0) return "涨幅居前";
  return "资金关注";
}

std::string Fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

}  // namespace

bool BuildStockPoolReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  (void)mode;  // every push round sends the table afresh
  const int64_t tableId = Number(request, 0), sortId = Number(request, 2), direction = Number(request, 3);
  std::string json;
  const int result = tableId == 101 ? data.PoolResultCode() : 0;
  if (result != 1) {
    json = "{\"result\":{\"code\":" + std::to_string(result) + ",\"msg\":\"" +
           JsonEscape(tableId == 101 ? "选股服务暂停" : "没有这张表") + "\"}}";
  } else {
    // The picks: the strongest A shares by change and volume ratio.
    std::vector<SimStock> picks;
    for (const SimStock& s : data.All())
      if (IsAShare(s)) picks.push_back(s);
    std::stable_sort(picks.begin(), picks.end(), [](const SimStock& a, const SimStock& b) {
      return QuoteFieldValue(a, 34) + QuoteFieldValue(a, 33) / 100 > QuoteFieldValue(b, 34) + QuoteFieldValue(b, 33) / 100;
    });
    if (picks.size() > 40) picks.resize(40);
    // Sorted by the asked column: the code for 1, a quote field for the
    // others (0 keeps the pick order).
    if (sortId == 1) {
      std::stable_sort(picks.begin(), picks.end(), [&](const SimStock& a, const SimStock& b) {
        return direction == 0 ? a.code > b.code : a.code < b.code;
      });
    } else if (sortId != 0 && sortId != 100) {
      SortStocks(&picks, static_cast<int>(sortId), static_cast<int>(direction));
    }
    json = "{\"result\":{\"code\":1,\"msg\":\"\"},\"title\":\"盘中选股\",\"totalrow\":" +
           std::to_string(picks.size()) + ",\"head\":[";
    bool first = true;
    for (const PoolColumn& c : kPoolColumns) {
      json += std::string(first ? "" : ",") + "{\"id\":" + std::to_string(c.id) + ",\"sort\":" +
              std::to_string(c.sort) + ",\"tag\":\"" + c.tag + "\",\"display\":" + std::to_string(c.display) +
              ",\"label\":\"" + JsonEscape(c.label) + "\",\"type\":\"" + c.type + "\"}";
      first = false;
    }
    json += "],\"body\":[";
    for (size_t i = 0; i < picks.size(); ++i) {
      const SimStock& s = picks[i];
      const std::string cells[] = {
          std::to_string(i + 1),
          s.code,
          s.name,
          std::to_string(s.market),
          Fixed2(static_cast<double>(QuoteFieldValue(s, 4)) / 10000.0),
          Fixed2(static_cast<double>(QuoteFieldValue(s, 8)) / 10000.0),
          Fixed2(static_cast<double>(QuoteFieldValue(s, 34)) / 100.0),
          Fixed2(static_cast<double>(QuoteFieldValue(s, 33)) / 10000.0),
          Fixed2(static_cast<double>(QuoteFieldValue(s, 37)) / 100.0),
          PoolReason(s),
      };
      json += i ? ",[" : "[";
      for (size_t c = 0; c < std::size(cells); ++c) json += std::string(c ? "," : "") + "\"" + JsonEscape(cells[c]) + "\"";
      json += "]";
    }
    json += "]}";
  }
  PutU32(body, json.size());
  PutText(body, json);
  return true;
}

namespace {

// One news item of a mark reply.
std::string NewsItem(const SimStock& s, const std::string& base, int32_t date, const char* hhmm, int number) {
  static const char* kTitles[3] = {"\\u516c\\u544a\\uff1a", "业绩预告：", "\\u7814\\u62a5："};
  const std::string d = std::to_string(date);
  const std::string dashed = d.size() == 8 ? d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) : d;
  const std::string time = std::string(hhmm, 2) + ":" + std::string(hhmm + 2, 2);
  return "{\"pubTime\":\"" + dashed + " " + time + ":00\",\"title\":\"" + kTitles[(number - 1) % 3] +
         JsonEscape(s.name) + "\",\"url\":\"" + base + "/news/" + s.code + "-" + std::to_string(number) +
         ".html\",\"index\":" + std::to_string(number) + ",\"longTime\":\"" + d + hhmm + "\"}";
}

uint32_t CodeSeed(const std::string& code) {
  uint32_t seed = 2166136261u;
  for (unsigned char c : code) seed = (seed ^ c) * 16777619u;
  return seed;
}

}  // namespace

bool BuildNewsMarksReply(const MarketData& data, const JournalEntry& request, int mode, Bytes* body) {
  if (mode != kReplyComplete) return false;
  SimStock s;
  if (!data.Find(request.parsed.code, request.parsed.market, &s)) return false;
  static const char* kTimes[3] = {"0930", "1115", "1402"};
  const std::string base = data.HttpBase();
  std::vector<std::string> items;
  if (request.type == 2) {
    // The minute chart's day (YYYYMMDD000000): three items of that day.
    int64_t day = Number(request, 0);
    if (day > 99991231) day /= 1000000;
    for (int i = 0; i < 3; ++i) items.push_back(NewsItem(s, base, static_cast<int32_t>(day), kTimes[i], i + 1));
  } else {
    // The K-line chart's dates (YYYYMMDD first and last): five to eight
    // items on four to six trading days spread over the range, two on the
    // first of them.
    const int64_t first = Number(request, 0), last = Number(request, 1);
    std::vector<int32_t> days;
    for (const WireBar& bar : ServedBars(s, data.TradeDate(), 33)) {
      const int32_t date =
          static_cast<int32_t>((bar.time >> 20) * 10000 + (bar.time >> 16 & 0xF) * 100 + (bar.time >> 11 & 0x1F));
      if (date >= first && date <= last) days.push_back(date);
    }
    const uint32_t seed = CodeSeed(s.code);
    const size_t wanted = std::min<size_t>(days.size(), 4 + seed % 3);
    int number = 0;
    for (size_t k = 0; k < wanted; ++k) {
      const size_t at = wanted == 1 ? days.size() - 1 : k * (days.size() - 1) / (wanted - 1);
      int count = k == 0 ? 2 : 1;
      if (k == wanted / 2 && (seed >> 4) % 2 == 1) ++count;  // a second day with two items now and then
      for (int i = 0; i < count; ++i) {
        ++number;
        items.push_back(NewsItem(s, base, days[at], kTimes[i], number));
      }
    }
  }
  std::string json = "{\"total\":" + std::to_string(items.size()) + ",\"data\":[";
  for (size_t i = 0; i < items.size(); ++i) json += (i ? "," : "") + items[i];
  json += "]}";
  PutFixedText(body, s.code, 6);
  PutU8(body, static_cast<uint64_t>(s.market));
  PutU32(body, json.size());
  PutText(body, json);
  return true;
}

}  // namespace simbroker
