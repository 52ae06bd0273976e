// The simulated market: a fixed set of stocks, indices and funds with one
// seeded random-walk price per stock, Hong Kong's stocks and indices and the
// index futures beside them, and the encoders of stock keys and quote fields
// (each id in its own wire form and width).
#pragma once

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "tools/simbroker/block_data.h"
#include "tools/simbroker/extra_markets.h"
#include "tools/simbroker/stock_dataset.h"
#include "tools/simbroker/wire_encoders.h"

namespace simbroker {

class MarketData;

struct SimStock {
  std::string code;       // at most 6 characters: "600000", "00700", "IF2403"
  std::string name;       // UTF-8
  std::string initials;   // pinyin initials, at most 6
  int market;             // 1 Shanghai, 2 Shenzhen, 3 Hong Kong, 7 index futures, 4/5/19 futures markets
  int kind;               // 1 index, 2 stock (or contract), 3 fund
  int decimals;           // price decimals
  double prevClose;
  double open;
  double high;
  double low;
  double last;
  int64_t volume;
  int64_t amount;
  int64_t lastVolume = 0; // the volume of the latest step's trade (field 10)
  int64_t buyVolume = 0;  // the day's volume of trades at or above the price before (field 32)
  int advancers = 0;      // an index: stocks of its market above their previous close
  int decliners = 0;      // an index: stocks of its market below their previous close
  int32_t tradeDate = 0;  // yyyymmdd of the market it was read from (Find, All); 0 unknown
  // The market's clock at its latest trade: trading minute of the day and
  // hhmmss (0: it has not traded yet).
  int minute = 0;
  int32_t time = 0;
  // A block (an index of member stocks): its category (1011 industry, 1010
  // region, 1016 concept), its member-list id (field 1015) and the members'
  // summed usual volume (the base of its volume ratio); 0 for a stock.
  int blockCategory = 0;
  int64_t memberListId = 0;
  double usualVolume = 0;
  double levelVolume = 0;  // a block: the sum of its level times the volume traded at it (its average's numerator)
  // Hong Kong and the futures: the list or field table that holds it (1813,
  // 1814 the Hong Kong boards, 45 its indices, 46 the index futures of
  // market 7; 0 for the contracts of the futures markets),
  // the previous settlement (703; a Hong Kong record sends its previous
  // close there), and for a contract its multiplier, underlying index,
  // settlement so far (702, the day's average price), basis (704, last
  // minus the underlying's last), open interest (701, 700 the previous
  // day's) and the latest step's change of it (706).
  int64_t group = 0;
  double prevSettlement = 0;
  int multiplier = 0;
  int underlyingMarket = 0;
  std::string underlyingCode;
  double settlement = 0;
  double basis = 0;
  double basisDrift = 0;
  int64_t openInterest = 0;
  int64_t prevOpenInterest = 0;
  int64_t positionChange = 0;
  // Places in the three position rankings (one, five and ten days; 0
  // outside them) and the number of stocks ranked (RankPositions).
  int positionPlace[3] = {0, 0, 0};
  int positionRanked = 0;
  std::string quotesAs;  // a continuous contract: the contract whose quote (book included) it shows
  // The market the copy was read from (every reader of MarketData stamps it),
  // whose trade tape gives the five-minute change (field 36); only compared,
  // never followed. Null for a stock read from no market.
  const MarketData* origin = nullptr;
};

// The field tables of Hong Kong's indices ('-') and the index futures ('.').
constexpr int64_t kHongKongIndexTable = 45;
constexpr int64_t kIndexFuturesTable = 46;

class MarketData {
 public:
  explicit MarketData(uint64_t seed);
  // Drops the market's trade tapes with it.
  ~MarketData();

  // Moves every price one step of its walk (within the day's limits,
  // DayLimits): one trading minute of the market's clock (MarketClockAt).
  // A market whose day is over no longer trades. An index listed in both markets (the same
  // name and previous close, as 沪深300 is) moves with the first one listed.
  void Step();
  // Steps taken so far (the clock's position).
  int Steps() const;
  // Stops the clock at a minute of Shanghai's day (hhmm, 1459 for 14:59):
  // once it reads that minute, further steps move nothing and the day never
  // ends. False, and the clock runs on, for a minute outside the day.
  bool StopClockAt(int hhmm);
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

  // Adds Hong Kong (market 3, three decimals; the stocks of boards 1813
  // and 1814 and the indices of the '-' table) and the futures (market 7,
  // the '.' table, then the contracts of the futures markets, in no table);
  // they are found by Find and stepped by Step but not listed by All. Every
  // contract is one futures model (fields 700-707, the futures ticks): it
  // follows its underlying index when the market holds it (found by code
  // and market), else walks alone.
  void SetHongKong(const HongKongSet& set);
  void SetIndexFutures(const IndexFuturesSet& set);
  // The members of list 1813, 1814 (the Hong Kong boards) or 99992005 (the
  // market's B shares with an H listing) in file order; false for other ids.
  bool ExtraList(int64_t listId, std::vector<SimStock>* out) const;
  // The rows of field table 45 (Hong Kong's indices) or 46 (the index
  // futures) in file order; empty for other kinds.
  std::vector<SimStock> FieldTable(int64_t kind) const;
  // Every Hong Kong and index-futures record (the tape records them).
  std::vector<SimStock> Instruments() const;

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
  // Moves one price a step of its walk and trades; lock_ held.
  void Walk(SimStock* s, int64_t traded);
  // Moves the index futures after their underlying indices; lock_ held.
  void StepFutures();
  // Recounts the advancers and decliners of every index; lock_ held.
  void CountBreadth();
  // Derives every block from its members; lock_ held.
  void DeriveBlocks();
  // The positions in stocks_ of a block's members; lock_ held.
  std::vector<size_t> MemberPositions(size_t block) const;
  // Pairs every index with an earlier one of the other market of the same
  // name and previous close, and copies its quote; lock_ held.
  void PairTwins();
  void FollowTwins();

  mutable std::mutex lock_;
  std::vector<SimStock> stocks_;
  std::vector<SimStock> blocks_;
  std::vector<std::vector<std::pair<int, std::string>>> blockMembers_;  // by block
  std::vector<SimStock> extras_;  // Hong Kong and the index futures, in file order
  std::vector<std::pair<size_t, size_t>> continuous_;  // a continuous contract and the one it quotes as
  std::vector<std::pair<size_t, size_t>> twins_;  // an index of stocks_ and the earlier one it moves with
  int steps_ = 0;
  int lastStep_ = -1;  // the step the clock stops after (-1: it runs to the close)
  std::vector<std::pair<int, std::string>> bSharesWithH_;
  std::mt19937_64 random_;
  std::mt19937_64 extraRandom_;  // Hong Kong and the futures walk apart from the fixed stocks
  std::mt19937_64 futuresRandom_;  // and the futures markets' contracts apart from both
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

// The stocks of the data set's current dictionary that `known` does not
// already know (by code and market), each opening at its previous close:
// what trades beside the fixed stocks so that every block has its members.
std::vector<SimStock> DatasetStocksBeside(const StockDataset& dataset, const MarketData& known);

// How far a stock's price may move in a day, in percent of its previous
// close: 20 for a 创业板 (Shenzhen 300xxx, 301xxx) or 科创板 (Shanghai
// 688xxx) stock, 10 for every other stock, fund (B shares included) and
// contract.
int LimitPercent(const SimStock& stock);

// The day's price limits of a stock, fund or contract: its previous close
// (a contract's previous settlement) plus and minus its LimitPercent,
// rounded half up to its price decimals as the exchange rounds them (10.55:
// 11.61 and 9.50; 300750 at 181.02: 217.22 and 144.82). False, and both 0,
// for an index or a block, which have no limits.
bool DayLimits(const SimStock& stock, double* up, double* down);

// Appends the value of quote field id for the stock, in the id's form
// (prices as round(value * 10,000), ids 800-802 and 5042-5053 as
// round(value * 1,000); 44 and 45 the day's limits, 0 without any);
// nothing for an id of width 0.
void PutQuoteField(Bytes* out, const SimStock& stock, int id);

}  // namespace simbroker
