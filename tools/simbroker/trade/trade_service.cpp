// The trade service's life: the starting book, the listening socket, one
// thread per connection, and the functions of trade_service.h. The requests
// are answered in trade_requests.cpp.
#include "tools/simbroker/trade/trade_service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "tools/simbroker/trade/trade_service_state.h"

namespace simtrade {

std::string LocalTradeDay() {
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

std::string DaysBefore(const std::string& day, int days) {
  if (day.size() != 8) return day;
  std::tm date{};
  date.tm_year = std::atoi(day.substr(0, 4).c_str()) - 1900;
  date.tm_mon = std::atoi(day.substr(4, 2).c_str()) - 1;
  date.tm_mday = std::atoi(day.substr(6, 2).c_str()) - days;
  date.tm_hour = 12;
  const time_t at = timegm(&date);
  std::tm out{};
  gmtime_r(&at, &out);
  char text[40];
  std::snprintf(text, sizeof text, "%04d%02d%02d", out.tm_year + 1900, out.tm_mon + 1, out.tm_mday);
  return text;
}

TradeService::TradeService(const TradeServiceOptions& opts) : options(opts) {
  // Every run its own eight digits, different for each service of a process:
  // a terminal still carrying a session of an earlier run is refused as
  // expired, never taken for the account that got the same number since.
  static const unsigned seed = std::random_device{}();
  static std::atomic<unsigned> runs{0};
  char digits[16];
  snprintf(digits, sizeof(digits), "%08u", (seed + runs++) % 100000000u);
  run = digits;
  stocks = {{"600001", "甲钢股份", 1, 10500, 10300},
            {"600002", "乙能源", 1, 20120, 20000},
            {"000002", "丙地产", 2, 12340, 12500},
            {"000001", "丁银行", 2, 10880, 10800},
            {"200002", "戊电器B", 4, 8560, 8500},
            {"900901", "庚机B股", 3, 520, 510},
            {"600003", "辛科技", 1, 11000, 10000, 1},
            {"600004", "壬药业", 1, 15200, 15000, 2},
            {"600005", "癸电力", 1, 10000, 10000}};
  const std::string& t = options.today;
  const std::map<int, std::string> holders = {
      {1, "A123456789"}, {2, "0123456789"}, {3, "C123456789"}, {4, "2123456789"}};
  // 880001: the holdings are what its fills leave (HoldingsOfDeals below):
  // 600001 900 + 100, 000002 600 - 100, 000001 100; its cash is 100,000.00
  // after them.
  Book first;
  first.cash = 10000000;
  first.orders = {{901, DaysBefore(t, kFirstDealDaysBack), "600001", 0, 9800, 900, 900, "已成", holders.at(1), 1},
                  {902, DaysBefore(t, kSecondDealDaysBack), "000002", 0, 13000, 600, 600, "已成", holders.at(2), 2},
                  {1001, t, "600001", 0, 10520, 100, 100, "已成", holders.at(1), 1},
                  {1002, t, "000002", 1, 12340, 100, 100, "已成", holders.at(2), 2},
                  {1003, t, "600002", 0, 19900, 200, 0, "未成", holders.at(1), 1},
                  {1004, t, "000001", 0, 10890, 100, 100, "已成", holders.at(2), 2},
                  {1005, t, "600001", 1, 11000, 100, 0, "未成", holders.at(1), 1},
                  {1006, t, "000002", 0, 12000, 100, 0, "已撤", holders.at(2), 2}};
  first.deals = {{DaysBefore(t, kFirstDealDaysBack), 901, "600001", 0, 9800, 900},
                 {DaysBefore(t, kSecondDealDaysBack), 902, "000002", 0, 13000, 600},
                 {t, 1001, "600001", 0, 10510, 100},
                 {t, 1002, "000002", 1, 12350, 100},
                 {t, 1004, "000001", 0, 10890, 100}};
  first.transfers = {{DaysBefore(t, kTransferDaysBack), "100000", "01", "转入", 5000000}};
  // 880002 (沪A only): 50,000.00 transferred in, then one buy of 600002.
  const std::string other = "A987654321";
  Book second;
  second.orders = {{903, DaysBefore(t, kOtherAccountDealDaysBack), "600002", 0, 19600, 500, 500, "已成", other, 1}};
  second.deals = {{DaysBefore(t, kOtherAccountDealDaysBack), 903, "600002", 0, 19600, 500}};
  second.transfers = {{DaysBefore(t, kTransferDaysBack), "100000", "03", "转入", 5000000}};
  std::vector<Bank> banks = {{"01", "甲银行", "6222000011112222", "1", "0"},
                             {"02", "乙银行", "6228000033334444", "3", "2"}};
  for (int i = 0; i < options.extraBanks; ++i) {
    char code[16];
    snprintf(code, sizeof(code), "%02d", 3 + i);
    banks.push_back({code, "备用银行" + std::to_string(i + 1), "62100000" + std::to_string(1000 + i), "0", "0"});
  }
  if (options.market) StartingBooks(options.market->StartingCodes(), holders, &first, &second);
  second.cash = 5000000 - AmountOf(second.deals[0].price, second.deals[0].quantity);
  for (Book* book : {&first, &second}) {
    HoldingsOfDeals(book);
    LinkFundFlow(book);
  }
  accounts = {{"880001", "135790", "246810", "888888", holders, banks, first},
              {"880002", "112233", "445566", "666666", {{1, other}},
               {{"03", "丙银行", "6217000055556666", "0", "1"}, {"04", "丁银行", "6215000077778888", "2", "3"}},
               second}};
}

TradeService::~TradeService() {
  for (int fd : {listenFd, wakePipe[0], wakePipe[1]}) {
    if (fd >= 0) close(fd);
  }
}

bool TradeService::Start() {
  if (pipe(wakePipe) != 0) return false;
  listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd < 0) return false;
  int yes = 1;
  setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
  if (listen(listenFd, 32) != 0) return false;
  socklen_t length = sizeof(address);
  getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  acceptThread = std::thread([this] { AcceptLoop(); });
  return true;
}

void TradeService::Stop() {
  stopping = true;
  {
    std::lock_guard<std::mutex> guard(lock);
    released.notify_all();
  }
  if (wakePipe[1] >= 0) {
    char byte = 1;
    (void)!write(wakePipe[1], &byte, 1);
  }
  if (acceptThread.joinable()) acceptThread.join();
  // Nothing is accepted any more: a new connection is refused at once rather
  // than left waiting until the last connection's thread has ended.
  if (listenFd >= 0) {
    close(listenFd);
    listenFd = -1;
  }
  std::vector<Connection> threads;
  {
    std::lock_guard<std::mutex> guard(threadsLock);
    threads.swap(connections);
  }
  for (auto& connection : threads) connection.thread.join();
}

bool TradeService::WaitReadable(int fd, int timeoutMs) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
  int ready = poll(fds, 2, timeoutMs);
  if (ready <= 0 || stopping) return false;
  return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void TradeService::AcceptLoop() {
  while (!stopping) {
    if (!WaitReadable(listenFd, 1000)) continue;
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(threadsLock);
    for (auto it = connections.begin(); it != connections.end();) {
      if (!*it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      it = connections.erase(it);
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    connections.push_back({std::thread([this, fd, done] {
                             Serve(fd);
                             *done = true;
                           }),
                           done});
  }
}

namespace {

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::string HttpHead(const char* status, size_t contentLength) {
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(contentLength) + "\r\nConnection: close\r\n\r\n";
}

}  // namespace

void TradeService::Serve(int fd) {
  std::string data;
  size_t headerEnd = std::string::npos;
  char chunk[4096];
  while (headerEnd == std::string::npos && data.size() < 16384) {
    if (!WaitReadable(fd, 10000)) break;
    ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) break;
    data.append(chunk, static_cast<size_t>(n));
    headerEnd = data.find("\r\n\r\n");
  }
  if (headerEnd == std::string::npos) {
    close(fd);
    return;
  }
  std::string head = data.substr(0, headerEnd);
  std::string lower = head;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  long long contentLength = 0;
  size_t at = lower.find("\r\ncontent-length:");
  if (at != std::string::npos) contentLength = atoll(head.c_str() + at + 17);
  std::string requestLine = head.substr(0, head.find("\r\n"));
  bool post = requestLine.rfind("POST ", 0) == 0;
  std::string target = requestLine.substr(requestLine.find(' ') + 1);
  target = target.substr(0, target.find(' '));
  if (!post || target != options.path || contentLength < 0 || contentLength > 65536) {
    SendAll(fd, HttpHead("404 Not Found", 0));
    close(fd);
    return;
  }
  std::string body = data.substr(headerEnd + 4);
  while (body.size() < static_cast<size_t>(contentLength)) {
    if (!WaitReadable(fd, 10000)) break;
    ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) break;
    body.append(chunk, static_cast<size_t>(n));
  }
  body.resize(std::min(body.size(), static_cast<size_t>(contentLength)));
  Answer answer = Process(body);
  switch (answer.fault) {
    case TradeFault::kNoAnswer:
      // Hold the connection until the client gives up or the service stops.
      while (!stopping) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (poll(fds, 2, 1000) > 0 && (fds[1].revents != 0 || recv(fd, chunk, sizeof(chunk), 0) <= 0)) break;
      }
      close(fd);
      return;
    case TradeFault::kDelay: {
      pollfd wake = {wakePipe[0], POLLIN, 0};
      poll(&wake, 1, answer.delayMs);
      break;
    }
    case TradeFault::kHold: {
      std::unique_lock<std::mutex> guard(lock);
      ++held;
      const unsigned at = releases;
      released.wait(guard, [&] { return stopping || releases != at; });
      --held;
      break;
    }
    case TradeFault::kEmptyBody:
      answer.wire.clear();
      break;
    case TradeFault::kCloseEarly:
      SendAll(fd, HttpHead("200 OK", answer.wire.size() + 64) + answer.wire.substr(0, answer.wire.size() / 2));
      close(fd);
      return;
    default:
      break;
  }
  if (!stopping) SendAll(fd, HttpHead("200 OK", answer.wire.size()) + answer.wire);
  shutdown(fd, SHUT_WR);
  close(fd);
}

TradeService* RunTradeService(const TradeServiceOptions& options) {
  auto service = std::make_unique<TradeService>(options);
  if (!service->Start()) {
    service->Stop();
    return nullptr;
  }
  return service.release();
}

void StopTradeService(TradeService* service) {
  if (service == nullptr) return;
  service->Stop();
  delete service;
}

int TradeServicePort(TradeService* service) { return service->port; }

std::string TradeServiceAddress(TradeService* service) {
  return "http://127.0.0.1:" + std::to_string(service->port) + service->options.path;
}

std::string TradeServiceServerDataLine(const TradeServiceOptions& options, int port) {
  return "<PCTrade>http://127.0.0.1:" + std::to_string(port) + options.path + "</PCTrade>";
}

void InjectTradeFault(TradeService* service, const std::string& code, TradeFault fault, int times, int delayMs) {
  std::lock_guard<std::mutex> guard(service->lock);
  service->faults.push_back({code, fault, times, delayMs});
}

int HeldTradeReplies(TradeService* service) {
  std::lock_guard<std::mutex> guard(service->lock);
  return service->held;
}

void ReleaseTradeReplies(TradeService* service) {
  std::lock_guard<std::mutex> guard(service->lock);
  ++service->releases;
  service->released.notify_all();
}

void ClearTradeFaults(TradeService* service) {
  std::lock_guard<std::mutex> guard(service->lock);
  service->faults.clear();
}

void SetTradePageSize(TradeService* service, int pageSize) {
  std::lock_guard<std::mutex> guard(service->lock);
  service->options.pageSize = pageSize;
}

void SetTradeTokenCheck(TradeService* service, bool on) {
  std::lock_guard<std::mutex> guard(service->lock);
  service->options.checkToken = on;
}

std::vector<LoggedRequest> TradeServiceLog(TradeService* service) {
  std::lock_guard<std::mutex> guard(service->lock);
  return service->log;
}

std::string TradeServiceCaptcha(TradeService* service) {
  std::lock_guard<std::mutex> guard(service->lock);
  return service->captcha;
}

TradeAccountSnapshot TradeServiceAccount(TradeService* service) {
  std::lock_guard<std::mutex> guard(service->lock);
  const SimAccount& a = service->accounts[service->lastLogin];
  TradeAccountSnapshot snapshot;
  snapshot.account = a.account;
  snapshot.cash = a.book.cash;
  for (const auto& holding : a.book.holdings)
    snapshot.holdings.push_back({holding.code, holding.shares, AvailableShares(a.book, holding)});
  for (const auto& order : a.book.orders)
    snapshot.orders.push_back({order.number, order.code, order.side, order.price, order.quantity, order.filled, order.status});
  return snapshot;
}

void SetTradeRecentPriceColumn(TradeService* service, bool on) {
  std::lock_guard<std::mutex> guard(service->lock);
  service->options.recentPriceColumn = on;
}

std::string TradeServicePassword(TradeService* service) {
  std::lock_guard<std::mutex> guard(service->lock);
  return service->accounts[service->lastLogin].password;
}

}  // namespace simtrade

