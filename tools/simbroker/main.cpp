// simbroker: the simulated brokerage on loopback, for demos and manual tests.
// One program serves everything the terminal talks to: market data, history
// data, the HTTP services (sign-in chain, pages, update service) and the
// trade service.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/simbroker/block_boards.h"
#include "tools/simbroker/block_data.h"
#include "tools/simbroker/dictionary_service.h"
#include "tools/simbroker/history_server.h"
#include "tools/simbroker/http/sim_http_cli.h"
#include "tools/simbroker/http/sim_http_services.h"
#include "tools/simbroker/market_server.h"
#include "tools/simbroker/minute_tick_replies.h"
#include "tools/simbroker/page_stocks.h"
#include "tools/simbroker/stock_dataset.h"
#include "tools/simbroker/trade_market.h"
#include "tools/simbroker/trade/trade_service.h"

namespace {

constexpr int kDefaultTradePort = 8890;

void PrintHelp() {
  std::printf(
      "simbroker: the simulated brokerage, serving on 127.0.0.1 only.\n"
      "\n"
      "Servers and ports:\n"
      "  market data (framed TCP, challenge and every request type)   --quote-port N   (default 8110)\n"
      "                                    --quote-bind ADDRESS  loopback address it listens on (default 127.0.0.1)\n"
      "  dictionary repair (HTTP POST /quote, own endpoint)           --dict-port N    (default 0: off)\n"
      "  history data \"DownCenter\" (framed TCP)                      --history-port N (default 8111; 0: off)\n"
      "\n"
      "Data:\n"
      "  --stocks FILE       the stock data set (default: the committed data/stocks.txt); its stocks\n"
      "                      trade in the simulated market beside the fixed ones (funds and B shares\n"
      "                      with three price decimals, the rest with two)\n"
      "  --blocks FILE       the blocks (default: the committed data/blocks.txt): industry (1011),\n"
      "                      region (1010) and concept (1016) blocks, each an index of its member\n"
      "                      stocks (level from the members' mean change, volume and amount summed,\n"
      "                      field 1015 its member-list id) that trades like a stock of market 1\n"
      "  --hongkong FILE     Hong Kong (default: the committed data/hongkong.txt): market 3, prices with\n"
      "                      three decimals; the main-board (1813) and growth-board (1814) stocks, the\n"
      "                      indices 恒生指数, 国企指数 and 红筹指数 (the '-' field table, type 45) and\n"
      "                      the B shares with an H listing (99992005). Their records also carry the\n"
      "                      previous close as field 703 and 0 as field 701; type 67 answers their ticks\n"
      "  --futures FILE      the futures (default: the committed data/index_futures.txt): the index\n"
      "                      futures of market 7, the '.' field table (type 46): IFLX00 (当月连续,\n"
      "                      quoting as the current month) and IF/IH/IC contracts following their index\n"
      "                      at the day's basis; and the contracts of the futures markets, in the code\n"
      "                      dictionary: IM2404 (market 19, following 中证1000) and CU2405 (market 4, a\n"
      "                      commodity walking alone). Every contract: fields 700/701 previous and\n"
      "                      current open interest, 702 settlement (the day's average), 703 previous\n"
      "                      settlement, 704 basis (last minus the index's last), 706 the latest\n"
      "                      trade's and 707 the day's open-interest change; its minute points carry\n"
      "                      the open interest as id 8, its bars as field 11 (no ex-rights); type 67\n"
      "                      answers its futures ticks (6 and 7 the contracts opened and closed, 8\n"
      "                      the trade's kind: an open, a close or a change of hands by side)\n"
      "  Every record: field 10 the volume of the latest trade, 32 the day's buy-side volume.\n"
      "  Stocks and blocks: 852/858/864/870 the net inflows of super-large, large, medium and small\n"
      "  orders (852 + 858 the main force's 879, 864 + 870 its other side).\n"
      "  Market information (type 3) announces markets 1, 2, 3, 4, 7 and 19; the HTTP side's\n"
      "  TradingHours gives Hong Kong 09:30-12:00/13:00-16:00, the index futures (7, 19)\n"
      "  09:30-11:30/13:00-15:00 and the commodity futures (4) 21:00-01:00 past midnight, then\n"
      "  09:00-11:30/13:30-15:00 (the times its contract's ticks carry).\n"
      "  One clock: every push round is a trading minute from 09:30; ticks, minute points and the\n"
      "  intraday bars stop at it, and from the close (15:00) on nothing trades: the trade service\n"
      "  answers new orders with 1042 \"非交易时间\" (open orders stay open). A block's minute\n"
      "  average is its own level's; 1A0300 and 399300 (沪深300) move as one.\n"
      "  Minute data (type 48): an index's points carry its strength as id 7, the rising minus the\n"
      "  falling stocks of its market at that minute (0 for other stocks).\n"
      "  K-line bars (type 68): the newest bars, or with a count and a start time the count bars\n"
      "  before that time (older bars), the range flag 1 when no older bar remains.\n"
      "  Category lists (type 42): 1011, 1010 and 1016 list the blocks of the category; 1, 2 and 3\n"
      "  the indices, stocks and funds; other categories every stock.\n"
      "  Sorted lists (type 40) by list id: 1011/1016 the industry/concept blocks, a block's member-list\n"
      "  id its members, 1101/1110 all A shares, 1102 Shanghai A, 1103 Shenzhen A,\n"
      "  1105 002xxx, 1106 300xxx, 1107 all B, 1108 Shanghai B, 1109 Shenzhen B, 1112/1113 上证50/180\n"
      "  and 1114/1115 深证成指/100 (the leading codes of their market), 1116 沪深300, 3108 ETFs,\n"
      "  3107 LOFs, 1813/1814 Hong Kong's boards, 99992005 B shares with an H listing; 3103/36/37,\n"
      "  410602-410607 and 440101-440501 are empty;\n"
      "  other ids list every stock.\n"
      "  Ranking boards (type 41) rank the members of the asked board as the sorted lists hold them\n"
      "  (a block's members by its member-list id; other ids: every A share), at most 28 rows a box,\n"
      "  a fresh ranking every push round.\n"
      "  Stock pool (type 69, table 101): the 40 strongest A shares by change and volume ratio with\n"
      "  code, name, market, previous close, price, change, volume ratio, turnover and a reason,\n"
      "  sorted by the asked column id (8, 34, 33, 37; 1 the code) and direction; pushed every round.\n"
      "\n"
      "Market-data options:\n"
      "  --result-code N     login result sent after the answer: -1 accepts (default),\n"
      "                      -16/-14 not logged in, -15 no level-2 right, others leave the client waiting\n"
      "  --no-verify         do not check the answer's products against the key\n"
      "  --gzip              gzip every reply\n"
      "  --pool-result N     result code of the stock-pool replies (default 1: the table; others: the\n"
      "                      result and its message alone, as for a table id other than 101)\n"
      "  --push-ms N         interval of pushed updates in ms (default 3000; 0: none)\n"
      "  --drop-after N      close a connection after it sent N data frames (0: never)\n"
      "  --reply-type N      send every reply with type N (unknown-type test)\n"
      "  --reply-mode N      send every reply with header byte 0 = N\n"
      "  --split-writes N    write frames in pieces of N bytes (slow delivery)\n"
      "  --truncate N        cut N bytes off the end of every reply body (bounds tests)\n"
      "  --log               print one line per received request\n"
      "  --seed N            seed of the random walk and the key bytes (default 1)\n"
      "  --clock-stop HH:MM  the clock stops at this trading minute (14:59: the market stays open\n"
      "                      however long simbroker runs; default: it runs to the close)\n"
      "  --inject-alert CODE,MARKET,KIND,HHMMSS,VALUE\n"
      "                      append a short-term alert to the alert log at start (repeatable)\n"
      "  --help              this text\n"
      "\n"
      "Trade service (HTTP POST, \"PCTrade\")                          --trade-port N   (default 8890; 0: off)\n"
      "  account 880001, trade password 135790, fund password 246810, bank password 888888\n"
      "  account 880002 (沪A only), trade password 112233, fund password 445566, bank password 666666\n"
      "  it trades the market's A and B shares at the market's bid and ask (a buy at or above the ask\n"
      "  fills, another limit waits until the market reaches it, a stock at its upper limit has no\n"
      "  sellers and refuses a buy) and values holdings at the market's last price; a fund is refused\n"
      "  with 1045 \"演示券商不交易基金\"\n"
      "\n"
      "HTTP services: every option of simbroker_http below, written with the prefix --http-\n"
      "(for example --http-port 8889, --http-ialogin refuse, --http-three-sites).\n"
      "  --demo              standard ports everywhere; the HTTP side names the trade service\n"
      "  --no-http           do not start the HTTP services\n"
      "  The demo accounts' watch lists are kept in watchlists.txt beside the stock data set\n"
      "  (--http-watch-list-file FILE keeps them elsewhere).\n"
      "\n");
  std::printf("%s", simhttp::HttpUsageText().c_str());
}

bool NumberArg(int argc, char** argv, int* i, long long* out) {
  if (*i + 1 >= argc) return false;
  char* end = nullptr;
  *out = std::strtoll(argv[++*i], &end, 10);
  return end && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  simbroker::MarketServerOptions options;
  options.port = 8110;
  int dictPort = 0;
  int historyPort = 8111;
  std::string stocksPath = simbroker::DefaultStockDatasetPath();
  int tradePort = kDefaultTradePort;
  bool startHttp = true;
  std::vector<std::string> httpArgs;
  std::vector<std::string> injectedAlerts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    long long value = 0;
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--gzip") {
      options.gzip = true;
    } else if (arg == "--log") {
      options.logRequests = true;
    } else if (arg == "--no-verify") {
      options.verifyAnswer = false;
    } else if (arg == "--quote-port" && NumberArg(argc, argv, &i, &value)) {
      options.port = static_cast<int>(value);
    } else if (arg == "--quote-bind" && i + 1 < argc) {
      options.bindAddress = argv[++i];
    } else if (arg == "--result-code" && NumberArg(argc, argv, &i, &value)) {
      options.resultCode = static_cast<int32_t>(value);
    } else if (arg == "--pool-result" && NumberArg(argc, argv, &i, &value)) {
      options.poolResultCode = static_cast<int>(value);
    } else if (arg == "--push-ms" && NumberArg(argc, argv, &i, &value)) {
      options.pushIntervalMs = static_cast<int>(value);
    } else if (arg == "--drop-after" && NumberArg(argc, argv, &i, &value)) {
      options.dropAfterFrames = static_cast<int>(value);
    } else if (arg == "--reply-type" && NumberArg(argc, argv, &i, &value)) {
      options.replyTypeOverride = static_cast<int>(value);
    } else if (arg == "--reply-mode" && NumberArg(argc, argv, &i, &value)) {
      options.replyModeOverride = static_cast<int>(value);
    } else if (arg == "--split-writes" && NumberArg(argc, argv, &i, &value)) {
      options.splitWritesBytes = static_cast<int>(value);
    } else if (arg == "--truncate" && NumberArg(argc, argv, &i, &value)) {
      options.truncateReplyBytes = static_cast<int>(value);
    } else if (arg == "--dict-port" && NumberArg(argc, argv, &i, &value)) {
      dictPort = static_cast<int>(value);
    } else if (arg == "--history-port" && NumberArg(argc, argv, &i, &value)) {
      historyPort = static_cast<int>(value);
    } else if (arg == "--inject-alert" && i + 1 < argc) {
      injectedAlerts.push_back(argv[++i]);
    } else if (arg == "--blocks" && i + 1 < argc) {
      options.blocksPath = argv[++i];
    } else if (arg == "--hongkong" && i + 1 < argc) {
      options.hongKongPath = argv[++i];
    } else if (arg == "--futures" && i + 1 < argc) {
      options.futuresPath = argv[++i];
    } else if (arg == "--stocks" && i + 1 < argc) {
      stocksPath = argv[++i];
    } else if (arg == "--seed" && NumberArg(argc, argv, &i, &value)) {
      options.seed = static_cast<uint64_t>(value);
    } else if (arg == "--clock-stop" && i + 1 < argc) {
      int hours = 0, minutes = 0;
      char end = 0;
      if (std::sscanf(argv[++i], "%2d:%2d%c", &hours, &minutes, &end) != 2 ||
          simbroker::MarketStepAt(1, hours * 100 + minutes) < 0) {
        std::fprintf(stderr, "simbroker: --clock-stop %s is not a trading minute (HH:MM)\n", argv[i]);
        return 2;
      }
      options.clockStop = hours * 100 + minutes;
    } else if (arg == "--trade-port" && NumberArg(argc, argv, &i, &value)) {
      tradePort = static_cast<int>(value);
    } else if (arg == "--demo") {
      httpArgs.push_back("--demo");
    } else if (arg == "--no-http") {
      startHttp = false;
    } else if (arg.rfind("--http-", 0) == 0) {
      // "--http-name[=value] [value]": the HTTP side's own "--name".
      httpArgs.push_back("--" + arg.substr(7));
      if (arg.find('=') == std::string::npos && i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
        httpArgs.push_back(argv[++i]);
    } else {
      std::fprintf(stderr, "simbroker: unknown or incomplete option %s (see --help)\n", arg.c_str());
      return 2;
    }
  }
  // The HTTP side names the history and trade services that run here; its
  // own options given after these still win.
  std::vector<std::string> named = {"--history-port", std::to_string(historyPort)};
  if (tradePort != 0) {
    named.push_back("--trade");
    named.push_back("http://127.0.0.1:" + std::to_string(tradePort) + "/trade");
  }
  httpArgs.insert(httpArgs.begin(), named.begin(), named.end());
  simhttp::SimHttpOptions httpOptions;
  simhttp::SimHttpScenario httpScenario;
  simhttp::SimHttpCommand httpCommand;
  std::string httpError;
  if (!simhttp::ParseHttpCommandLine(httpArgs, &httpOptions, &httpScenario, &httpCommand, &httpError)) {
    std::fprintf(stderr, "simbroker: %s (see --help)\n", httpError.c_str());
    return 2;
  }
  // The demo accounts' watch lists are kept beside the data set, so that a
  // change survives a restart.
  if (httpOptions.watchListFile.empty()) {
    const size_t slash = stocksPath.find_last_of('/');
    httpOptions.watchListFile = (slash == std::string::npos ? std::string(".") : stocksPath.substr(0, slash)) + "/watchlists.txt";
  }
  // Only the main thread takes SIGINT and SIGTERM (in sigwait below): every
  // service thread inherits the blocked set.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  simbroker::StockDataset stocks;
  std::string error;
  if (!simbroker::LoadStockDataset(stocksPath, &stocks, &error)) {
    std::fprintf(stderr, "simbroker: %s\n", error.c_str());
    return 1;
  }
  simbroker::BlockSet blocks;
  if (!simbroker::LoadBlockSet(options.blocksPath, &blocks, &error)) {
    std::fprintf(stderr, "simbroker: %s\n", error.c_str());
    return 1;
  }
  simbroker::HongKongSet hongKong;
  simbroker::IndexFuturesSet futures;
  if (!simbroker::LoadHongKongSet(options.hongKongPath, &hongKong, &error) ||
      !simbroker::LoadIndexFuturesSet(options.futuresPath, &futures, &error)) {
    std::fprintf(stderr, "simbroker: %s\n", error.c_str());
    return 1;
  }
  // The data set's stocks trade beside the fixed ones, so that every block
  // has its members.
  const simbroker::MarketData fixed(options.seed);
  options.moreStocks = simbroker::DatasetStocksBeside(stocks, fixed);
  // The dictionary also names Hong Kong's stocks and indices and the futures
  // markets' contracts, so that the terminal's search finds them; the
  // history data stays the data set's.
  simbroker::StockDataset dictionaryRows = stocks;
  simbroker::AddHongKongToDataset(hongKong, &dictionaryRows);
  simbroker::AddFuturesContractsToDataset(futures, &dictionaryRows);
  simbroker::InstallDictionaryService(dictionaryRows);
  httpOptions.boards = simbroker::BlockBoards(blocks);
  httpOptions.stocks = simbroker::PageStocks(dictionaryRows, futures);
  // News links of the market data point at the HTTP site that runs here.
  if (startHttp && httpOptions.port != 0 && !httpOptions.sites.empty())
    options.httpBase = "http://" + httpOptions.sites.front().host + ":" + std::to_string(httpOptions.port);
  simbroker::MarketDataServer market(options);
  if (!market.Start()) {
    std::fprintf(stderr, "simbroker: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("simbroker: market data on 127.0.0.1:%d\n", market.Port());
  for (const std::string& alert : injectedAlerts) {
    // CODE,MARKET,KIND,HHMMSS,VALUE
    char code[16] = {}, value[64] = {};
    int marketId = 0, kind = 0, time = 0;
    if (std::sscanf(alert.c_str(), "%15[^,],%d,%d,%d,%63[^\n]", code, &marketId, &kind, &time, value) < 4 ||
        !market.InjectAlert(code, marketId, kind, time, value))
      std::fprintf(stderr, "simbroker: alert not injected: %s\n", alert.c_str());
  }
  simbroker::DictionaryHttpServer dictionary(dictionaryRows, "/quote", dictPort);
  if (dictPort != 0) {
    if (!dictionary.Start()) {
      std::fprintf(stderr, "simbroker: cannot listen on 127.0.0.1:%d\n", dictPort);
      return 1;
    }
    std::printf("simbroker: dictionary repair on http://127.0.0.1:%d/quote\n", dictionary.Port());
  }
  simbroker::HistoryServerOptions historyOptions;
  historyOptions.port = historyPort;
  historyOptions.seed = options.seed;
  simbroker::HistoryServer history(historyOptions, stocks);
  if (historyPort != 0) {
    if (!history.Start()) {
      std::fprintf(stderr, "simbroker: cannot listen on 127.0.0.1:%d\n", historyPort);
      return 1;
    }
    std::printf("simbroker: history data on 127.0.0.1:%d\n", history.Port());
  }
  simtrade::TradeService* trade = nullptr;
  if (tradePort != 0) {
    simtrade::TradeServiceOptions tradeOptions;
    tradeOptions.port = tradePort;
    tradeOptions.today = simtrade::LocalTradeDay();
    // The trade service trades the market served here, at its prices.
    tradeOptions.market = std::make_shared<simbroker::MarketTradeQuotes>(market.Data());
    trade = simtrade::RunTradeService(tradeOptions);
    if (!trade) {
      std::fprintf(stderr, "simbroker: cannot listen on 127.0.0.1:%d\n", tradePort);
      return 1;
    }
    std::printf("simbroker: trade service on %s\n  %s\n", simtrade::TradeServiceAddress(trade).c_str(),
                simtrade::TradeServiceServerDataLine(tradeOptions, simtrade::TradeServicePort(trade)).c_str());
  }
  std::fflush(stdout);
  std::atomic<bool> httpStop{false};
  std::atomic<int> httpResult{0};
  std::thread httpThread;
  if (startHttp) {
    httpOptions.quoteHandler = simbroker::DictionaryRepairHandler(dictionaryRows);
    httpThread = std::thread([&] { httpResult = simhttp::RunHttpServices(httpOptions, httpScenario, &httpStop); });
  }
  int received = 0;
  sigwait(&signals, &received);
  // The trade service ends first and at once: the HTTP side's end waits for
  // its open connections (each up to its read time-out), and an order taken
  // meanwhile would be one the brokerage may not finish.
  if (trade) simtrade::StopTradeService(trade);
  httpStop = true;
  if (httpThread.joinable()) httpThread.join();
  history.Stop();
  dictionary.Stop();
  market.Stop();
  return 0;
}
