// CSmsMarketView: the short-term alert list ("短线精灵"). Mode 0 lists the
// alerts of all stocks (the engine's alert-record area), mode 1 the alerts
// of one stock (the alert-query area, every row named after its stock).
// Rows of 20 pixels below a 26-pixel title band show the newest entries
// that fit, in the area's order.
//
// The setters copy the entries (and the one stock's key) under the view's
// lock and only invalidate, so they may be called from a network callback:
// the engine may rewrite its area afterwards without changing what the
// view shows until the next setter call.
//
// A double click on a row that shows an entry posts WM_ALERT_ROW_PICK to
// the parent: wParam the view, lParam a heap copy of the entry's StockKey
// (mode 1: the stock's key). The receiver owns the copy and deletes it.
#pragma once

#include <mutex>
#include <vector>

#include "controls/control_messages.h"
#include "controls/memory_picture.h"
#include "marketdata/f10_alert_decoders.h"
#include "platform/mfc/afx.h"

class CSmsMarketView : public CWnd {
 public:
  static constexpr int kTitleBand = 26;
  static constexpr int kRowHeight = 20;

  // The rows' columns (x ranges; the row gives top and bottom) and the
  // font height they are drawn in. A list wide enough for the texts in
  // the 14 font uses the quarters of the width, q = (w - 8) / 4: time 1 to
  // q + 1, name q + 2 to 2q + 12, kind 2q + 13 to 3q + 13, value 3q + 14 to
  // w - 1. A narrower list (the stock page's 202-pixel column) gives the
  // time, the name and the kind each the width of its widest text ("00:00",
  // four characters, the widest kind) with a gap between them, and the
  // value the rest; in the 14 font when a value of "+10.00%" still fits,
  // else in the 12 font. font14 and font12 are CreateUiFont's fonts of
  // those heights; dc's font is left as it was.
  struct Columns {
    int fontHeight = 14;
    int time[2], name[2], kind[2], value[2];  // left, right
  };
  static Columns LayOutColumns(HDC dc, int w, HFONT font14, HFONT font12);
  static constexpr int kColumnGap = 6;

  CSmsMarketView();
  ~CSmsMarketView() override;
  CSmsMarketView(const CSmsMarketView&) = delete;
  CSmsMarketView& operator=(const CSmsMarketView&) = delete;

  // Any thread. A null area shows nothing in its mode.
  void SetAlertData(const AlertRecordArea* area);
  void SetStockAlertData(const AlertQueryArea* area);
  void ClearAlerts();
  // (client height - 26) / 20.
  int GetVisibleRows() const;

  int GetSelectedRow() const;
  int GetMode() const;

 protected:
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;

 private:
  // The row under y that shows an entry, or -1 (lock held).
  int RowAt(int y) const;
  int FirstShown() const;  // index of the entry in row 0 (lock held)
  void Draw(int w, int h);
  void Repaint();

  mutable std::recursive_mutex lock_;
  std::vector<AlertRecord> all_;  // mode 0's copy
  bool hasAll_ = false;
  std::vector<AlertRecord> one_;  // mode 1's copy
  StockKey oneHead_{};
  bool hasOne_ = false;
  HFONT font12_ = nullptr;  // rows of a narrow list
  HFONT font14_ = nullptr;
  HFONT font16_ = nullptr;
  MemoryPicture picture_;  // guarded by lock_
  int selected_ = -1;
  int mode_ = 0;
};
