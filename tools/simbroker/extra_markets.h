// Hong Kong and the futures of the simulated market (data/hongkong.txt and
// data/index_futures.txt): Hong Kong's main- and growth-board stocks, its
// indices and the B shares with an H listing; the index-futures contracts of
// market 7 with their underlying indices, and the contracts of the futures
// markets (19 stock-index futures, 4 commodities) beside them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/simbroker/stock_dataset.h"

namespace simbroker {

constexpr int kHongKongMarket = 3;
constexpr int kIndexFuturesMarket = 7;
// The futures markets of the terminal (its futures layouts and futures
// ticks): a contract row with a market column names one of them.
constexpr int kCommodityFuturesMarket = 4;
constexpr int kFuturesExchangeMarket = 5;
constexpr int kStockIndexFuturesMarket = 19;
constexpr int64_t kHongKongMainBoard = 1813;
constexpr int64_t kHongKongGrowthBoard = 1814;
constexpr int64_t kBSharesWithH = 99992005;

struct HongKongDef {
  int64_t board = 0;      // 1813 or 1814 for a stock; 0 for an index
  std::string code;       // at most 6 characters
  std::string name;       // UTF-8, at most 24 bytes
  std::string abb;        // pinyin initials, at most 6
  double prevClose = 0;
};

struct HongKongSet {
  std::vector<HongKongDef> stocks;   // in file order
  std::vector<HongKongDef> indices;  // in file order
  std::vector<std::pair<int, std::string>> bSharesWithH;  // market and code
};

struct IndexFutureDef {
  int market = kIndexFuturesMarket;
  std::string code;            // at most 6 characters
  std::string name;            // UTF-8, at most 24 bytes
  std::string abb;
  std::string follows;         // a continuous contract: the contract it quotes as
  int underlyingMarket = 0;    // 0: no index (the contract walks alone)
  std::string underlyingCode;  // the index it follows
  int multiplier = 0;          // yuan per price point (an index point; a commodity's unit)
  double prevClose = 0;
  double prevSettlement = 0;
  int64_t prevOpenInterest = 0;
};

struct IndexFuturesSet {
  std::vector<IndexFutureDef> contracts;        // market 7 (the '.' table), in file order
  std::vector<IndexFutureDef> marketContracts;  // markets 19, 4 and 5, in file order
};

// Parse the text; false (with *error set) at the first malformed line: a
// wrong field count, an unknown board, a code longer than 6 characters, a
// name over 24 bytes, a price or open interest that is not positive, a
// duplicate code in one market, a market column that names no futures
// market, or a continuous contract that names no contract of the file.
bool ParseHongKongSet(const std::string& text, HongKongSet* out, std::string* error);
bool LoadHongKongSet(const std::string& path, HongKongSet* out, std::string* error);
bool ParseIndexFuturesSet(const std::string& text, IndexFuturesSet* out, std::string* error);
bool LoadIndexFuturesSet(const std::string& path, IndexFuturesSet* out, std::string* error);

// The dictionary rows of the futures markets' contracts (type 2), added to
// data as a change list of its own after its newest version: a client of
// the data set's version receives them as changes, any other client with the
// whole dictionary.
void AddFuturesContractsToDataset(const IndexFuturesSet& futures, StockDataset* data);
// The same for Hong Kong's stocks (type 2) and indices (type 1), market 3.
void AddHongKongToDataset(const HongKongSet& hongKong, StockDataset* data);

// The committed files beside the data set.
std::string DefaultHongKongPath();
std::string DefaultIndexFuturesPath();

}  // namespace simbroker
