// The simulated brokerage's trade service: one POST per request on
// "http://127.0.0.1:<port><path>", the terminal's trade protocol, and two
// simulated accounts behind it, served side by side.
//
// Account: type 0, account "880001", trade password "135790", fund password
// "246810", shareholder codes 沪A "A123456789", 深A "0123456789", 沪B
// "C123456789" and 深B "2123456789", cash 100,000.00; the stocks of the
// market it is given (TradeServiceOptions::market), else fixed stocks in
// markets 1, 2, 3 and 4 (600003 stands at its upper limit with no asks,
// 600004 offers its first ask at "0.00", 600005 trades at its previous close
// 10.00); a buy when nobody sells (no ask) is refused, an order priced
// beyond the stock's day's limits too, a fund of the market ("01", and the
// order form's "31"/"32") with "1045" 演示券商不交易基金, and once the
// market's day is over every new order with "1042" 非交易时间; a sell may
// sell only the shares no open sell holds; holdings (what the fills leave);
// six of today's orders (two open, so cancellable); deals, fund flow,
// allotments; banks "01"
// (转入 flag "1", 转出 "0") and "02" (转入 "3", 转出 "2") with bank password
// "888888"; its history: two buys (orders 901 and 902), a transfer in, and
// the fund flow of its transfers and fills, ending at its cash. A transfer
// made here is recorded at the market's clock (TradeMarket::ClockTime).
// A second account, "880002" (trade password "112233", fund password
// "445566", bank password "666666"), has only the 沪A shareholder code
// "A987654321" and the banks "03" (转入 "0", 转出 "1") and "04" (转入 "2",
// 转出 "3"), and a book of its own: 50,000.00 transferred in through "03",
// then one 沪A buy of 500 shares (order 903), held. Each account keeps its
// own cash, holdings, orders, fills, transfers and fund flow; order numbers
// run across both.
//
// Session token (reply header bytes 23-47): a "39" reply issues a captcha
// session, a "07" reply (which must carry that session and its code) a login
// session of its own to every sign-in, which every other request must carry
// while token checking is on. A request is answered for its session's
// account (the account and password it carries are checked against it); a
// session this run of the service never issued, an earlier run's too, gets
// "9999" 会话已失效，请重新登录. With token checking off, a request is
// answered for the account it carries: its account field, or the
// shareholder code of an order or a cancel.
//
// Every decoded request is logged; faults can be armed per function code.
// Threads: one accepting thread and one thread per connection; every public
// function may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace simtrade {

// A stock as the market quotes it now. Prices in thousandths of a yuan, on
// the stock's own tick: an A share's on whole cents (6.75 is 6750), a B
// share's on thousandths (0.742 is 742). A level without an order has price
// and volume 0 (a stock at its upper limit has no asks).
struct TradeQuote {
  std::string code;
  std::string name;
  int market = 0;  // the trade's market: 1 沪A, 2 深A, 3 沪B, 4 深B
  long long last = 0;
  long long prevClose = 0;
  long long ask[5] = {};
  long long askVolume[5] = {};
  long long bid[5] = {};
  long long bidVolume[5] = {};
  bool firstAskReadsZero = false;  // the order information shows the first ask as "0.00"
  // The day's limits, on the stock's tick; 0: 10% either side of the
  // previous close, rounded half up to the tick.
  long long upLimit = 0;
  long long downLimit = 0;
};

// The market the service trades in. Called from the service's threads with
// the service's lock held; an implementation must not call back into it.
class TradeMarket {
 public:
  virtual ~TradeMarket() = default;
  // The tradable stock (A or B share) of this code; false for an unknown
  // code, an index, a block or a fund.
  virtual bool Quote(const std::string& code, TradeQuote* out) const = 0;
  // The code is a fund of the market, which the service does not trade: an
  // order for it, and the order form's question, are refused as such.
  virtual bool IsFund(const std::string& /*code*/) const { return false; }
  // The stocks the demo account starts with: [0] a 沪A stock held (1,000
  // shares, one of today's fills and an open sell), [1] a 深A stock held
  // (500), [2] a 沪A stock with an open buy, [3] a 深A stock bought today.
  virtual std::vector<std::string> StartingCodes() const = 0;
  // The market's day is over (its clock has reached the close): the service
  // answers new orders as the closed-market fault does; open orders stay.
  virtual bool DayOver() const { return false; }
  // hhmmss of the market's clock now (a bank transfer is recorded at it);
  // empty for a market without a clock, whose service takes this
  // computer's time of day.
  virtual std::string ClockTime() const { return std::string(); }
};

struct TradeServiceOptions {
  int port = 0;                  // 0: any free port
  std::string path = "/trade";   // requests to other paths get 404
  int pageSize = 1000;           // rows per page of every list
  bool checkToken = true;        // requests other than "39"/"07" need the login session
  int extraBanks = 0;            // banks added after the two (to exercise a client's bound)
  std::string today = "20240315";  // date of today's orders and deals; the history lies in the week before
  bool recentPriceColumn = false;  // order information names its current-price column "最近价格"
  // The market traded in: orders are priced against its current bid and
  // ask, open orders fill when it reaches them, holdings are valued at its
  // last price. Null: the service's own fixed stocks (600001 甲钢股份 …,
  // 600003 at its upper limit with no asks, 600004 offering its first ask
  // at "0.00"), whose prices never move.
  std::shared_ptr<const TradeMarket> market;
};

enum class TradeFault {
  kNone,
  kNoAnswer,          // read the request, never answer (until the client goes or the service stops)
  kCloseEarly,        // Content-Length says more than is sent, then close
  kEmptyBody,         // 200 with an empty body
  kOneFieldRecord,    // reply body "0000" 0x00 0x01
  kStatedTooLong,     // the cipher head states more plain bytes than are sent
  kBodyLengthTooLong, // header body length larger than the plain body
  kShortReply,        // a reply of 40 bytes
  kWrongKey,          // enciphered with another key
  kDelay,             // answer after delayMs
  kHold,              // answer once ReleaseTradeReplies is called (or the service stops)
  kSessionExpired,    // "9999"/"会话已失效，请重新登录"
  kMarketClosed,      // a new order ("01", "31"/"32"): "1042"/"非交易时间", as after the market's close
};

struct LoggedRequest {
  std::string code;
  int page = 0;
  std::vector<std::string> fields;
  std::string token;
  std::string replyCode;  // record 1 field 1 of the answer (empty when a fault replaced it)
};

class TradeService;

// This computer's date, yyyymmdd: the programs' trade day, so that the
// account's history falls within the dates the history pages ask for first.
std::string LocalTradeDay();

// Starts the service; null when the port cannot be bound.
TradeService* RunTradeService(const TradeServiceOptions& options);
// Stops it: closes the port, ends every connection, joins every thread, frees.
void StopTradeService(TradeService* service);

int TradeServicePort(TradeService* service);
// "http://127.0.0.1:<port><path>"
std::string TradeServiceAddress(TradeService* service);
// The element for res\server.data: "<PCTrade>http://127.0.0.1:<port><path></PCTrade>".
std::string TradeServiceServerDataLine(const TradeServiceOptions& options, int port);

// Arms a fault for requests of the function code ("" for any): for the next
// `times` such requests (-1: until cleared). kDelay waits delayMs first.
void InjectTradeFault(TradeService* service, const std::string& code, TradeFault fault, int times = 1,
                      int delayMs = 0);
// Replies held by kHold: how many wait now, and letting all of them go.
// A test waits until the count shows its request held, looks at the client
// while it waits, then releases it.
int HeldTradeReplies(TradeService* service);
void ReleaseTradeReplies(TradeService* service);

void ClearTradeFaults(TradeService* service);
void SetTradePageSize(TradeService* service, int pageSize);
void SetTradeTokenCheck(TradeService* service, bool on);

std::vector<LoggedRequest> TradeServiceLog(TradeService* service);
// The last captcha issued (for tests that log in without the client's table).
std::string TradeServiceCaptcha(TradeService* service);
// The trade password of the latest sign-in's account (880001 before any).
std::string TradeServicePassword(TradeService* service);

// The account of the latest sign-in (880001 before any) as the service holds
// it, for checks that do not go through the client.
struct TradeAccountHolding {
  std::string code;
  long long shares = 0;
  long long available = 0;  // not under open sell orders
};
struct TradeAccountOrder {
  int number = 0;
  std::string code;
  int side = 0;          // 0 buy, 1 sell
  long long price = 0;   // thousandths of a yuan
  long long quantity = 0;
  long long filled = 0;
  std::string status;    // 已成 未成 已撤
};
struct TradeAccountSnapshot {
  std::string account;
  long long cash = 0;  // cents
  std::vector<TradeAccountHolding> holdings;
  std::vector<TradeAccountOrder> orders;
};
TradeAccountSnapshot TradeServiceAccount(TradeService* service);
void SetTradeRecentPriceColumn(TradeService* service, bool on);

}  // namespace simtrade
