// Hong Kong and the index futures of the simulated market
// (data/hongkong.txt and data/index_futures.txt): Hong Kong's main- and
// growth-board stocks, its indices and the B shares with an H listing, and
// the index-futures contracts with their underlying indices.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace simbroker {

constexpr int kHongKongMarket = 3;
constexpr int kIndexFuturesMarket = 7;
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
  std::string code;            // at most 6 characters
  std::string name;            // UTF-8, at most 24 bytes
  std::string abb;
  std::string follows;         // a continuous contract: the contract it quotes as
  int underlyingMarket = 0;
  std::string underlyingCode;  // the index it follows
  int multiplier = 0;          // yuan per index point
  double prevClose = 0;
  double prevSettlement = 0;
  int64_t prevOpenInterest = 0;
};

struct IndexFuturesSet {
  std::vector<IndexFutureDef> contracts;  // in file order
};

// Parse the text; false (with *error set) at the first malformed line: a
// wrong field count, an unknown board, a code longer than 6 characters, a
// name over 24 bytes, a price or open interest that is not positive, a
// duplicate code, or a continuous contract that names no contract of the
// file.
bool ParseHongKongSet(const std::string& text, HongKongSet* out, std::string* error);
bool LoadHongKongSet(const std::string& path, HongKongSet* out, std::string* error);
bool ParseIndexFuturesSet(const std::string& text, IndexFuturesSet* out, std::string* error);
bool LoadIndexFuturesSet(const std::string& path, IndexFuturesSet* out, std::string* error);

// The committed files beside the data set.
std::string DefaultHongKongPath();
std::string DefaultIndexFuturesPath();

}  // namespace simbroker
