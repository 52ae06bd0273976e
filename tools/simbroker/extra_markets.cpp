#include "tools/simbroker/extra_markets.h"

#include "tools/simbroker/data_text.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace simbroker {

namespace {

bool PositiveReal(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  return *end == '\0' && *out > 0;
}

bool GoodNames(const std::string& code, const std::string& name, const std::string& abb) {
  return !code.empty() && code.size() <= 6 && !name.empty() && name.size() <= 24 && abb.size() <= 6;
}

// Reads the lines of a file, skipping comments and blank lines; fail()
// names the line.
template <typename Each>
bool ForEachLine(const std::string& text, std::string* error, Each each) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string why;
    if (!each(SplitFields(line, '|'), &why)) {
      if (error) *error = "line " + std::to_string(number) + ": " + why + ": " + line;
      return false;
    }
  }
  return true;
}

bool ReadFile(const std::string& path, std::string* text, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream all;
  all << file.rdbuf();
  *text = all.str();
  return true;
}

}  // namespace

bool ParseHongKongSet(const std::string& text, HongKongSet* out, std::string* error) {
  *out = HongKongSet{};
  std::set<std::string> codes;
  return ForEachLine(text, error, [&](const std::vector<std::string>& f, std::string* why) {
    if (f[0] == "btoh") {
      int64_t market = 0;
      if (f.size() != 3 || !WholeNumber(f[1], &market) || market <= 0 || f[2].size() != 6) {
        *why = "bad B share";
        return false;
      }
      out->bSharesWithH.push_back({static_cast<int>(market), f[2]});
      return true;
    }
    HongKongDef def;
    if (f.size() != 5 || !GoodNames(f[1], f[2], f[3]) || !PositiveReal(f[4], &def.prevClose)) {
      *why = "bad line";
      return false;
    }
    def.code = f[1];
    def.name = f[2];
    def.abb = f[3];
    if (f[0] != "index" && (!WholeNumber(f[0], &def.board) ||
                            (def.board != kHongKongMainBoard && def.board != kHongKongGrowthBoard))) {
      *why = "unknown board";
      return false;
    }
    if (!codes.insert(def.code).second) {
      *why = "code used twice";
      return false;
    }
    (def.board == 0 ? out->indices : out->stocks).push_back(def);
    return true;
  });
}

bool LoadHongKongSet(const std::string& path, HongKongSet* out, std::string* error) {
  std::string text;
  return ReadFile(path, &text, error) && ParseHongKongSet(text, out, error);
}

bool ParseIndexFuturesSet(const std::string& text, IndexFuturesSet* out, std::string* error) {
  *out = IndexFuturesSet{};
  std::set<std::pair<int, std::string>> codes;
  const bool read = ForEachLine(text, error, [&](const std::vector<std::string>& f, std::string* why) {
    IndexFutureDef def;
    if (f.size() < 4 || !GoodNames(f[0], f[1], f[2])) {
      *why = "bad line";
      return false;
    }
    def.code = f[0];
    def.name = f[1];
    def.abb = f[2];
    if (f.size() == 4 && f[3].size() > 1 && f[3][0] == '=') {
      def.follows = f[3].substr(1);
    } else {
      int64_t market = 0, multiplier = 0;
      const bool alone = f.size() >= 5 && f[3] == "-" && f[4] == "-";
      if ((f.size() != 9 && f.size() != 10) ||
          (!alone && (!WholeNumber(f[3], &market) || market <= 0 || f[4].size() != 6)) ||
          !WholeNumber(f[5], &multiplier) || multiplier <= 0 || !PositiveReal(f[6], &def.prevClose) ||
          !PositiveReal(f[7], &def.prevSettlement) || !WholeNumber(f[8], &def.prevOpenInterest) ||
          def.prevOpenInterest <= 0) {
        *why = "bad contract";
        return false;
      }
      if (!alone) {
        def.underlyingMarket = static_cast<int>(market);
        def.underlyingCode = f[4];
      }
      def.multiplier = static_cast<int>(multiplier);
      int64_t own = kIndexFuturesMarket;
      if (f.size() == 10 && (!WholeNumber(f[9], &own) ||
                             (own != kIndexFuturesMarket && own != kCommodityFuturesMarket &&
                              own != kFuturesExchangeMarket && own != kStockIndexFuturesMarket))) {
        *why = "not a futures market";
        return false;
      }
      def.market = static_cast<int>(own);
    }
    if (!codes.insert({def.market, def.code}).second) {
      *why = "code used twice";
      return false;
    }
    (def.market == kIndexFuturesMarket ? out->contracts : out->marketContracts).push_back(def);
    return true;
  });
  if (!read) return false;
  for (const IndexFutureDef& c : out->contracts) {
    if (c.follows.empty()) continue;
    bool found = false;
    for (const IndexFutureDef& d : out->contracts) found = found || (d.code == c.follows && d.follows.empty());
    if (!found) {
      if (error) *error = c.code + " follows no contract: " + c.follows;
      return false;
    }
  }
  return true;
}

bool LoadIndexFuturesSet(const std::string& path, IndexFuturesSet* out, std::string* error) {
  std::string text;
  return ReadFile(path, &text, error) && ParseIndexFuturesSet(text, out, error);
}

namespace {

// Rows of another market, added to data as a change list of its own after
// its newest version (the version's name gains the suffix).
void AddChangeList(std::vector<DatasetRow> rows, const std::string& suffix, StockDataset* data) {
  if (rows.empty()) return;
  data->versions.push_back({CurrentDictionaryVersion(*data) + suffix, std::move(rows)});
}

}  // namespace

void AddFuturesContractsToDataset(const IndexFuturesSet& futures, StockDataset* data) {
  std::vector<DatasetRow> rows;
  for (const IndexFutureDef& c : futures.marketContracts)
    rows.push_back({1, c.market, 2, c.code, c.name, c.abb, c.prevClose});
  AddChangeList(std::move(rows), "F", data);
}

void AddHongKongToDataset(const HongKongSet& hongKong, StockDataset* data) {
  std::vector<DatasetRow> rows;
  for (const HongKongDef& s : hongKong.stocks)
    rows.push_back({1, kHongKongMarket, 2, s.code, s.name, s.abb, s.prevClose});
  for (const HongKongDef& i : hongKong.indices)
    rows.push_back({1, kHongKongMarket, 1, i.code, i.name, i.abb, i.prevClose});
  AddChangeList(std::move(rows), "H", data);
}

std::string DefaultHongKongPath() { return ORV_HONG_KONG_SET; }
std::string DefaultIndexFuturesPath() { return ORV_INDEX_FUTURES_SET; }

}  // namespace simbroker
