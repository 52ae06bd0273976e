// CStockListWnd: a grid framed by a title strip above it and a skinned
// horizontal scroll bar below it. The boards place several side by side,
// fill the grid, set titles and title buttons, and tell the lists apart by
// their list id, which every notification carries.
//
// What the list sends to its parent (posted unless said otherwise):
//   WM_GRID_ACTIVATE / WM_GRID_SELECT (list id, row) for a row >= 0; a
//     negative row is answered 1 and not passed on;
//   WM_GRID_SORT (the list window, column | order << 16), order 1 or 0xFFFF;
//   WM_STOCKLIST_PAGE (the list window, new StockListPage): the receiver
//     owns and frees the pair;
//   WM_KEYDOWN (key, repeat count), then the default key handling;
//   WM_MINICHART_BUTTON (control id, list id), sent, for a click on a tab
//     button once a title button with distinct hot and normal pictures
//     exists;
//   WM_LIST_COMMAND_NOTICE (command's wParam, 0), sent to the parent's
//     parent's parent, for every WM_COMMAND.
//
// Threads. The set-up, layout, painting and scrolling run on the UI thread.
// SetCell, SetHeaderCell and the grid's own operations may be called from
// any thread: the grid guards its cells. The list's lock guards the memory
// picture and the title state the painting reads.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "controls/control_messages.h"
#include "controls/foo_button.h"
#include "controls/grid_ctrl.h"
#include "controls/grid_messages.h"
#include "controls/memory_picture.h"
#include "controls/skin_scroll_bar.h"
#include "platform/mfc/afx.h"

constexpr UINT WM_STOCKLIST_PAGE = 5328;

// The payload of WM_STOCKLIST_PAGE: the grid's page request.
struct StockListPage {
  int direction;  // -1 previous page, 0 next page
  int row;        // the grid's current row
};

class CStockListWnd : public CWnd {
 public:
  CStockListWnd();
  ~CStockListWnd() override;
  CStockListWnd(const CStockListWnd&) = delete;
  CStockListWnd& operator=(const CStockListWnd&) = delete;

  // Set-up, before creation (the skin bitmap is read when the window is
  // created). skin: the scroll bar's bitmap resource, 154 or 147.
  void SetListId(int listId, UINT skin);
  int GetListId() const { return listId_; }
  // 28 draws the title in the 16-pixel font, any other height in the 14.
  void SetTitleHeight(int height);
  // text: colour word; fill: 0xRRGGBB.
  void SetTitleColors(COLORREF text, uint32_t fill);
  void SetTitleBackColor(uint32_t rgb);
  void SetBorderColor(uint32_t rgb);
  void SetLayoutMargin(int gap);
  void ShowScrollBar(BOOL show);
  BOOL LoadTitleImage(LPCWSTR path);
  void SetTitle(LPCWSTR text);
  WString GetTitle() const;
  // A type-10 picture button in the radio group named by the list id.
  // textColor: 0xRRGGBB.
  FooButton* AddTabButton(LPCWSTR hot, LPCWSTR normal, LPCWSTR caption, UINT id, BOOL checked, uint32_t textColor);
  FooButton* AddTitleButton(LPCWSTR hot, LPCWSTR normal, LPCWSTR caption, UINT id, BOOL checked,
                            uint32_t textColor);

  // While shown.
  void SetCell(int row, int column, LPCWSTR text, COLORREF color, UINT format);
  void SetHeaderCell(int column, LPCWSTR text, int width, UINT format, BYTE sortable);
  void ClearList();
  void SelectRow(int row);
  int ShowTabButtons(BOOL show);
  int GetCheckedButton() const;

  CGridCtrl* GetGrid() { return &grid_; }
  CVexloScrollBar* GetScrollBar() { return &bar_; }
  int GetHScrollPos() const;
  const std::vector<std::unique_ptr<FooButton>>& TabButtons() const { return tabs_; }
  const std::vector<std::unique_ptr<FooButton>>& TitleButtons() const { return titleButtons_; }

 protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnHScroll(UINT code, UINT pos, CWnd* bar) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  FooButton* AddButton(std::vector<std::unique_ptr<FooButton>>* into, HFONT font, LPCWSTR hot, LPCWSTR normal,
                       LPCWSTR caption, UINT id, BOOL checked, uint32_t textColor);
  void Layout(int w, int h);
  void DrawTitle(int w, int h);

  int listId_ = -1;
  HFONT titleFont16_ = nullptr;
  HFONT titleFont14_ = nullptr;
  HFONT buttonFont16_ = nullptr;
  HFONT tabFont14_ = nullptr;
  HGDIOBJ savedFont_ = nullptr;
  int titleHeight_ = 28;
  UINT skin_ = 154;
  CGridCtrl grid_;
  CVexloScrollBar bar_;
  HBITMAP skinBitmap_ = nullptr;
  int hPos_ = 0;
  MemoryPicture picture_;  // guarded by lock_
  mutable std::recursive_mutex lock_;
  CImage titleImage_;
  WString title_;
  COLORREF titleTextColor_ = 0xFFFFFF;
  uint32_t titleFill_ = 0x2C2C2C;
  std::vector<std::unique_ptr<FooButton>> titleButtons_;
  std::vector<std::unique_ptr<FooButton>> tabs_;
  int gap_ = 0;
  bool tabNotify_ = false;
  uint32_t border_ = 0xD4BFB6;
  uint32_t background_ = 0xF8F4F1;
  bool barShown_ = true;
};
