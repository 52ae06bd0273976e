// CQuoteGridView: creation, layout, painting, the window procedure, keys and
// horizontal scrolling. Requests, fills, sorting and paging are in
// quote_grid_requests.cpp, the board bar and tabs in quote_grid_boards.cpp,
// the rows and their menu in quote_grid_rows.cpp.
#include "quotes/quote_grid_view.h"

#include <algorithm>

#include "controls/control_messages.h"
#include "foundation/debug_trace.h"
#include "foundation/draw_helpers.h"
#include "marketdata/own_stocks.h"
#include "quotes/quote_grid_tables.h"

using namespace quote_grid;

namespace {

constexpr const char16_t* kTabItems = u"行情报价,资金流向,阶段统计,增仓排名,多股同列";
constexpr int kBarHeight = 20;
constexpr int kScrollHeight = 16;
constexpr int kSkinBitmap = 147;

}  // namespace

// --- Construction ------------------------------------------------------------

CQuoteGridView::CQuoteGridView() : CQuoteGridView(std::make_unique<CGridCtrl>()) {}

CQuoteGridView::CQuoteGridView(std::unique_ptr<CGridCtrl> grid)
    : grid_(grid ? std::move(grid) : std::make_unique<CGridCtrl>()),
      scrollBar_(std::make_unique<CVexloScrollBar>()) {
  grid_->SetCurRow(0);
  grid_->EnableChangeFlash(1);
  grid_->LoadTagImage(u"res\\drag.png");
  scrollInfo_.cbSize = 28;
}

CQuoteGridView::~CQuoteGridView() {
  requests_.Close(this);
  if (boardMenu_) boardMenu_->DestroyMenu();
  if (contextMenu_) contextMenu_->DestroyMenu();
  if (m_hWnd) DestroyWindow();
  DeleteGdiObject(scrollSkin_);
}

BOOL CQuoteGridView::CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, u"行情", style, rect, parent, id);
}

void CQuoteGridView::SetEngine(QuoteEngine* engine) {
  engine_ = engine;
  requests_.SetEngine(engine);
  multiStock_.SetEngine(engine);
}

int CQuoteGridView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const int h = client.Height();
  if (!boardBar_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, w, kBarHeight), this, 0)) {
    DebugPrintf("CQuoteGridView::OnCreate: the board bar cannot be created\n");
    return -1;
  }
  boardBar_.SetItemImages(u"res\\quote_table_item_bg.png", u"res\\quote_table_item_sel_bg.png");
  boardBar_.SetBackgroundImage(u"res\\quote_table_bg.png");
  boardBar_.SetItems(kBoardBarItems);
  if (!tabStrip_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, h), this, 0)) {
    DebugPrintf("CQuoteGridView::OnCreate: the tab strip cannot be created\n");
    return -1;
  }
  tabStrip_.SetOrientation(1);
  tabStrip_.SetItemImages(u"res\\quote_table_item_v_bg.png", u"res\\quote_table_item_sel_v_bg.png");
  tabStrip_.SetItems(kTabItems);
  if (!grid_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(20, kBarHeight, w, h - kScrollHeight), this, 0)) {
    DebugPrintf("CQuoteGridView::OnCreate: the grid cannot be created\n");
    return -1;
  }
  grid_->SetFixedColumnCount(4);
  grid_->SetHScrollPos(0);
  if (!scrollBar_->Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(20, h - kScrollHeight, w, h), this, 0)) {
    DebugPrintf("CQuoteGridView::OnCreate: the scroll bar cannot be created\n");
    return -1;
  }
  if (!multiStock_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(20, h - kScrollHeight, w, h),
                          this, 0)) {
    DebugPrintf("CQuoteGridView::OnCreate: the multi-stock view cannot be created\n");
    return -1;
  }
  multiStock_.SetEngine(engine_);
  multiStock_.ShowWindow(SW_HIDE);
  scrollSkin_ = LoadBitmapW(nullptr, MAKEINTRESOURCEW(kSkinBitmap));
  scrollBar_->SetBitmap(scrollSkin_);
  return 0;
}

void CQuoteGridView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!grid_->m_hWnd) return;
  boardBar_.MoveWindow(0, 0, cx, kBarHeight, TRUE);
  tabStrip_.MoveWindow(0, kBarHeight, 0, std::max(0, cy - kBarHeight), TRUE);
  grid_->MoveWindow(0, kBarHeight, cx, std::max(0, cy - kBarHeight - kScrollHeight), TRUE);
  scrollBar_->MoveWindow(0, cy - kScrollHeight, cx, kScrollHeight, TRUE);
  multiStock_.MoveWindow(0, kBarHeight, cx, std::max(0, cy - kBarHeight), TRUE);
  if (IsWindowVisible()) Reload();
}

void CQuoteGridView::OnSetFocus(CWnd*) {
  if (grid_->m_hWnd) grid_->SetFocus();
}

void CQuoteGridView::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  FillRectColor(dc.GetSafeHdc(), &rc, 0x000000);
}

LRESULT CQuoteGridView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TABLEBAR_SELECT: return OnTableBarSelect(wParam, lParam);
    case WM_GRID_ACTIVATE: return OnGridActivate(wParam, static_cast<int>(lParam));
    case WM_GRID_CONTEXT_MENU: OnGridContextMenu(wParam, static_cast<int>(lParam)); return 1;
    case WM_GRID_SORT: OnGridSort(static_cast<int>(wParam), static_cast<int>(lParam)); return 1;
    case WM_GRID_PAGE:
      AssertUiThread("CQuoteGridView::OnGridPage");
      if (static_cast<int>(wParam) == -1) PreviousPage();
      else if (wParam == 0) NextPage();
      return 1;
    case WM_APPLY_SCROLLINFO: OnApplyScrollInfo(wParam, lParam); return 0;
    case kRefillMessage: OnRefill(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

// --- Keys and horizontal scrolling -----------------------------------------------------

void CQuoteGridView::SetHorizontalPosition(int position) {
  hpos_ = position;
  grid_->SetHScrollPos(position);
  if (grid_->m_hWnd) grid_->Invalidate(FALSE);
}

void CQuoteGridView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  AssertUiThread("CQuoteGridView::OnKeyDown");
  if (key == VK_LEFT || key == VK_RIGHT) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    scrollBar_->GetScrollInfo(&si, SIF_ALL);
    int position = si.nPos + (key == VK_LEFT ? -1 : 1);
    position = std::clamp(position, si.nMin, std::max(si.nMin, si.nMax));
    SetHorizontalPosition(position);
    scrollBar_->SetScrollPos(position, TRUE);
    return;
  }
  if (key == VK_DELETE) {
    if (tableType_ != 2) return;
    const StockKey* stock = SelectedStock(0);
    if (!stock || !engine_) return;
    if (RemoveOwnStock(engine_, stock->code, stock->market) == 0) RemoveOwnStockSteps();
    return;
  }
  (void)repeat;
  (void)flags;
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd) main->PostMessage(WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
}

void CQuoteGridView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
  if (bar != scrollBar_.get()) {
    CWnd::OnHScroll(code, pos, bar);
    return;
  }
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  scrollBar_->GetScrollInfo(&si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS);
  int position = si.nPos;
  switch (code) {
    case SB_LINELEFT: case SB_PAGELEFT: --position; break;
    case SB_LINERIGHT: case SB_PAGERIGHT: ++position; break;
    case SB_LEFT: position = si.nMin; break;
    case SB_RIGHT: position = si.nMax; break;
    case SB_THUMBTRACK: position = si.nTrackPos; break;
    default: return;
  }
  position = std::clamp(position, si.nMin, std::max(si.nMin, si.nMax));
  SetHorizontalPosition(position);
  scrollBar_->SetScrollPos(position, TRUE);
  CWnd::OnHScroll(code, pos, bar);
}

void CQuoteGridView::OnApplyScrollInfo(WPARAM bar, LPARAM info) {
  auto* target = reinterpret_cast<CVexloScrollBar*>(bar);
  if (target != scrollBar_.get() || !info || !scrollBar_->m_hWnd) return;
  SCROLLINFO si = *reinterpret_cast<const SCROLLINFO*>(info);
  scrollBar_->SetScrollInfo(&si, FALSE);
  scrollBar_->Invalidate(FALSE);
}

