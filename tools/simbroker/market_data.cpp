#include "tools/simbroker/market_data.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/quote_field_values.h"

namespace simbroker {

namespace {

struct Seed {
  const char* code;
  const char* name;
  const char* initials;
  int market;
  int kind;
  double prevClose;
};

const Seed kSeeds[] = {
    {"1A0001", "上证指数", "SZZS", 1, 1, 3054.67},  {"399001", "深证成指", "SZCZ", 2, 1, 9566.09},
    {"1A0300", "沪深300", "HS300", 1, 1, 3566.31},  {"399006", "创业板指", "CYBZ", 2, 1, 1878.58},
    {"600000", "浦发银行", "PFYH", 1, 2, 7.03},     {"600036", "招商银行", "ZSYH", 1, 2, 32.25},
    {"600519", "贵州茅台", "GZMT", 1, 2, 1712.20},  {"601318", "中国平安", "ZGPA", 1, 2, 41.76},
    {"000001", "平安银行", "PAYH", 2, 2, 10.55},    {"000002", "万科Ａ", "WKA", 2, 2, 7.21},
    {"000858", "五粮液", "WLY", 2, 2, 145.30},      {"300750", "宁德时代", "NDSD", 2, 2, 181.02},
    {"510050", "上证50ETF", "SZ50", 1, 3, 2.436},  {"159915", "创业板ETF", "CYB", 2, 3, 1.812},
};

int64_t Price(double value) { return std::llround(value * 10000.0); }

bool In(int id, int first, int last) { return id >= first && id <= last; }

}  // namespace

MarketData::MarketData(uint64_t seed)
    : random_(seed), extraRandom_(seed ^ 0x484B4658ull), futuresRandom_(seed ^ 0x46555455ull) {
  for (const Seed& s : kSeeds) {
    SimStock stock{};
    stock.code = s.code;
    stock.name = s.name;
    stock.initials = s.initials;
    stock.market = s.market;
    stock.kind = s.kind;
    stock.decimals = s.kind == 3 ? 3 : 2;
    stock.prevClose = s.prevClose;
    stock.open = s.prevClose;
    stock.high = s.prevClose;
    stock.low = s.prevClose;
    stock.last = s.prevClose;
    stocks_.push_back(stock);
  }
  PairTwins();
  CountBreadth();
  RankPositions(&stocks_);
}

MarketData::~MarketData() { ForgetTapes(*this); }

void MarketData::CountBreadth() {
  for (SimStock& index : stocks_) {
    if (index.kind != 1) continue;
    index.advancers = 0;
    index.decliners = 0;
    for (const SimStock& s : stocks_) {
      if (s.kind != 2 || s.market != index.market) continue;
      index.advancers += s.last > s.prevClose;
      index.decliners += s.last < s.prevClose;
    }
  }
  // Hong Kong's indices count Hong Kong's stocks.
  for (SimStock& index : extras_) {
    if (index.group != kHongKongIndexTable) continue;
    index.advancers = 0;
    index.decliners = 0;
    for (const SimStock& s : extras_) {
      if (s.group != kHongKongMainBoard && s.group != kHongKongGrowthBoard) continue;
      index.advancers += s.last > s.prevClose;
      index.decliners += s.last < s.prevClose;
    }
  }
}

namespace {

// One trade at price next: a trade at or above the price before is a buy.
void Trade(SimStock* s, double next, int64_t traded) {
  if (next >= s->last) s->buyVolume += traded;
  s->last = next;
  s->high = std::max(s->high, next);
  s->low = std::min(s->low, next);
  s->volume += traded;
  s->lastVolume = traded;
  s->amount += std::llround(static_cast<double>(traded) * next * (s->multiplier > 0 ? s->multiplier : 1));
}

// A continuous contract takes the quote of the contract it stands for.
void QuoteAs(SimStock* continuous, SimStock quoted) {
  quoted.code = continuous->code;
  quoted.name = continuous->name;
  quoted.initials = continuous->initials;
  quoted.quotesAs = continuous->quotesAs.empty() ? quoted.quotesAs : continuous->quotesAs;
  *continuous = std::move(quoted);
}

double RoundTo(double value, double unit) { return std::round(value / unit) * unit; }

// Where a step of the walk takes a stock: on its tick and within its day's
// limits (an index, which has none, within 10% of its previous close).
double WalkTo(const SimStock& s, double next) {
  double up = 0, down = 0;
  if (!DayLimits(s, &up, &down)) {
    up = s.prevClose * 1.1;
    down = s.prevClose * 0.9;
  }
  return RoundTo(std::clamp(next, down, up), std::pow(10.0, -s.decimals));
}

// Index futures trade in steps of 0.2 points.
constexpr double kFuturesTick = 0.2;

}  // namespace

// Sets the stock's clock to step n of its market's day; false once that day
// is over (the stock no longer trades).
bool ClockTo(SimStock* s, int n) {
  int minute = 0;
  int32_t time = 0;
  if (!MarketClockAt(s->market, n, &minute, &time)) return false;
  s->minute = minute;
  s->time = time;
  return true;
}

void MarketData::Walk(SimStock* s, int64_t traded) {
  std::normal_distribution<double> move(0.0, 0.002);
  const double next = WalkTo(*s, s->last * (1.0 + move(extraRandom_)));
  if (ClockTo(s, steps_)) Trade(s, next, traded);
}

void MarketData::Step() {
  std::lock_guard<std::mutex> hold(lock_);
  if (lastStep_ >= 0 && steps_ > lastStep_) return;
  std::normal_distribution<double> move(0.0, 0.002);
  std::uniform_int_distribution<int64_t> lots(1, 500);
  for (SimStock& s : stocks_) {
    const double next = WalkTo(s, s.last * (1.0 + move(random_)));
    int64_t traded = lots(random_) * 100;
    if (ClockTo(&s, steps_)) Trade(&s, next, traded);
  }
  FollowTwins();
  for (SimStock& s : extras_) {
    if (s.group != kIndexFuturesTable && s.multiplier == 0) Walk(&s, lots(extraRandom_) * 100);
  }
  StepFutures();
  CountBreadth();
  std::vector<int64_t> before;
  for (const SimStock& b : blocks_) before.push_back(b.volume);
  DeriveBlocks();
  // A block's average is its own level's, weighted by the volume its
  // members traded in the step.
  for (size_t k = 0; k < blocks_.size(); ++k) {
    blocks_[k].levelVolume += blocks_[k].last * static_cast<double>(blocks_[k].volume - before[k]);
  }
  ++steps_;
}

int MarketData::Steps() const {
  std::lock_guard<std::mutex> hold(lock_);
  return steps_;
}

bool MarketData::StopClockAt(int hhmm) {
  const int step = MarketStepAt(1, hhmm);
  if (step < 0) return false;
  std::lock_guard<std::mutex> hold(lock_);
  lastStep_ = step;
  return true;
}

void MarketData::PairTwins() {
  twins_.clear();
  for (size_t i = 0; i < stocks_.size(); ++i) {
    const SimStock& s = stocks_[i];
    if (s.kind != 1) continue;
    for (size_t j = 0; j < i; ++j) {
      const SimStock& first = stocks_[j];
      if (first.kind == 1 && first.market != s.market && first.name == s.name && first.prevClose == s.prevClose) {
        twins_.push_back({i, j});
        break;
      }
    }
  }
  FollowTwins();
}

void MarketData::FollowTwins() {
  for (const auto& [twin, first] : twins_) {
    SimStock& s = stocks_[twin];
    const SimStock& f = stocks_[first];
    s.open = f.open;
    s.high = f.high;
    s.low = f.low;
    s.last = f.last;
    s.volume = f.volume;
    s.amount = f.amount;
    s.lastVolume = f.lastVolume;
    s.buyVolume = f.buyVolume;
    s.minute = f.minute;
    s.time = f.time;
  }
}

void MarketData::StepFutures() {
  // The futures markets' contracts walk on a generator of their own, so the
  // index futures and Hong Kong move as they did without them.
  struct Walker {
    std::mt19937_64* random;
    std::normal_distribution<double> drift{0.0, 0.4}, move{0.0, 0.002};
    std::uniform_int_distribution<int64_t> contracts{1, 80};
  };
  Walker indexFutures{&extraRandom_}, futuresMarkets{&futuresRandom_};
  for (SimStock& f : extras_) {
    if (f.multiplier <= 0) continue;
    Walker& w = f.group == kIndexFuturesTable ? indexFutures : futuresMarkets;
    if (!ClockTo(&f, steps_)) continue;
    const SimStock* under = nullptr;
    for (const SimStock& s : stocks_) {
      if (s.code == f.underlyingCode && s.market == f.underlyingMarket) under = &s;
    }
    f.basisDrift = std::clamp(f.basisDrift + w.drift(*w.random), -8.0, 8.0);
    double next = under ? under->last + (f.prevSettlement - under->prevClose) + f.basisDrift
                        : f.last * (1.0 + w.move(*w.random));
    next = RoundTo(std::clamp(next, f.prevSettlement * 0.9, f.prevSettlement * 1.1), kFuturesTick);
    const int64_t traded = w.contracts(*w.random);
    Trade(&f, next, traded);
    std::uniform_int_distribution<int64_t> change(-traded / 2, traded / 2);
    f.positionChange = std::max(change(*w.random), -f.openInterest);
    f.openInterest += f.positionChange;
    f.settlement = RoundTo(static_cast<double>(f.amount) / static_cast<double>(f.volume * f.multiplier), kFuturesTick);
    f.basis = under ? f.last - under->last : 0.0;
  }
  for (const auto& [continuous, contract] : continuous_) QuoteAs(&extras_[continuous], extras_[contract]);
}

void MarketData::SetHongKong(const HongKongSet& set) {
  std::lock_guard<std::mutex> hold(lock_);
  auto add = [&](const HongKongDef& def, int kind, int64_t group) {
    SimStock s{};
    s.code = def.code;
    s.name = def.name;
    s.initials = def.abb;
    s.market = kHongKongMarket;
    s.kind = kind;
    s.decimals = 3;
    s.prevClose = s.open = s.high = s.low = s.last = def.prevClose;
    s.prevSettlement = def.prevClose;
    s.group = group;
    extras_.push_back(s);
  };
  for (const HongKongDef& def : set.stocks) add(def, 2, def.board);
  for (const HongKongDef& def : set.indices) add(def, 1, kHongKongIndexTable);
  bSharesWithH_ = set.bSharesWithH;
  CountBreadth();
}

void MarketData::SetIndexFutures(const IndexFuturesSet& set) {
  std::lock_guard<std::mutex> hold(lock_);
  const size_t first = extras_.size();
  std::vector<IndexFutureDef> all = set.contracts;
  all.insert(all.end(), set.marketContracts.begin(), set.marketContracts.end());
  for (const IndexFutureDef& def : all) {
    SimStock s{};
    s.code = def.code;
    s.name = def.name;
    s.initials = def.abb;
    s.market = def.market;
    s.kind = 2;
    s.decimals = 2;
    s.group = def.market == kIndexFuturesMarket ? kIndexFuturesTable : 0;
    s.multiplier = def.multiplier;
    s.underlyingMarket = def.underlyingMarket;
    s.underlyingCode = def.underlyingCode;
    s.prevClose = def.prevClose;
    s.prevSettlement = def.prevSettlement;
    s.open = s.high = s.low = s.last = def.prevSettlement;
    s.openInterest = s.prevOpenInterest = def.prevOpenInterest;
    for (const SimStock& u : stocks_) {
      if (u.code == s.underlyingCode && u.market == s.underlyingMarket) s.basis = s.last - u.last;
    }
    extras_.push_back(s);
  }
  for (size_t i = 0; i < set.contracts.size(); ++i) {
    if (set.contracts[i].follows.empty()) continue;
    for (size_t j = 0; j < set.contracts.size(); ++j) {
      if (set.contracts[j].code != set.contracts[i].follows) continue;
      continuous_.push_back({first + i, first + j});
      extras_[first + i].quotesAs = set.contracts[j].code;
    }
  }
  for (const auto& [continuous, contract] : continuous_) QuoteAs(&extras_[continuous], extras_[contract]);
}

bool MarketData::ExtraList(int64_t listId, std::vector<SimStock>* out) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (listId == kBSharesWithH) {
    out->clear();
    for (const auto& [market, code] : bSharesWithH_) {
      for (const SimStock& s : stocks_) {
        if (s.code == code && s.market == market) out->push_back(s);
      }
    }
  } else if (listId == kHongKongMainBoard || listId == kHongKongGrowthBoard) {
    out->clear();
    for (const SimStock& s : extras_) {
      if (s.group == listId) out->push_back(s);
    }
  } else {
    return false;
  }
  for (SimStock& s : *out) {
    s.tradeDate = tradeDate_;
    s.origin = this;
  }
  return true;
}

std::vector<SimStock> MarketData::FieldTable(int64_t kind) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<SimStock> out;
  if (kind != kHongKongIndexTable && kind != kIndexFuturesTable) return out;
  for (const SimStock& s : extras_) {
    if (s.group != kind) continue;
    out.push_back(s);
    out.back().tradeDate = tradeDate_;
    out.back().origin = this;
  }
  return out;
}

std::vector<SimStock> MarketData::Instruments() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<SimStock> out = extras_;
  for (SimStock& s : out) {
    s.tradeDate = tradeDate_;
    s.origin = this;
  }
  return out;
}

bool MarketData::Find(const std::string& code, int market, SimStock* out) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const SimStock& s : stocks_) {
    if (s.code == code && s.market == market) {
      *out = s;
      out->tradeDate = tradeDate_;
      out->origin = this;
      return true;
    }
  }
  for (const std::vector<SimStock>* more : {&blocks_, &extras_}) {
    for (const SimStock& s : *more) {
      if (s.code == code && s.market == market) {
        *out = s;
        out->tradeDate = tradeDate_;
        out->origin = this;
        return true;
      }
    }
  }
  return false;
}

std::vector<SimStock> MarketData::All() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<SimStock> all = stocks_;
  for (SimStock& s : all) {
    s.tradeDate = tradeDate_;
    s.origin = this;
  }
  return all;
}

void MarketData::AddStocks(const std::vector<SimStock>& stocks) {
  std::lock_guard<std::mutex> hold(lock_);
  stocks_.insert(stocks_.end(), stocks.begin(), stocks.end());
  PairTwins();
  CountBreadth();
  RankPositions(&stocks_);
  DeriveBlocks();
}

void MarketData::RemoveStocks(const std::vector<std::string>& codes) {
  std::lock_guard<std::mutex> hold(lock_);
  std::erase_if(stocks_, [&](const SimStock& s) { return std::find(codes.begin(), codes.end(), s.code) != codes.end(); });
  PairTwins();
  CountBreadth();
  RankPositions(&stocks_);
  DeriveBlocks();
}

void MarketData::SetBlocks(const BlockSet& blocks) {
  std::lock_guard<std::mutex> hold(lock_);
  blocks_.clear();
  blockMembers_.clear();
  for (const BlockDef& def : blocks.blocks) {
    SimStock b{};
    b.code = def.code;
    b.name = def.name;
    b.market = kBlockMarket;
    b.kind = 1;
    b.decimals = 2;
    b.prevClose = b.open = b.high = b.low = b.last = def.baseLevel;
    b.blockCategory = def.category;
    b.memberListId = def.memberListId;
    blocks_.push_back(b);
    blockMembers_.push_back(def.members);
  }
  DeriveBlocks();
  // The day opens where the members opened.
  for (SimStock& b : blocks_) b.high = b.low = b.open;
  DeriveBlocks();
  for (SimStock& b : blocks_) b.levelVolume = b.last * static_cast<double>(b.volume);
}

std::vector<size_t> MarketData::MemberPositions(size_t block) const {
  std::map<std::pair<int, std::string>, size_t> at;
  for (size_t i = 0; i < stocks_.size(); ++i) at.emplace(std::make_pair(stocks_[i].market, stocks_[i].code), i);
  std::vector<size_t> out;
  for (const auto& member : blockMembers_[block]) {
    const auto found = at.find(member);
    if (found != at.end()) out.push_back(found->second);
  }
  return out;
}

void MarketData::DeriveBlocks() {
  if (blocks_.empty()) return;
  std::map<std::pair<int, std::string>, size_t> at;
  for (size_t i = 0; i < stocks_.size(); ++i) at.emplace(std::make_pair(stocks_[i].market, stocks_[i].code), i);
  for (size_t k = 0; k < blocks_.size(); ++k) {
    SimStock& b = blocks_[k];
    double lastRatio = 0, openRatio = 0, usual = 0;
    int64_t volume = 0, amount = 0, lastVolume = 0, buyVolume = 0;
    int count = 0, minute = 0;
    int32_t time = 0;
    b.advancers = b.decliners = 0;
    for (const auto& member : blockMembers_[k]) {
      const auto found = at.find(member);
      if (found == at.end()) continue;
      const SimStock& s = stocks_[found->second];
      if (s.prevClose <= 0) continue;
      ++count;
      lastRatio += s.last / s.prevClose;
      openRatio += s.open / s.prevClose;
      volume += s.volume;
      amount += s.amount;
      lastVolume += s.lastVolume;
      buyVolume += s.buyVolume;
      usual += UsualVolume(s);
      b.advancers += s.last > s.prevClose;
      b.decliners += s.last < s.prevClose;
      if (s.time != 0 && (s.minute > minute || (s.minute == minute && s.time > time))) {
        minute = s.minute;
        time = s.time;
      }
    }
    if (count == 0) continue;
    b.minute = minute;
    b.time = time;
    b.last = std::round(b.prevClose * lastRatio / count * 100.0) / 100.0;
    b.open = std::round(b.prevClose * openRatio / count * 100.0) / 100.0;
    b.high = std::max(b.high, b.last);
    b.low = std::min(b.low, b.last);
    b.volume = volume;
    b.amount = amount;
    b.lastVolume = lastVolume;
    b.buyVolume = buyVolume;
    b.usualVolume = usual;
  }
}

std::vector<SimStock> MarketData::Blocks(int category) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<SimStock> out;
  for (const SimStock& b : blocks_) {
    if (b.blockCategory != category) continue;
    out.push_back(b);
    out.back().tradeDate = tradeDate_;
    out.back().origin = this;
  }
  return out;
}

bool MarketData::BlockMembers(int64_t listId, std::vector<SimStock>* out) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (size_t k = 0; k < blocks_.size(); ++k) {
    if (blocks_[k].memberListId != listId) continue;
    out->clear();
    for (size_t i : MemberPositions(k)) {
      out->push_back(stocks_[i]);
      out->back().tradeDate = tradeDate_;
      out->back().origin = this;
    }
    return true;
  }
  return false;
}

std::string MarketData::HttpBase() const {
  std::lock_guard<std::mutex> guard(lock_);
  return httpBase_;
}

int MarketData::PoolResultCode() const {
  std::lock_guard<std::mutex> hold(lock_);
  return poolResultCode_;
}

void MarketData::SetPoolResultCode(int code) {
  std::lock_guard<std::mutex> hold(lock_);
  poolResultCode_ = code;
}

void MarketData::SetHttpBase(const std::string& base) {
  std::lock_guard<std::mutex> guard(lock_);
  httpBase_ = base;
}

int32_t MarketData::TradeDate() const {
  std::lock_guard<std::mutex> hold(lock_);
  return tradeDate_;
}

void MarketData::SetTradeDate(int32_t date) {
  std::lock_guard<std::mutex> hold(lock_);
  tradeDate_ = date;
}

int QuoteFieldWidth(int id) {
  if (id == 0) return 33;
  if (id == 1) return 7;
  if (id == 357) return 24;
  if (id == 807 || id == 808) return 1;
  if (In(id, 1001, 1011) || id == 1013 || id == 1016 || id == 2010 || id == 2011) return 2;
  static const int s64Singles[] = {9,   10,  11,  14,  15,  18,  19,  22,  23,  26,  27,  30,  31,  32,
                                   39,  43,  306, 351, 356, 402, 403, 406, 407, 410, 411, 414, 415, 418,
                                   419, 700, 701, 707, 1015, 2020, 5003, 5004, 5008, 5009, 5013, 5014,
                                   5018, 5019, 5023, 5024, 5028, 5029, 5033, 5034, 5500};
  for (int v : s64Singles) {
    if (id == v) return 8;
  }
  if (In(id, 850, 885) || In(id, 5038, 5041) || In(id, 5054, 5077)) return 8;
  static const int s32Singles[] = {2,    3,    33,   34,   36,   37,   38,   40,   41,   350,  706,
                                   1000, 1012, 1014, 2021, 2031, 4,    5,    6,    7,    8,    12,
                                   13,   16,   17,   20,   21,   24,   25,   28,   29,   35,   42,
                                   44,   45,   400,  401,  404,  405,  408,  409,  412,  413,  416,
                                   417};
  for (int v : s32Singles) {
    if (id == v) return 4;
  }
  if (In(id, 809, 811) || In(id, 2000, 2003) || In(id, 2041, 2043) || In(id, 5000, 5002) ||
      In(id, 5078, 5086) || In(id, 702, 705) || In(id, 800, 802) || In(id, 5042, 5053)) {
    return 4;
  }
  for (int base = 5005; base <= 5035; base += 5) {
    if (In(id, base, base + 2)) return 4;
  }
  return 0;
}

void PutStockKey(Bytes* out, const SimStock& stock) {
  PutFixedText(out, stock.code, 6);
  PutFixedText(out, stock.name, 24);
  PutU8(out, static_cast<uint64_t>(stock.decimals));
  PutU8(out, static_cast<uint64_t>(stock.market));
  PutU8(out, static_cast<uint64_t>(stock.kind));
}

namespace {

// The order-book level of a price or volume id: level 1..10, ask or bid,
// price or volume; false for other ids.
bool BookField(int id, int* level, bool* ask, bool* price) {
  int offset;
  if (In(id, 12, 31)) {
    *level = (id - 12) / 4 + 1;
    offset = (id - 12) % 4;
  } else if (In(id, 400, 419)) {
    *level = (id - 400) / 4 + 6;
    offset = (id - 400) % 4;
  } else {
    return false;
  }
  *price = offset < 2;
  *ask = offset == 0 || offset == 2;
  return true;
}

}  // namespace

int LimitPercent(const SimStock& s) {
  const bool growth = s.market == 2 && (s.code.rfind("300", 0) == 0 || s.code.rfind("301", 0) == 0);
  const bool star = s.market == 1 && s.code.rfind("688", 0) == 0;
  return s.kind == 2 && s.multiplier == 0 && (growth || star) ? 20 : 10;
}

bool DayLimits(const SimStock& s, double* up, double* down) {
  *up = *down = 0;
  if (s.kind == 1) return false;
  const double reference = s.multiplier > 0 ? s.prevSettlement : s.prevClose;
  if (reference <= 0) return false;
  // In units of the last decimal, so that a half rounds up exactly.
  const int64_t scale = std::llround(std::pow(10.0, std::clamp(s.decimals, 0, 6)));
  const int64_t units = std::llround(reference * static_cast<double>(scale));
  const int64_t percent = LimitPercent(s);
  *up = static_cast<double>((units * (100 + percent) + 50) / 100) / static_cast<double>(scale);
  *down = static_cast<double>((units * (100 - percent) + 50) / 100) / static_cast<double>(scale);
  return true;
}

void PutQuoteField(Bytes* out, const SimStock& s, int id) {
  const int width = QuoteFieldWidth(id);
  if (width == 0) return;
  if (id == 0) return PutStockKey(out, s);
  if (id == 1) {
    PutFixedText(out, s.code, 6);
    PutU8(out, static_cast<uint64_t>(s.market));
    return;
  }
  if (id == 357) return PutFixedText(out, s.name, 24);
  if (PutDerivedQuoteField(out, s, id)) return;
  // A contract's change is against its previous settlement.
  const double reference = s.multiplier > 0 ? s.prevSettlement : s.prevClose;
  const double change = s.last - reference;
  int64_t value = 0;
  int level = 0;
  bool ask = false, price = false;
  if (BookField(id, &level, &ask, &price)) {
    const BookLevel book = BookLevelOf(s, level, ask);
    value = price ? Price(book.price) : book.volume;
  } else {
    switch (id) {
      case 4: value = Price(s.prevClose); break;
      case 5: value = Price(s.open); break;
      case 6: value = Price(s.high); break;
      case 7: value = Price(s.low); break;
      case 8: value = Price(s.last); break;
      case 9: value = s.volume; break;
      case 10: value = s.lastVolume; break;
      case 11: value = s.amount; break;
      case 32: value = s.buyVolume; break;
      case 33: value = 10000; break;
      case 34: value = std::llround(change / reference * 10000.0); break;
      case 35: value = Price(change); break;
      case 41: value = std::llround((s.high - s.low) / reference * 10000.0); break;
      // A contract's amount counts its multiplier.
      case 42: if (s.blockCategory != 0) { value = Price(s.volume > 0 ? s.levelVolume / static_cast<double>(s.volume) : s.last); break; }
               value = s.volume > 0 ? Price(static_cast<double>(s.amount) / static_cast<double>(s.volume * (s.multiplier > 0 ? s.multiplier : 1))) : Price(s.last); break;
      case 44:
      case 45: {
        double up = 0, down = 0;
        DayLimits(s, &up, &down);
        value = Price(id == 44 ? up : down);
        break;
      }
      case 700: value = s.prevOpenInterest; break;
      case 701: value = s.openInterest; break;
      case 702: value = Price(s.settlement); break;
      case 703: value = Price(s.prevSettlement); break;
      case 704: value = Price(s.basis); break;
      case 706: value = s.positionChange; break;
      case 707: value = s.openInterest - s.prevOpenInterest; break;
      case 1001: value = s.advancers; break;
      case 1003: value = s.decliners; break;
      default: value = 0; break;
    }
  }
  PutBE(out, static_cast<uint64_t>(value), width);
}

std::vector<SimStock> DatasetStocksBeside(const StockDataset& dataset, const MarketData& known) {
  std::vector<SimStock> out;
  for (const DatasetRow& row : CurrentDictionaryRows(dataset)) {
    SimStock s{};
    if (row.prevClose <= 0 || known.Find(row.code, row.market, &s)) continue;
    s = SimStock{};
    s.code = row.code;
    s.name = row.name;
    s.initials = row.abb;
    s.market = row.market;
    s.kind = row.type;
    s.decimals = DatasetPriceDecimals(row);
    s.prevClose = s.open = s.high = s.low = s.last = row.prevClose;
    out.push_back(s);
  }
  return out;
}

}  // namespace simbroker
