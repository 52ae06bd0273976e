// CHomeWnd: the native home page. Eight panels tiled in a 3 x 3 grid:
//
//   slot 0 index strip (column 1, row 1)     slot 1 world-index map (column 2, row 1)
//   slot 2 "订阅资讯" news, list 806 (column 3, row 1)
//   slot 3 "自选股" own stocks, list 800 (column 1, row 2)
//   slot 4 "异动股" alerts, list 804 (column 2, row 2)
//   slot 5 "板块指数" sectors, list 802 (column 1, row 3)
//   slot 6 "盘中直击" news, list 807 (column 2, row 3)
//   slot 7 microblog timeline, id 7 (column 3, rows 2 and 3)
//
// Nothing in the program opens this window (the home tab is a web page); a
// host creates it as a child, hands it the engine and the microblog holders
// and calls StartRequests. Row activations go to the host's parent (the
// window's grandparent) as WM_SHOW_STOCK, WM_SET_STOCK_LIST and
// WM_SHOW_BLOCK_STOCKS (posted, heap payloads), keys and news pages to the
// application's main window (WM_KEY_COMMAND posted, WM_POP_HTML sent with a
// lent address and lParam 0, the frame's rule for that message).
//
// Constructor values: microblog source 1 (Sina through the relay; "新浪" is
// created checked), whole-market alerts on ("全部市场" checked).
//
// StartRequests issues, all pushing, with this window's slots:
//   own-stock quotes      type 32, the whole watch list, stock-list slot 0
//   sector indexes        type 42, category 1011 (the quote table's industry
//                         board), sorted by change percentage, largest
//                         first, 30 rows, quote-list slot 0
//   alert records         type 62, 100 records, alert slot 1
//   index minute data     type 48: 1A0001/1, 399001/2, 1A0300/1 in minute
//                         slots 6, 7, 8 (the strip's rows 0, 1, 2)
// then starts timer 1 (60,000 ms) and refreshes the four HTTP services at
// once ("PCSubscribeInfo", "PCLastedNews", "PCGlobalIndex", the timeline).
//
// Threads: engine replies arrive on the market-data connection's thread
// (OnQuoteReply), HTTP replies on their request threads. The fills write the
// grids (which guard their cells) under the home lock, copy what a later row
// activation needs (keys, block ids, picked alerts) and post
// WM_APPLY_SCROLLINFO for the scroll bars. The news and world-index fills
// do not take the home lock. Engine requests are cancelled and HTTP
// requests abandoned outside the home lock (their callbacks take it).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/memory_picture.h"
#include "marketdata/quote_record.h"
#include "platform/kernel/kernel_sync.h"
#include "platform/mfc/afx_controls.h"

class CBlogWnd;
class CGlobalMarketWnd;
class CIndexListWnd;
class CInfoListWnd;
class CStockListWnd;
class QqWeiboClient;
class SinaWeiboClient;
class SohuStatusList;
struct AlertRecordArea;
struct HttpRequest;
struct PendingRequest;
struct QuoteEngine;
struct QuoteRecord;

// The engine slots of the home page's requests.
constexpr int kHomeOwnStockSlot = 0;
constexpr int kHomeSectorSlot = 0;
constexpr int kHomeAlertSlot = 1;
constexpr int kHomeMinuteSlots[3] = {6, 7, 8};
constexpr int kHomeSectorCategory = 1011;
constexpr int kHomeAlertCount = 100;
constexpr int kHomeSectorRows = 30;
constexpr UINT kHomeRefreshMs = 60000;

// One quote cell: text, colour word and DrawText format.
struct HomeCell {
  std::u16string text;
  COLORREF color;
  UINT format;
};
// The cells of an own-stock row (code, name, price, change percentage,
// volume, 成交额) or, with sector true, of a sector row (code, name, price,
// change percentage, 成交额).
std::vector<HomeCell> HomeQuoteCells(const QuoteRecord& record, bool sector);
// The cells of an alert row: time, code, name, kind text, value text.
std::vector<HomeCell> HomeAlertCells(const StockKey& stock, int kind, int hhmmss, const uint8_t (&values)[16]);

class CHomeWnd : public CWnd {
 public:
  // The holders are the owner's and outlive the window; engine may be null
  // (nothing is requested then).
  CHomeWnd(QuoteEngine* engine, QqWeiboClient* qq, SinaWeiboClient* sina, SohuStatusList* sohu);
  ~CHomeWnd() override;

  // The engine requests, timer 1 and a first refresh (see above).
  void StartRequests();
  // Kills timer 1, abandons the four HTTP requests, cancels the six engine
  // requests (own stocks, alerts, sectors, index rows 0, 1, 2) and stops
  // the timeline's downloads.
  void StopRequests();
  // The timeline of a source: 1 Sina, 2 QQ, 3 Sohu through the relay
  // ("PCMicroBlog"), 4 Sina and 5 QQ directly with the user's token; any
  // other source requests nothing.
  void RequestMicroBlog(int source);
  // The four HTTP services (what WM_TIMER does).
  void Refresh();

  static void HomeQuoteReplyCallback(void* owner, PendingRequest* entry);
  void OnQuoteReply(PendingRequest* entry);

  // Reply fills (any thread).
  void FillInfoList(const char* text, int requestId);
  void SetGlobalIndexData(const char* text);
  void ShowMicroBlogReply(const char* text);
  void FillOwnStocks(const QuoteRecord* records, int count);
  void FillSectorIndexes(const QuoteRecord* records, int count);
  void FillAlerts(const AlertRecordArea* area);

  void SetWholeMarket(bool on) { wholeMarket_ = on; }
  int MicroBlogSource() const { return source_.load(); }

  CIndexListWnd* IndexList() { return indexList_.get(); }
  CGlobalMarketWnd* GlobalMarket() { return globalMarket_.get(); }
  CInfoListWnd* SubscribedInfo() { return subscribed_.get(); }
  CInfoListWnd* LatestNews() { return latest_.get(); }
  CStockListWnd* OwnStocks() { return ownStocks_.get(); }
  CStockListWnd* Alerts() { return alerts_.get(); }
  CStockListWnd* Sectors() { return sectors_.get(); }
  CBlogWnd* Timeline() { return blog_.get(); }
  // The child of a slot (0..7), null outside.
  CWnd* Slot(int slot);
  // Tests: the keys the alert list shows, top row first.
  std::vector<StockKey> ShownAlerts() const;

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static void HomeInfoReplyCallback(HttpRequest* request, void* user, const char* body, int length, int status);
  static void HomeGlobalIndexReplyCallback(HttpRequest* request, void* user, const char* body, int length,
                                           int status);
  static void HomeMicroBlogReplyCallback(HttpRequest* request, void* user, const char* body, int length,
                                         int status);
  void ConfigureStockList(CStockListWnd* list);
  void FillQuoteList(CStockListWnd* list, SCROLLINFO* scroll, const QuoteRecord* records, int count, bool sector);
  void PostScroll(CStockListWnd* list, SCROLLINFO* scroll);
  LRESULT OnGridActivate(int listId, int row);
  void OnGridSelect(int listId, int row);
  void AbandonInfoRequests();

  QuoteEngine* engine_;
  QqWeiboClient* qq_;
  SinaWeiboClient* sina_;
  SohuStatusList* sohu_;

  std::unique_ptr<CIndexListWnd> indexList_;
  std::unique_ptr<CGlobalMarketWnd> globalMarket_;
  std::unique_ptr<CInfoListWnd> subscribed_;
  std::unique_ptr<CStockListWnd> ownStocks_;
  std::unique_ptr<CStockListWnd> alerts_;
  std::unique_ptr<CStockListWnd> sectors_;
  std::unique_ptr<CInfoListWnd> latest_;
  std::unique_ptr<CBlogWnd> blog_;

  std::atomic<int> source_{1};
  std::atomic<bool> wholeMarket_{true};

  // HTTP request ids, written and matched under idLock_ (a reply may come
  // before the start returns).
  mutable CriticalSection idLock_;
  int subscribedId_ = 0;
  int latestId_ = 0;
  int globalId_ = 0;
  int microBlogId_ = 0;
  // Engine handles: own stocks, index rows 0..2, alerts, sectors.
  std::atomic<int> ownHandle_{0};
  std::atomic<int> indexHandles_[3] = {};
  std::atomic<int> alertHandle_{0};
  std::atomic<int> sectorHandle_{0};

  // Guarded by lock_.
  mutable CriticalSection lock_;
  int ownUnit_ = 0;
  int alertUnit_ = 0;
  int infoUnit_ = 0;
  SCROLLINFO ownScroll_{};
  SCROLLINFO sectorScroll_{};
  SCROLLINFO alertScroll_{};
  std::vector<StockKey> ownKeys_;      // own-stock rows, reply order
  std::vector<int64_t> sectorIds_;     // member-list id of each sector row
  std::vector<StockKey> pickedAlerts_;  // newest first (the order they were picked)
  MemoryPicture picture_;
};
