// The trade service's state, shared by its sources (trade_service.cpp: start,
// stop, connections and the library's functions; trade_requests.cpp: the
// requests and the book they act on): the records of stocks, holdings,
// orders, deals, accounts and faults, and the TradeService that holds them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/simbroker/trade/trade_service.h"
#include "tools/simbroker/trade/trade_wire.h"

namespace simtrade {

using Row = std::vector<std::string>;

// One of the fixed stocks of a service without a market.
struct Stock {
  std::string code;
  std::string name;
  int market;
  long long last;       // thousandths of a yuan, as TradeQuote's
  long long prevClose;
  int askKind = 0;      // 0 five asks, 1 none (at the upper limit), 2 the first ask reads 0.00
};

// Prices are kept in thousandths of a yuan (on the stock's tick), money in
// cents. What `quantity` shares at `price` come to, in cents, a half cent
// away from zero (only an odd lot of a B share has one).
inline long long AmountOf(long long price, long long quantity) {
  const long long thousandths = price * quantity;
  return thousandths >= 0 ? (thousandths + 5) / 10 : -((5 - thousandths) / 10);
}

// A holding keeps what its shares cost together, in cents: the sum of its
// fills is exact, and the pages round the average a share only to show it
// (1,000 at 6.75 and 100 at 6.96: 6.769… a share, shown 6.77; kept a share
// in whole cents it would lose 0.009 a share). What of it is free to sell is
// never kept: it is the shares less what the open sells still hold
// (AvailableShares), so that no fill, cancel or order can let two orders
// sell the same shares.
struct Holding {
  std::string code;
  long long shares;
  long long cost;  // cents, all the shares held together
};

struct Order {
  int number;
  std::string date;
  std::string code;
  int side;  // 0 buy, 1 sell
  long long price;  // thousandths of a yuan
  long long quantity;
  long long filled;
  std::string status;  // 已成 未成 已撤
  std::string holder;
  int market;
};

struct Deal {
  std::string date;
  int order;
  std::string code;
  int side;
  long long price;  // thousandths of a yuan
  long long quantity;
};

struct Bank {
  std::string code, name, account, inFlag, outFlag;
};

struct Transfer {
  std::string date, time, bankCode, direction;
  long long amount;  // cents
};

struct FundFlow {
  std::string date, summary;
  long long amount, balance;  // cents
};

// What an account holds and did: its cash, holdings, orders (the history's
// before today's), fills, bank transfers and the fund flow they make.
//
// Invariants (BookIsSound), kept by every request that changes a book:
// each holding's shares are at least what its open sells still hold, and
// the cash at least what the open buys hold. An order is refused when it
// would break them; a fill of an open order takes from the holding or the
// cash only what that order held.
struct Book {
  long long cash = 0;  // cents
  std::vector<Holding> holdings;
  std::vector<Order> orders;
  std::vector<Deal> deals;
  std::vector<Transfer> transfers;
  std::vector<FundFlow> flows;
};

// The fund flow of a book's transfers and fills in date order (a day's
// transfers before its fills), its balances ending at the book's cash.
void LinkFundFlow(Book* book);

// The holdings the book's fills leave, replayed in date order (a day's in
// the order listed) in place of any it had: a buy adds its shares and its
// amount, a sell takes its shares off at the average cost.
void HoldingsOfDeals(Book* book);

// Adds one fill to the book's holding of code (made when missing): a buy
// adds its shares and amount to the cost, a sell takes its shares off and
// leaves the shares kept at their average cost. Cash is the caller's.
void HoldFill(Book* book, const std::string& code, int side, long long price, long long quantity);

// The unfilled shares of the book's open sells of code.
long long SharesUnderOpenSells(const Book& book, const std::string& code);

// The shares of the holding no open sell holds: what a new sell may sell.
long long AvailableShares(const Book& book, const Holding& holding);

// Cash under the book's open buys, in cents.
long long FrozenCash(const Book& book);

// The book keeps its invariants (see Book).
bool BookIsSound(const Book& book);

// One account the service knows: its credentials, shareholder codes by
// market, banks and book. Requests act on it through the sessions signed in
// to it.
struct SimAccount {
  std::string account, password, fundPassword, bankPassword;
  std::map<int, std::string> holders;
  std::vector<Bank> banks;
  Book book;
};

struct Fault {
  std::string code;
  TradeFault fault;
  int times;
  int delayMs;
};

// What the connection thread does with the reply bytes.
struct Answer {
  std::string wire;  // the HTTP body
  TradeFault fault = TradeFault::kNone;
  int delayMs = 0;
};


// The accounts' history lies within the last week before options.today, so
// that the history pages show it by default: the two earlier buys, the bank
// transfers and an allotment number, so many days back; the second
// account's one buy.
constexpr int kFirstDealDaysBack = 6;
constexpr int kTransferDaysBack = 5;
constexpr int kSecondDealDaysBack = 3;
constexpr int kOtherAccountDealDaysBack = 4;

// yyyymmdd, days earlier; the text unchanged when it is not eight digits.
std::string DaysBefore(const std::string& day, int days);

class TradeService {
 public:
  explicit TradeService(const TradeServiceOptions& options);
  ~TradeService();
  bool Start();
  void Stop();

  Answer Process(const std::string& received);

  TradeServiceOptions options;
  int port = 0;
  std::mutex lock;  // guards everything below
  std::vector<LoggedRequest> log;
  std::vector<Fault> faults;
  std::string captcha;                                 // the last code issued
  std::map<std::string, std::string> captchaSessions;  // token -> code
  std::map<std::string, size_t> loginSessions;         // token -> its account's index in accounts
  std::string run;  // eight digits of this run in every token: an earlier run's sessions do not exist here
  int nextToken = 1;
  int nextCaptcha = 4821;
  std::vector<Stock> stocks;
  int nextOrder = 1007;              // order numbers run across the accounts
  std::vector<SimAccount> accounts;  // [0] 880001, [1] 880002
  size_t lastLogin = 0;              // whose is the latest sign-in (TradeServiceAccount)

  // Sockets.
  int listenFd = -1;
  int wakePipe[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  std::condition_variable released;  // kHold replies wait on it, with lock
  int held = 0;                      // replies waiting now (lock)
  unsigned releases = 0;             // ReleaseTradeReplies calls (lock)
  std::thread acceptThread;
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex threadsLock;
  std::vector<Connection> connections;  // finished ones are joined by the accepting thread

 private:
  void AcceptLoop();
  void Serve(int fd);
  bool WaitReadable(int fd, int timeoutMs);
  ReplyTable Dispatch(const DecodedRequest& request, std::string* token);
  ReplyTable Page(ReplyTable table, int page);
  // The stock's quote now: the market's, else the fixed stock's, with its
  // day's limits (10% either side of the previous close where the market
  // gives none).
  bool QuoteOf(const std::string& code, TradeQuote* out) const;
  std::string NameOf(const std::string& code) const;
  // The trade market of the stock (1 沪A … 4 深B); 0 for an unknown code.
  int MarketOf(const std::string& code) const;
  // "CAP"/"SES", the run and the next number: 23 characters.
  std::string NewToken(const char* kind);
  // The account a request past the sign-in is answered for: its session's
  // while the token check is on (null: no such session); with the check
  // off, the account it names, an order or a cancel by its shareholder code
  // (a name nobody has: the first account, whose checks refuse it).
  SimAccount* AccountOf(const DecodedRequest& request);
  // Open orders of every account that the market has reached fill at its price.
  void MatchOpenOrders();
  // The refusal of a code QuoteOf does not know: a fund's own (the service
  // trades none), else unknownCode with "证券代码不存在".
  ReplyTable NotTraded(const std::string& code, const char* unknownCode) const;
  // hhmmss now: the market's clock, else this computer's time of day.
  std::string ClockTime() const;
  // The accounts' books in the market's stocks (first 880001's, then
  // 880002's); unchanged when the market lacks one of the codes.
  void StartingBooks(const std::vector<std::string>& codes, const std::map<int, std::string>& firstHolders,
                     Book* first, Book* second);
  void Fill(Book& book, Order& order, long long price);
  Row OrderRow(const Order& order) const;
  ReplyTable Login(const DecodedRequest& request, std::string* token);
  ReplyTable PlaceOrder(SimAccount& a, const DecodedRequest& request);
  ReplyTable Cancel(SimAccount& a, const DecodedRequest& request);
  ReplyTable DoOrderInfo(SimAccount& a, const DecodedRequest& request);
  ReplyTable DoTransfer(SimAccount& a, const DecodedRequest& request);
  ReplyTable ChangePassword(SimAccount& a, const DecodedRequest& request);
  ReplyTable Query(SimAccount& a, const DecodedRequest& request);
  ReplyTable OrderList(const Book& book, const DecodedRequest& request, bool dealsWanted);
};

}  // namespace simtrade
