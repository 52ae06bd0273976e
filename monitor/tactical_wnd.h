// CTacticalWnd: the page "战术看盘" of the quote view. Nine children in a
// fixed 3 x 3 arrangement:
//
//   position  child             id / index  shows
//   0         CStockListWnd     802         blocks of the category (tabs
//                                           行业板块 4000 / 地区板块 4001 /
//                                           概念板块 4002)
//   1         CStockListWnd     803         members of the current block
//   2         CStockListWnd     800         own stocks
//   3, 4, 5   CMiniMinKLineWnd  805-807     charts of the current block,
//                                           member and own stock (分时 4003,
//                                           K线 4004)
//   6         CMiniMinKLineWnd  808         index minute chart (上证 4005,
//                                           深证 4006, 股指当月 4007)
//   7         CStockListWnd     805         alerts of the current block
//   8         CStockListWnd     806         alerts of the own stocks
//
// Every request passes OnQuoteReply. The callback (connection thread) only
// copies: list replies, own stocks, alerts and field tables into the
// board's storage under the board's lock, then posts one refill per table;
// chart replies go straight to the chart's copying setter, minute or K-line
// data as the board asked for that handle. Fills, the own-stock order, the
// alert lists, follow-up requests and every message posted to the main
// window run on the UI thread from the copies.
//
// Messages to the application's main window (posted): WM_SHOW_STOCK (mode,
// heap key), WM_SET_STOCK_LIST (StockListInfo, payload), WM_SHOW_BLOCK_STOCKS
// (0, the block's 64-bit member-list id), WM_KEY_COMMAND (0, key). To the
// parent quote view: WM_SET_STOCK_LIST of the index chart's tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "charts/mini_chart_wnd.h"
#include "controls/memory_picture.h"
#include "marketdata/f10_alert_decoders.h"
#include "marketdata/quote_engine.h"
#include "monitor/stock_list_wnd.h"
#include "quotes/column_sets.h"
#include "quotes/quote_page.h"
#include "quotes/quote_pages.h"

struct IndicatorWorkspace;

class CTacticalWnd : public CWnd, public IBoardPage {
 public:
  static constexpr UINT kRefillMessage = WM_USER + 0x246;  // (role, 0) to itself
  static constexpr int kChildren = 9;
  static constexpr int kRightColumn = 256;

  // Request roles, in the order replies are matched.
  enum Role : int {
    kRoleOwnStocks = 0,
    kRoleBlocks,
    kRoleMembers,
    kRoleChart1,
    kRoleChart2,
    kRoleChart3,
    kRoleIndexChart,
    kRoleAlerts,
    kRoleFutures,
    kRoleIndexTable,
    kRoles
  };

  CTacticalWnd();
  ~CTacticalWnd() override;
  CTacticalWnd(const CTacticalWnd&) = delete;
  CTacticalWnd& operator=(const CTacticalWnd&) = delete;

  // IBoardPage.
  CWnd* Window() override { return this; }
  BOOL CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  void SetEngine(QuoteEngine* engine) override;
  // Empties every list and chart and asks for own stocks, the block list,
  // the index chart and the alerts.
  void Reload() override;
  // Cancels the eight pushed requests (not the one-shot field tables).
  void CancelRequests() override;

  static void OnQuoteReply(void* owner, PendingRequest* entry);

  // The child rectangle of a layout position for a client rectangle.
  static RECT LayoutRect(const RECT& client, int position);
  // Sort field of a column type (代码 gives 0; 19 and 21 give 40).
  static int ColumnSortKey(int type);
  // The local value of a column type (0 for 序号, 代码, 名称 and others).
  static double ColumnValue(const QuoteRecord& record, int type);
  // The column sets of the three quote lists.
  static ColumnSet BlockListColumns();
  static ColumnSet MemberColumns();
  static ColumnSet OwnStockColumns();
  // Indexes into records in displayed order for the grid's sort state.
  static std::vector<int> OwnStockOrder(const std::vector<QuoteRecord>& records, int column, int direction);

  // For tests and the owner.
  CStockListWnd* ListAt(int position);
  CMiniMinKLineWnd* ChartAt(int position);
  int Handle(int role);
  int Category() const { return category_; }
  bool HasCurrentBlock() const { return hasBlock_; }
  int64_t CurrentBlock() const { return currentBlock_; }
  bool ChartInMinuteMode(int chart) const { return chartMinute_[static_cast<size_t>(chart)]; }
  // The alerts each alert list shows, newest first (indexes into the last
  // alert copy), and the own stocks in displayed order.
  std::vector<StockKey> AlertKeys(int listId) const;
  std::vector<StockKey> OwnStockKeys() const;
  const std::vector<QuoteRecord>& BlockRecords() const { return blockRecords_; }
  const std::vector<QuoteRecord>& MemberRecords() const { return memberRecords_; }
  // Refills both alert lists from an alert copy (what an alert reply's
  // refill does). UI thread.
  void ShowAlerts(std::vector<AlertRecord> alerts);

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The benchmark times the copy, the fills and the alert filters through
  // this class of its own.
  friend class TacticalWndProbe;

  struct ListCopy {
    std::vector<QuoteRecord> records;
    int start = 0;
  };

  void OnReply(PendingRequest* entry);
  void OnRefill(int role);
  void ResetAll();
  void RequestBlockList();
  void RequestMembers();
  void AskChart(int chart, const StockKey& key);
  void AskIndexChart(const char* code, int market);
  // Cancels the role's request and drops its reply's copy not yet shown.
  void CancelRole(int role);
  void ChangeBlockCategory(UINT command);
  HWND MainWindow() const;

  void FillBlockList();
  int ShownBlockRow() const;
  void TitleMembers(const StockKey& block);
  void FillMembers();
  void FillOwnStocks();
  void FillAlertList(bool own);
  void FillQuoteList(CStockListWnd* list, const ColumnSet& set, const std::vector<QuoteRecord>& records,
                     const std::vector<int>* order, int firstNumber, SCROLLINFO* info);
  void PostScrollInfo(CStockListWnd* list, SCROLLINFO* info);

  LRESULT OnGridSelect(int listId, int row);
  LRESULT OnGridActivate(int listId, int row);
  LRESULT OnGridSort(CStockListWnd* list, int column, int order);
  LRESULT OnTitleButton(UINT command, int id);
  LRESULT OnChartDblClk(int index, int mode);
  void PostIndexTable(bool futures);

  QuoteEngine* engine_ = nullptr;
  QuotePageRequests requests_;  // its lock is the board's lock
  std::array<RefillPost, kRoles> refill_;
  LatestCopy<ListCopy> latestBlocks_, latestMembers_, latestOwn_, latestFutures_, latestIndex_;
  LatestCopy<std::vector<AlertRecord>> latestAlerts_;

  // The nine children, positions 0-8.
  std::unique_ptr<CStockListWnd> blocks_, members_, own_, blockAlerts_, ownAlerts_;
  std::array<std::unique_ptr<CMiniMinKLineWnd>, 4> charts_;
  std::array<IndicatorWorkspace*, 3> workspaces_{};

  // UI-thread state made from the copies.
  std::vector<QuoteRecord> blockRecords_, memberRecords_, ownRecords_;
  std::vector<int> ownOrder_;
  std::vector<AlertRecord> alerts_;
  std::vector<int> ownAlertList_, blockAlertList_;  // indexes into alerts_, newest first
  std::vector<QuoteRecord> futuresTable_, indexTable_;
  StockKey chosen_{};
  std::array<StockKey, 4> chartKeys_{};
  SCROLLINFO ownInfo_{}, blockInfo_{}, memberInfo_{}, alertInfo_{};

  int category_ = 1011;
  bool hasBlock_ = false;
  int64_t currentBlock_ = 0;
  // Each chart's mode (true: minutes), and the mode its handle asked for
  // (read by the callback under the board's lock).
  std::array<bool, 4> chartMinute_{true, true, true, true};
  std::array<bool, 4> askedMinute_{true, true, true, true};

  MemoryPicture picture_;
};
