// CStarsView: the window of the two-factor star map ("星空图") around the
// StarMap engine: two axis buttons whose factor menus choose what the axes
// plot, a tip window for the hovered stock, a memory picture the map is
// drawn into, and the cross-hair that a left click turns on and off.
//
// Data: SetStocks(records, count) hands the view a list of quote records
// from any thread; the engine copies what it plots under the view's lock
// (the caller's records are not read after the call), so no engine area is
// ever held. ClearStars empties the map. Both post WM_CHART_REFRESH to the
// view, whose handler repaints at once on the UI thread.
//
// Factor menus: a click on the Y-axis button (307) or X-axis button (308)
// posts WM_STARS_FACTOR_MENU (command, 0) to the parent, which answers with
// ShowFactorMenu(command, full): 涨跌幅, with the full flag also 3日涨跌幅,
// 换手率 and 3日换手率, then 市盈率 and 成交量, the current factor checked;
// the Y menu opens at client (12, 24), the X menu right and bottom aligned
// at (w - 61, h - 14). Choosing 310 + i or 410 + i sets that axis to factor
// i (captions "涨跌幅▼" ... "成交量▼").
//
// Keys: every WM_KEYDOWN is posted to the parent (key, repeat) before the
// default handling.
//
// Threads and lock: one recursive lock guards the engine, the memory
// picture and the stored invalidation rectangles; the tip window paints
// under it too. SetStocks may run on any thread; everything else runs on
// the UI thread. The mouse-move handler takes the lock around the engine's
// hit test and the rectangles it stores. Nothing that waits for the UI
// thread (showing, moving, sending) is called under the lock from a worker.
#pragma once

#include <memory>

#include "controls/control_messages.h"
#include "controls/foo_button.h"
#include "controls/memory_picture.h"
#include "controls/menu_ex.h"
#include "controls/pop_view.h"
#include "marketdata/quote_record.h"
#include "monitor/star_map.h"
#include "platform/kernel/kernel_sync.h"
#include "platform/mfc/afx.h"

// Axis buttons and their menu commands: 310 + factor for the Y axis, 410 +
// factor for the X axis.
constexpr UINT IDC_STARS_Y_BUTTON = 307;
constexpr UINT IDC_STARS_X_BUTTON = 308;
constexpr UINT IDM_STARS_Y_FACTOR = 310;
constexpr UINT IDM_STARS_X_FACTOR = 410;

class CStarsView : public CWnd {
 public:
  CStarsView();
  ~CStarsView() override;

  // Plots count records (copied by the engine under the lock; count <= 0
  // or null records give an empty map), marks the map for redrawing and
  // posts WM_CHART_REFRESH. Any thread.
  void SetStocks(const QuoteRecord* records, int count);
  // Empties the map (no data, cursor off), hides the tip and posts
  // WM_CHART_REFRESH. UI thread.
  void ClearStars();
  // Opens the factor menu of an axis button (307 or 308; anything else does
  // nothing); full non-zero adds the three-day and turnover items. Returns
  // when the menu closes; a choice arrives as WM_COMMAND. UI thread.
  void ShowFactorMenu(int command, int full);

  // Draws the view onto a paint DC: the memory picture (redrawn when
  // marked), the cross-hair, and the tip into the tip window's picture.
  // Called under the lock by the paint handler.
  virtual void DrawView(CDC* dc);

  // State as the engine holds it, read under the lock.
  int HoveredStar();
  bool CrossHairOn();
  int StarCount();
  int YFactor();
  int XFactor();
  FooButton* AxisButton(UINT id) { return id == IDC_STARS_Y_BUTTON ? yButton_.get() : xButton_.get(); }
  CVexloPopView* TipWindow() { return &tip_; }
  CMenuEx* FactorMenu() { return menu_.get(); }

  // The button label of a factor ("涨跌幅▼" ...); empty outside 0..5.
  static const WCHAR* FactorLabel(int factor);

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PrepareMenu(UINT command);        // item flags and a fresh menu
  void ChooseFactor(UINT command);       // 310..315, 410..415
  // Invalidates the three stored rectangles, the top-left area when the
  // hovered star changed, then stores and invalidates the strips around
  // the engine's cursor. Under the lock.
  void InvalidateCursorAreas(bool hoveredChanged);

  CVexloPopView tip_;                            // hovered stock's figures; shares lock_
  StarMap* map_ = nullptr;                       // owned; under lock_
  bool redraw_ = true;                           // the memory picture must be drawn again
  MemoryPicture picture_;                        // of the client size
  HFONT memFont_ = nullptr;                      // 14-px UI font the picture is drawn with
  RECT vertStrip_{};                             // last vertical cursor strip
  RECT horzStrip_{};                             // last horizontal cursor strip
  RECT topLeft_{};                               // the 60 x 300 top-left area, once the star changed
  POINT lastMouse_{0, 0};                        // last mouse point
  CriticalSection lock_;                         // re-entrant; the tip window takes it too
  HFONT buttonFont_ = nullptr;                   // 12-px font of the axis buttons
  std::unique_ptr<FooButton> yButton_;           // 307
  std::unique_ptr<FooButton> xButton_;           // 308
  std::unique_ptr<CMenuEx> menu_;                // made anew for every opening
  UINT itemFlags_[kStarMapFactors] = {};         // MF_OWNERDRAW, | MF_CHECKED for the current factor
};
