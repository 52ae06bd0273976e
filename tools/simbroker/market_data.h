// The simulated market: a fixed set of stocks, indices and funds with one
// seeded random-walk price per stock, and the encoders of stock keys and
// quote fields (each id in its own wire form and width).
#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "tools/simbroker/block_data.h"
#include "tools/simbroker/wire_encoders.h"

namespace simbroker {

class MarketData;

struct SimStock {
  std::string code;       // 6 characters
  std::string name;       // UTF-8
  std::string initials;   // pinyin initials, at most 6
  int market;             // 1 Shanghai, 2 Shenzhen
  int kind;               // 1 index, 2 stock, 3 fund
  int decimals;           // price decimals
  double prevClose;
  double open;
  double high;
  double low;
  double last;
  int64_t volume;
  int64_t amount;
  int advancers = 0;      // an index: stocks of its market above their previous close
  int decliners = 0;      // an index: stocks of its market below their previous close
  int32_t tradeDate = 0;  // yyyymmdd of the market it was read from (Find, All); 0 unknown
  // A block (an index of member stocks): its category (1011 industry, 1010
  // region, 1016 concept), its member-list id (field 1015) and the members'
  // summed usual volume (the base of its volume ratio); 0 for a stock.
  int blockCategory = 0;
  int64_t memberListId = 0;
  double usualVolume = 0;
  // The market the copy was read from (Find, All, Blocks, BlockMembers),
  // whose trade tape gives the five-minute change (field 36); only compared,
  // never followed. Null for a stock read from no market.
  const MarketData* origin = nullptr;
};

class MarketData {
 public:
  explicit MarketData(uint64_t seed);
  // Drops the market's trade tapes with it.
  ~MarketData();

  // Moves every price one step of its walk (within the day's limits).
  void Step();
  // A copy of the stock, false when the code and market are unknown.
  bool Find(const std::string& code, int market, SimStock* out) const;
  std::vector<SimStock> All() const;
  // Adds stocks after the fixed ones (large lists in tests).
  void AddStocks(const std::vector<SimStock>& stocks);
  // Takes the stocks of these codes off the market: Find and All no longer
  // know them (a data set without them).
  void RemoveStocks(const std::vector<std::string>& codes);

  // Makes the blocks of the set stocks of the market (market 1, kind 1,
  // found by Find but not listed by All): each step sets a block's level to
  // its base level times the mean of its members' last / previous close,
  // its open likewise, its high and low from its levels, its volume and
  // amount to the members' sums and its advancers and decliners to its
  // members'. Members the market does not hold are left out; a block
  // without any stays at its base level.
  void SetBlocks(const BlockSet& blocks);
  // The blocks of a category (1011, 1010, 1016), in file order.
  std::vector<SimStock> Blocks(int category) const;
  // The members of the block whose member-list id is listId, as the market
  // holds them; false when no block has that id.
  bool BlockMembers(int64_t listId, std::vector<SimStock>* out) const;

  // Date of the trading day (yyyymmdd) announced in type-3 replies.
  int32_t TradeDate() const;
  void SetTradeDate(int32_t date);
  // Base address of the HTTP site ("http://host:port"), for the absolute
  // links of news marks.
  std::string HttpBase() const;
  void SetHttpBase(const std::string& base);
  // Result code of the stock-pool replies (1: the table; another code: the
  // result alone, with a message).
  int PoolResultCode() const;
  void SetPoolResultCode(int code);

 private:
  // Recounts the advancers and decliners of every index; lock_ held.
  void CountBreadth();
  // Derives every block from its members; lock_ held.
  void DeriveBlocks();
  // The positions in stocks_ of a block's members; lock_ held.
  std::vector<size_t> MemberPositions(size_t block) const;

  mutable std::mutex lock_;
  std::vector<SimStock> stocks_;
  std::vector<SimStock> blocks_;
  std::vector<std::vector<std::pair<int, std::string>>> blockMembers_;  // by block
  std::mt19937_64 random_;
  int32_t tradeDate_ = 20240315;
  std::string httpBase_ = "http://127.0.0.1:8889";
  int poolResultCode_ = 1;
};

// Width in bytes of quote field id on the wire; 0 for an id that carries
// nothing (the server never sends a value for such an id).
int QuoteFieldWidth(int id);

// Appends the 33-byte stock key: code 6, name 24 (UTF-8, zero-padded),
// decimals, market, kind.
void PutStockKey(Bytes* out, const SimStock& stock);

// Appends the value of quote field id for the stock, in the id's form
// (prices as round(value * 10,000), ids 800-802 and 5042-5053 as
// round(value * 1,000)); nothing for an id of width 0.
void PutQuoteField(Bytes* out, const SimStock& stock, int id);

}  // namespace simbroker
