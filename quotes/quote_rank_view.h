// CQuoteRankView: the ranking page of the quote view. Nine small tables in a
// 3 x 3 arrangement, each the top stocks of one board by one measure, from
// one pushed ranking request (type 41) per board. Opening a row shows the
// stock on the stock page with the boxes' rows as the browsed list.
//
// Boxes by layout column: the first column holds boxes 0, 1, 2 (today's
// gainers, losers, amplitude), the second 3, 4, 5 (five-minute gainers,
// losers, volume ratio), the third 6, 7, 8 (order imbalance strongest,
// weakest, turnover).
//
// Replies follow the page rule of quotes/quote_page.h: the callback copies
// the ranking area (at most 256 records) under the page lock and posts one
// refill; the fill, opening a row and the layout run on the UI thread and
// read the shown copy.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/grid_ctrl.h"
#include "controls/memory_picture.h"
#include "marketdata/quote_record.h"
#include "quotes/quote_page.h"
#include "quotes/quote_pages.h"

struct PendingRequest;

// The copy of one ranking reply.
struct RankingCopy {
  int perBox = 0;                    // rows per box
  std::vector<QuoteRecord> records;  // box 0's rows first, then box 1's, ...
};

class CQuoteRankView : public CWnd, public IRankPage {
 public:
  static constexpr UINT kRefillMessage = WM_USER + 0x243;
  static constexpr int kBoxes = 9;
  // Rows per box the ranking area can hold (256 records for nine boxes).
  static constexpr int kMaxRowsPerBox = 28;

  CQuoteRankView();
  ~CQuoteRankView() override;
  CQuoteRankView(const CQuoteRankView&) = delete;
  CQuoteRankView& operator=(const CQuoteRankView&) = delete;

  // IQuotePage / IRankPage.
  CWnd* Window() override { return this; }
  BOOL CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  void CancelRequests() override { CancelRequest(); }
  void SetEngine(QuoteEngine* engine) override;
  // Asks for the nine rankings of a board (-1, -1: the board asked last),
  // as many rows per box as fit in box 0, at most kMaxRowsPerBox.
  void RequestBoards(int32_t boardLow, int32_t boardHigh) override;

  // The stored board again, when at least one row fits.
  void Refresh();
  void CancelRequest();
  // No shown reply; every grid one row and one column.
  void ClearBoxes();
  // Fills the nine grids from a reply copy (UI thread).
  void FillBoxes(const RankingCopy& copy);
  // Background, titles and frames of the page.
  void DrawFrame(HDC dc);

  // Read-only state for tests.
  CGridCtrl* Box(int box) { return box >= 0 && box < kBoxes ? grids_[box].get() : nullptr; }
  int BoxWidth() const { return boxWidth_; }
  int BoxHeight() const { return boxHeight_; }
  int64_t BoardId() const;
  int CurrentRow() const { return currentRow_; }
  const StockKey& ChosenStock() const { return chosen_; }
  bool HasReply() const { return hasReply_; }
  const RankingCopy& ShownReply() const { return shown_; }
  int RequestHandle() { return requests_.Get(0); }
  static const char16_t* BoxTitle(int box);
  static const char16_t* BoxValueHeader(int box);
  // The fourth cell of a record in a box: its text and colour.
  static void BoxValue(int box, const QuoteRecord& record, char16_t* text, int textSize, COLORREF* color);

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSetFocus(CWnd* oldWnd) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  static void ReplyCallback(void* owner, PendingRequest* entry);
  void OnReply(PendingRequest* entry);
  void OnRefill();
  LRESULT OnGridSelect(WPARAM grid, int row);
  LRESULT OnGridActivate(WPARAM grid, int row);
  int BoxOfGrid(WPARAM grid) const;

  std::unique_ptr<CGridCtrl> grids_[kBoxes];
  QuoteEngine* engine_ = nullptr;
  QuotePageRequests requests_;        // role 0: the ranking request; the page lock
  LatestCopy<RankingCopy> latest_;    // the newest reply copy (under the lock)
  RefillPost refill_;

  // UI-thread state.
  RankingCopy shown_;
  bool hasReply_ = false;
  int currentRow_ = 0;
  StockKey chosen_{};
  HFONT titleFont_ = nullptr;
  MemoryPicture picture_;
  int boxWidth_ = 0;
  int boxHeight_ = 0;
  int32_t boardLow_ = 0;
  int32_t boardHigh_ = 0;
};
