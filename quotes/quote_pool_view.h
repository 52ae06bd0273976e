// CQuotePoolView: the quote view's page "股票池". One table, titled "盘中选股"
// on its tab bar, of stocks the server picks during trading hours. The
// server defines the columns: the reply of the stock-pool request (type 69,
// table 101) is a JSON table of column descriptions (the head) and rows of
// texts. The page shows the head entries marked as shown, colours cells by
// the column type the server names ("price" against the previous close,
// "roid0" against 0, "roid1" against 1), sorts on the server by a clicked
// column's id, and finds the stock of a row by the columns whose tags name
// the code ("stockcode"), the market ("marketid"), the name ("stockname"),
// the last price ("lastprice") and the previous close ("preclose").
//
// Replies follow the page rule of quotes/quote_page.h: the callback copies
// the decoded table (head entries and cells) under the page lock and posts
// one refill; the fill, sorting, opening, menus and commands run on the UI
// thread from the shown copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/grid_ctrl.h"
#include "controls/menu_ex.h"
#include "controls/skin_scroll_bar.h"
#include "controls/table_bar.h"
#include "marketdata/quote_areas.h"
#include "marketdata/quote_record.h"
#include "quotes/quote_page.h"
#include "quotes/quote_pages.h"

struct PendingRequest;

// The copy of one decoded stock-pool table.
struct PoolTable {
  int resultCode = 0;
  int rows = 0;                          // the table's row count ("totalrow", as kept)
  std::vector<StockPoolColumn> head;     // head entries in order
  std::vector<std::string> cells;        // rows x head entries, UTF-8

  // The cell of a row and head entry ("" out of range).
  const std::string& Cell(int row, int entry) const;
  // Copies the engine's decoded table.
  static PoolTable From(const StockPoolTableArea& area);
};

class CQuotePoolView : public CWnd, public IPoolPage {
 public:
  static constexpr UINT kRefillMessage = WM_USER + 0x244;
  static constexpr int kTableId = 101;

  CQuotePoolView();
  ~CQuotePoolView() override;
  CQuotePoolView(const CQuotePoolView&) = delete;
  CQuotePoolView& operator=(const CQuotePoolView&) = delete;

  // IQuotePage / IPoolPage.
  CWnd* Window() override { return this; }
  BOOL CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  void CancelRequests() override { CancelRequest(); }
  void SetEngine(QuoteEngine* engine) override;
  // Tab item 0, sort arrow cleared, grid and bar shown, then the table asked
  // for with the kept sort (an earlier request is cancelled first).
  void RequestTable() override;

  void CancelRequest();
  // Fills the grid from a table copy (UI thread).
  void FillTable(const PoolTable& table);
  // The current row's stock: false (and the box "当前未选中任何证券！") with
  // no current row.
  bool GetCurrentStock(StockKey* key);

  // Read-only state for tests.
  CGridCtrl* Grid() { return grid_.get(); }
  CTableBar* TabBar() { return &tabBar_; }
  CVexloScrollBar* HScrollBar() { return scrollBar_.get(); }
  CMenuEx* ContextMenu() { return contextMenu_.get(); }
  const PoolTable& ShownTable() const { return shown_; }
  int CurrentRow() const { return currentRow_; }
  int HorizontalPosition() const { return hpos_; }
  int CodeEntry() const { return codeEntry_; }
  int MarketEntry() const { return marketEntry_; }
  int64_t SortField() const { return sortField_; }
  int Direction() const { return direction_; }
  int RequestHandle() { return requests_.Get(0); }
  const SCROLLINFO& ScrollInfo() const { return scrollInfo_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  static void ReplyCallback(void* owner, PendingRequest* entry);
  void OnReply(PendingRequest* entry);
  void OnRefill();
  void SendRequest();
  LRESULT OnGridActivate(WPARAM wParam, int row);
  void OnGridSort(int column, int order);
  void OnGridContextMenu(WPARAM point, int row);
  void OnPoolCommand(int command);
  void OnApplyScrollInfo(WPARAM bar, LPARAM info);
  void SetHorizontalPosition(int position);
  void PostRowList(int row);
  void PostSaveOwnStocks(WPARAM operation, const StockKey& key);
  StockKey RowStock(int row) const;

  CTableBar tabBar_;
  std::unique_ptr<CGridCtrl> grid_;
  std::unique_ptr<CVexloScrollBar> scrollBar_;
  HBITMAP scrollSkin_ = nullptr;
  QuoteEngine* engine_ = nullptr;
  std::unique_ptr<CMenuEx> contextMenu_;

  QuotePageRequests requests_;     // role 0: the pool request; the page lock
  LatestCopy<PoolTable> latest_;   // the newest reply copy (under the lock)
  RefillPost refill_;

  // UI-thread state.
  PoolTable shown_;
  int currentRow_ = 0;
  int hpos_ = 0;
  StockKey chosen_{};
  int64_t sortField_ = 0;
  int direction_ = 0;
  int codeEntry_ = 0;       // head entries of the tagged columns
  int marketEntry_ = 0;
  int nameEntry_ = 0;
  int lastEntry_ = 0;
  int precloseEntry_ = 0;
  SCROLLINFO scrollInfo_{};
};
