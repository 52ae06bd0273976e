// CSMSBlockWnd: the quote view's page "短线阻击". From left to right: the
// short-term alerts of the market (CSmsMarketView) under the alert tabs
// "?,全,个"; four ranking grids of 20 stocks (当日涨幅排名 and 当日跌幅排名
// in the middle column, 5分钟涨幅排名 and 5分钟跌幅排名 in the right one);
// and, for the stock chosen in a grid, its minute chart above its day-bar
// chart with the indicator tabs under it.
//
// Every request keeps pushing: the alert stream (62) or one stock's alerts
// (61), the four rankings (40, list 1110, 20 rows, slots 0 to 3 sorted by
// 34 and 36 each way), and the current stock's minutes (48), 100 day bars
// (49) and both K-line supplements (91, 92).
//
// Replies follow the page rule (quotes/quote_page.h): the callback copies
// each ranking into page storage and posts a refill; the fills, the first
// stock load, the follow-up requests and every read of a row run on the UI
// thread from the copies. The alert list and the minute chart copy in their
// setters, called in the callback. The day-bar chart is only ever handed the
// page's own KLineArea, which the callback rewrites under the chart's
// DataLock (page lock first).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "charts/index_tools_bar.h"
#include "charts/kline_view.h"
#include "charts/mini_chart_wnd.h"
#include "controls/grid_ctrl.h"
#include "marketdata/day_bar.h"
#include "marketdata/quote_record.h"
#include "monitor/sms_market_view.h"
#include "platform/mfc/afx.h"
#include "quotes/quote_page.h"
#include "quotes/quote_pages.h"

struct PendingRequest;
struct IndicatorWorkspace;

class CSMSBlockWnd : public CWnd, public IBoardPage {
 public:
  // Request roles; the rankings take kRoleRank0 + slot.
  enum Role : int {
    kRoleAlerts = 0, kRoleMinutes, kRoleRank0, kRoleRank1, kRoleRank2, kRoleRank3, kRoleBars, kRoleStockAlerts,
    kRoleSupplementA, kRoleSupplementB
  };
  static constexpr int kRankings = 4;
  static constexpr int kRankingRows = 20;
  static constexpr int kRankingList = 1110;
  static constexpr int kDayBars = 100;
  static constexpr int kSupplementValues = 512;
  // The most alerts the one-stock query area holds.
  static constexpr int kStockAlertRoom = 128;
  // The refill the reply callback posts (wParam the ranking slot).
  static constexpr UINT kRefillRanking = WM_USER + 0x2C0;

  CSMSBlockWnd();
  ~CSMSBlockWnd() override;
  CSMSBlockWnd(const CSMSBlockWnd&) = delete;
  CSMSBlockWnd& operator=(const CSMSBlockWnd&) = delete;

  // IBoardPage.
  CWnd* Window() override { return this; }
  BOOL CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  void CancelRequests() override;
  void SetEngine(QuoteEngine* engine) override;
  void Reload() override;

  void ClearViews();
  // The K-line chart's indicator for the tab of the indicator tabs (the
  // short list while the current stock is an index); nothing outside them.
  void SelectIndicator(int tab);
  // The indicator number of a tab; 0 outside the list.
  static int IndicatorOfTab(int tab, bool shortList);
  // The child rectangles for a client of w x h, in the order alert tabs,
  // alert list, grids 0 to 3, minute chart, K-line chart, indicator tabs.
  static std::array<RECT, 9> LayoutRects(int w, int h);

  // State and children, for the quote view's tests and the page's own.
  int Handle(int role) { return requests_.Get(role); }
  CGridCtrl* Grid(int slot) { return slot >= 0 && slot < kRankings ? grids_[static_cast<size_t>(slot)].get() : nullptr; }
  CIndexToolsBar* AlertTabs() { return &alertTabs_; }
  CIndexToolsBar* IndicatorTabs() { return &indicatorTabs_; }
  CSmsMarketView* AlertList() { return &alerts_; }
  CMiniMinKLineWnd* MinuteChart() { return &minuteChart_; }
  CKLineView* KLineChart() { return &klineChart_; }
  StockKey CurrentStock() const { return current_; }
  int CurrentList() const { return currentList_; }
  bool FirstLoadPending() const { return firstLoad_; }
  bool ShortIndicatorList() const { return shortList_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static void ReplyCallback(void* owner, PendingRequest* entry);
  void OnReply(PendingRequest* entry);
  void OnRefillRanking(int slot);
  void FillRankingGrid(int slot);
  void RequestRanking(int slot);
  void RequestAlertStream();
  void RequestStockAlerts();
  // Loads the stock of row `row` of ranking `slot` (nothing for no record).
  void LoadStock(int slot, int row);
  int SlotOfGrid(WPARAM grid) const;

  LRESULT OnGridSelect(WPARAM grid, LPARAM row);
  LRESULT OnGridActivate(WPARAM grid, LPARAM row);
  LRESULT OnAlertPick(LPARAM key);
  LRESULT OnIndexBarSelect(WPARAM bar, LPARAM tab);

  CIndexToolsBar alertTabs_;
  CIndexToolsBar indicatorTabs_;
  CMiniMinKLineWnd minuteChart_;
  CKLineView klineChart_;
  CSmsMarketView alerts_;
  std::array<std::unique_ptr<CGridCtrl>, kRankings> grids_;
  std::unique_ptr<KLineArea> bars_;           // the chart's own copy of the day bars
  IndicatorWorkspace* workspace_ = nullptr;   // the chart's indicator workspace
  QuotePageRequests requests_;                // the engine, the handles and the page lock
  // Each ranking as last filled (UI thread) and the newest copies.
  std::array<std::vector<QuoteRecord>, kRankings> rows_;
  std::array<LatestCopy<std::vector<QuoteRecord>>, kRankings> latest_;
  std::array<RefillPost, kRankings> refills_;
  int lastList_ = 0;
  int currentList_ = 0;
  StockKey current_{};
  bool firstLoad_ = false;
  bool shortList_ = false;
  bool dataRight_ = false;
  HFONT titleFont_ = nullptr;
};
