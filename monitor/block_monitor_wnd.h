// CBlockMonitorWnd: the quote view's page "板块监测". The market by blocks:
// the blocks of one category (行业板块 1011, 地区板块 1010, 概念板块 1016),
// the members of the chosen block or a stock list of the user's choice
// (自选股, 指数, 沪深A, 行业指数, 概念指数), day-bar charts of the chosen
// block, of the two market indices and of a chosen stock, and the star map
// of the blocks (display mode 0) or of the members (mode 1). A vertical
// mode bar at the left switches three display modes:
//
//   mode 0 板块监测全景  block list | star map over stock list | block chart
//   mode 1 板块监测指数  left: blocks, block chart, star map;
//                        right: both index charts, stock list
//   mode 2 板块监测盘口  left: blocks, block chart, stock chart;
//                        right: both index charts, stock list with its tabs
//
// Children by index: 0 block list (802), 1 stock list (803), 2 star map,
// 3 block chart (chart slot 0), 4 its indicator bar, 5 and 6 the index
// charts of "1A0001" (slot 3) and "399001" (slot 4), 7 and 8 their bars,
// 9 the stock chart (slot 5), 10 its bar.
//
// Requests (all with this page's callback, flag 0, push 1), each under a
// role of the page's QuotePageRequests: block list (42, category, sorted,
// 100 rows, slot 0), members (40, the block's member-list id, 5,000 rows,
// slot 1), the stock list by kind (own stocks 32, index table 43, lists
// 1101 paged, 1011 and 1016 500 rows, slot 2), and 452 day bars per chart.
//
// Replies follow the page rule (quotes/quote_page.h): the callback copies
// the records into page storage and posts a refill per list; the fills, the
// star map's data, the automatic choice of row 0, the follow-up requests and
// every read of a row run on the UI thread from the copies. Day bars are
// copied in the callback into the chart's own KLineArea under the chart's
// DataLock (page lock first) and handed to SetBars; no chart ever holds an
// engine area.
//
// The automatic choice of block row 0: in modes 0 and 1 after every block
// list refill while no members are requested; in mode 2 (which requests no
// members) only on the first block list with records after Reload, a
// category change or a block-list sort, so a later push never takes the
// user's chosen block away. The stock list chooses its row 0 after a fill
// while no stock chart is requested (acting in mode 2 only).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "charts/index_tools_bar.h"
#include "charts/kline_view.h"
#include "controls/memory_picture.h"
#include "controls/table_bar.h"
#include "marketdata/day_bar.h"
#include "marketdata/quote_record.h"
#include "monitor/block_monitor_fills.h"
#include "monitor/stars_view.h"
#include "monitor/stock_list_wnd.h"
#include "platform/mfc/afx.h"
#include "quotes/quote_page.h"
#include "quotes/quote_pages.h"

struct PendingRequest;
struct IndicatorWorkspace;

class CBlockMonitorWnd : public CWnd, public IBoardPage {
 public:
  // Children by index.
  enum Child : int {
    kBlockList = 0, kStockList, kStars, kBlockChart, kBlockBar, kIndexChart1, kIndexChart2,
    kIndexBar1, kIndexBar2, kStockChart, kStockBar, kChildCount
  };
  // Request roles.
  enum Role : int { kRoleBlocks = 0, kRoleMembers, kRoleBlockChart, kRoleIndex1, kRoleIndex2, kRoleStocks, kRoleStockChart };
  static constexpr int kBlockListId = 802;
  static constexpr int kStockListId = 803;
  static constexpr int kModeBarWidth = 22;
  static constexpr int kBarHeight = 20;
  static constexpr int kChartBars = 452;
  // The refills the reply callback posts to the page.
  static constexpr UINT kRefillBlocks = WM_USER + 0x2B0;
  static constexpr UINT kRefillMembers = WM_USER + 0x2B1;
  static constexpr UINT kRefillStocks = WM_USER + 0x2B2;

  CBlockMonitorWnd();
  ~CBlockMonitorWnd() override;
  CBlockMonitorWnd(const CBlockMonitorWnd&) = delete;
  CBlockMonitorWnd& operator=(const CBlockMonitorWnd&) = delete;

  // IBoardPage.
  CWnd* Window() override { return this; }
  BOOL CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  void CancelRequests() override;
  void SetEngine(QuoteEngine* engine) override;
  void Reload() override;

  // State and children, for the quote view's tests and the page's own.
  int DisplayMode() const { return mode_; }
  int ListKind() const { return listKind_; }
  int Category() const { return category_; }
  int PageStart() const { return pageStart_; }
  int Handle(int role) { return requests_.Get(role); }
  CWnd* ChildAt(int index);
  CStockListWnd* BlockList() { return blockList_.get(); }
  CStockListWnd* StockList() { return stockList_.get(); }
  CStarsView* Stars() { return stars_.get(); }
  CKLineView* ChartAt(int index);           // kBlockChart, kIndexChart1, kIndexChart2, kStockChart
  CIndexToolsBar* BarAt(int index);         // kBlockBar, kIndexBar1, kIndexBar2, kStockBar
  CTableBar* ModeBar() { return &modeBar_; }
  CKLineView* ActiveChart() const { return activeChart_; }
  // The own-stock rows in display order (indexes into the shown records).
  const std::vector<int>& OwnOrder() const { return ownOrder_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The copy of one list reply.
  struct ListCopy {
    std::vector<QuoteRecord> records;
    int kind = 0;        // the stock list's kind when asked
    int total = 0;       // rows of the whole list (type 40)
    int start = 0;       // the page's first row (type 40)
  };

  static void ReplyCallback(void* owner, PendingRequest* entry);
  void OnReply(PendingRequest* entry);
  void CopyBars(int chart, const PendingRequest* entry);

  void OnRefillBlocks();
  void OnRefillMembers();
  void OnRefillStocks();
  void PostScrollRange(CStockListWnd* list, SCROLLINFO* info);

  void LayoutChildren(int mode);
  void ResetAll();
  void RequestBlockList(int field, int direction);
  void RequestIndexCharts();
  void RequestChartBars(int role, const char* code, int market, int slot);
  void RequestMembers(const QuoteRecord& block, int field, int direction);
  void RequestStockRows(int field, int direction);
  // Cancels the role's request and drops its reply's copy not yet shown.
  void CancelRole(int role);
  void ChangeBlockCategory(int buttonId);
  void OnBlockChosen(int row);
  void LoadStockList(int kind);
  void OnStockChosen(int row);
  const QuoteRecord* StockRow(int row) const;
  void ResetChart(int chart, int bar);

  LRESULT OnListButton(WPARAM buttonId, LPARAM listId);
  bool IsShownBlock(int row) const;
  LRESULT OnGridSelect(WPARAM listId, LPARAM row);
  LRESULT OnGridActivate(WPARAM listId, LPARAM row);
  LRESULT OnGridSort(WPARAM list, LPARAM param);
  LRESULT OnListPage(WPARAM list, LPARAM payload);
  LRESULT OnIndexBarSelect(WPARAM bar, LPARAM item);
  LRESULT OnChartClick(WPARAM view);
  LRESULT OnTableBarSelect(WPARAM bar, LPARAM item);
  LRESULT OnApplyScrollInfo(WPARAM bar, LPARAM info);
  void NextPage();
  void PreviousPage();

  CTableBar modeBar_;                                   // the three display modes
  std::unique_ptr<CStockListWnd> blockList_;            // child 0
  std::unique_ptr<CStockListWnd> stockList_;            // child 1
  std::unique_ptr<CStarsView> stars_;                   // child 2
  std::array<std::unique_ptr<CKLineView>, 4> charts_;   // block, index 1, index 2, stock
  std::array<std::unique_ptr<CIndexToolsBar>, 4> bars_; // their indicator bars
  std::array<std::unique_ptr<KLineArea>, 4> barCopies_; // each chart's own bars
  std::array<IndicatorWorkspace*, 4> workspaces_{};     // each chart's indicator workspace
  CKLineView* activeChart_ = nullptr;                   // clicked last; null after a mode change
  QuotePageRequests requests_;                          // the engine, the handles and the page lock
  StockKey chosenKey_{};                                // last block chosen or row opened
  StockKey shownBlock_{};                               // the block whose members and chart are shown
  int category_ = 1011;
  int mode_ = 0;
  int listKind_ = 0;
  int pageStart_ = 0;
  int sortField_ = 34;                                  // the order last asked by a sort click or 沪深A
  int direction_ = 0;
  bool dataRight_ = false;
  bool autoChooseBlock_ = true;                         // mode 2: choose block row 0 on the next fill
  // Shown copies (UI thread) and the newest ones (under the page lock).
  std::vector<QuoteRecord> blocks_;
  std::vector<QuoteRecord> members_;
  ListCopy stockRows_;
  std::vector<int> ownOrder_;
  LatestCopy<std::vector<QuoteRecord>> latestBlocks_;
  LatestCopy<std::vector<QuoteRecord>> latestMembers_;
  LatestCopy<ListCopy> latestStocks_;
  RefillPost refillBlocks_, refillMembers_, refillStocks_;
  SCROLLINFO blockScroll_{};
  SCROLLINFO stockScroll_{};
  // The stock list's page bookkeeping of the last list request (slot 2).
  int sentStart_ = 0;
  int sentTotal_ = 0;
  // The memory picture the page copies over its client area.
  MemoryPicture picture_;
};
