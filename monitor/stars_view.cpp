#include "monitor/stars_view.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "foundation/debug_trace.h"
#include "foundation/draw_helpers.h"
#include "platform/window/win_user.h"

namespace {

constexpr int kButtonWidth = 58;
constexpr int kButtonHeight = 16;
constexpr int kStrip = 3;             // half width of a cursor strip
constexpr int kPreviousHorzStrip = 5; // half height of the strip left behind by a move
constexpr int kTopLeftWidth = 60;     // the area redrawn when the hovered star changes
constexpr int kTopLeftHeight = 300;
constexpr uint32_t kButtonText = 0x432100;

const WCHAR* const kMenuTexts[kStarMapFactors] = {u"涨跌幅", u"3日涨跌幅", u"换手率", u"3日换手率", u"市盈率", u"成交量"};
const WCHAR* const kLabels[kStarMapFactors] = {u"涨跌幅▼", u"3日涨跌幅▼", u"换手率▼",
                                                u"3日换手率▼", u"市盈率▼", u"成交量▼"};

}  // namespace

const WCHAR* CStarsView::FactorLabel(int factor) {
  if (factor < 0 || factor >= kStarMapFactors) return u"";
  return kLabels[factor];
}

CStarsView::CStarsView() {
  const RECT initial{0, 0, 300, 200};
  map_ = CreateStarMap(&initial, this);
  tip_.SetLock(&lock_);
  yButton_ = std::make_unique<FooButton>();
  xButton_ = std::make_unique<FooButton>();
}

CStarsView::~CStarsView() {
  yButton_.reset();
  xButton_.reset();
  menu_.reset();
  if (buttonFont_) DeleteObject(buttonFont_);
  {
    std::lock_guard<CriticalSection> hold(lock_);
    picture_.Free();
    if (memFont_) DeleteObject(memFont_);
    memFont_ = nullptr;
  }
  // The tip window shares the lock: it goes before the lock does.
  if (tip_.m_hWnd) tip_.DestroyWindow();
  FreeStarMap(map_);
}

// ---------------------------------------------------------------------------
// Data.

void CStarsView::SetStocks(const QuoteRecord* records, int count) {
  SortedQuoteListArea area{};
  const int n = records ? std::clamp(count, 0, 0xFFFF) : 0;
  area.list.records = const_cast<QuoteRecord*>(records);
  area.list.capacity = n;
  area.recordCount = static_cast<uint16_t>(n);
  area.recordsHeld = n;
  {
    std::lock_guard<CriticalSection> hold(lock_);
    SetStarMapData(map_, &area);
    ComputeStarMap(map_);
    redraw_ = true;
  }
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_CHART_REFRESH, 0, 0);
}

void CStarsView::ClearStars() {
  {
    std::lock_guard<CriticalSection> hold(lock_);
    ResetStarMap(map_);
    ComputeStarMap(map_);
    redraw_ = true;
  }
  if (tip_.m_hWnd) tip_.ShowWindow(SW_HIDE);
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_CHART_REFRESH, 0, 0);
}

int CStarsView::HoveredStar() {
  std::lock_guard<CriticalSection> hold(lock_);
  return map_ ? map_->selection : -1;
}

bool CStarsView::CrossHairOn() {
  std::lock_guard<CriticalSection> hold(lock_);
  return map_ && map_->cursorMode;
}

int CStarsView::StarCount() {
  std::lock_guard<CriticalSection> hold(lock_);
  return map_ ? map_->count : 0;
}

int CStarsView::YFactor() {
  std::lock_guard<CriticalSection> hold(lock_);
  return map_ ? map_->yFactor : -1;
}

int CStarsView::XFactor() {
  std::lock_guard<CriticalSection> hold(lock_);
  return map_ ? map_->xFactor : -1;
}

// ---------------------------------------------------------------------------
// Creation, layout and painting.

int CStarsView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!map_) {
    DebugPrintf("CStarsView::OnCreate: no star map");
    return -1;
  }
  buttonFont_ = CreateUiFont(GetUiFontFace(), 12);
  if (!tip_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, map_->tipRect, this, 0)) {
    DebugPrintf("CStarsView::OnCreate: the tip window failed");
    return -1;
  }
  tip_.ShowWindow(SW_HIDE);
  const CRect none(0, 0, 0, 0);
  if (!yButton_->Create(u"", WS_CHILD | WS_VISIBLE, none, this, IDC_STARS_Y_BUTTON) ||
      !xButton_->Create(u"", WS_CHILD | WS_VISIBLE, none, this, IDC_STARS_X_BUTTON)) {
    DebugPrintf("CStarsView::OnCreate: an axis button failed");
    return -1;
  }
  for (FooButton* b : {yButton_.get(), xButton_.get()}) {
    b->SetHotImage(u"res\\factor.png", RGB(255, 0, 255));
    b->SetNormalImage(u"res\\factor.png", RGB(255, 0, 255));
    b->SetFont(CFont::FromHandle(buttonFont_));
    b->SetTextColor(ColorFromRgb(kButtonText));
  }
  xButton_->SetWindowText(FactorLabel(map_->xFactor));
  yButton_->SetWindowText(FactorLabel(map_->yFactor));
  return 0;
}

void CStarsView::OnDestroy() {
  CWnd::OnDestroy();
  if (yButton_->m_hWnd) yButton_->DestroyWindow();
  if (xButton_->m_hWnd) xButton_->DestroyWindow();
  if (menu_) menu_->DestroyMenu();
  if (buttonFont_) DeleteObject(buttonFont_);
  buttonFont_ = nullptr;
}

void CStarsView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RECT tipRect{};
  {
    std::lock_guard<CriticalSection> hold(lock_);
    picture_.Rebuild(m_hWnd, std::max(cx, 1), std::max(cy, 1));
    if (!memFont_) memFont_ = CreateUiFont(GetUiFontFace(), 14);
    map_->rect = RECT{0, 0, cx, cy};
    LayoutStarMap(map_);
    ComputeStarMap(map_);
    if (map_->cursorMode) ResumeStarMapCursor(map_);
    redraw_ = true;
    tipRect = map_->tipRect;
  }
  if (tip_.m_hWnd) tip_.MoveWindow(&tipRect);
  CRect client;
  GetClientRect(&client);
  if (yButton_->m_hWnd) yButton_->MoveWindow(12, 0, kButtonWidth, kButtonHeight);
  if (xButton_->m_hWnd) xButton_->MoveWindow(client.Width() - 90, client.Height() - 14, kButtonWidth, kButtonHeight);
  Invalidate(TRUE);
}

BOOL CStarsView::OnEraseBkgnd(CDC*) { return TRUE; }

void CStarsView::OnPaint() {
  CPaintDC dc(this);
  std::lock_guard<CriticalSection> hold(lock_);
  DrawView(&dc);
}

void CStarsView::DrawView(CDC* dc) {
  if (!picture_.Made()) return;
  dc->SetBkMode(TRANSPARENT);
  if (redraw_) {
    redraw_ = false;
    HGDIOBJ fontBefore = SelectObject(picture_.Dc(), memFont_);
    DrawStarMap(map_, picture_.Dc());
    SelectObject(picture_.Dc(), fontBefore);
  }
  picture_.CopyTo(dc->m_hDC);
  DrawStarMapCursor(map_, dc->m_hDC);
  if (HDC tipDc = tip_.GetMemoryDC()) DrawStarMapTip(map_, tipDc);
}

LRESULT CStarsView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CHART_REFRESH) return CWnd::WindowProc(message, wParam, lParam);
  InvalidateRect(nullptr, TRUE);
  UpdateWindow();
  return 0;
}

// ---------------------------------------------------------------------------
// Factor menus.

void CStarsView::PrepareMenu(UINT command) {
  int current;
  {
    std::lock_guard<CriticalSection> hold(lock_);
    current = command == IDC_STARS_Y_BUTTON ? map_->yFactor : map_->xFactor;
  }
  for (int i = 0; i < kStarMapFactors; ++i) itemFlags_[i] = i == current ? MF_OWNERDRAW | MF_CHECKED : MF_OWNERDRAW;
  if (menu_) menu_->DestroyMenu();
  menu_ = std::make_unique<CMenuEx>();
  menu_->CreatePopupMenu();
}

void CStarsView::ShowFactorMenu(int command, int full) {
  if (command != static_cast<int>(IDC_STARS_Y_BUTTON) && command != static_cast<int>(IDC_STARS_X_BUTTON)) return;
  // A menu already shown (or never prepared by a click) is made again.
  if (!menu_ || menu_->GetMenuItemCount() > 0) PrepareMenu(static_cast<UINT>(command));
  const UINT base = command == static_cast<int>(IDC_STARS_Y_BUTTON) ? IDM_STARS_Y_FACTOR : IDM_STARS_X_FACTOR;
  for (int i = 0; i < kStarMapFactors; ++i) {
    const bool needsFull = i >= kStarFactorThreeDayChange && i <= kStarFactorThreeDayTurnover;
    if (needsFull && !full) continue;
    menu_->AppendItem(itemFlags_[i], base + static_cast<UINT>(i), kMenuTexts[i]);
  }
  CRect client;
  GetClientRect(&client);
  POINT at = command == static_cast<int>(IDC_STARS_Y_BUTTON) ? POINT{12, 24}
                                                             : POINT{client.Width() - 61, client.Height() - 14};
  ClientToScreen(&at);
  const UINT flags = command == static_cast<int>(IDC_STARS_Y_BUTTON) ? 0u : TPM_RIGHTALIGN | TPM_BOTTOMALIGN;
  menu_->TrackPopupMenu(flags, at.x, at.y, this);
}

void CStarsView::ChooseFactor(UINT command) {
  const bool yAxis = command < IDM_STARS_X_FACTOR;
  const int factor = static_cast<int>(command - (yAxis ? IDM_STARS_Y_FACTOR : IDM_STARS_X_FACTOR));
  (yAxis ? yButton_ : xButton_)->SetWindowText(FactorLabel(factor));
  {
    std::lock_guard<CriticalSection> hold(lock_);
    if (yAxis) SetStarMapYFactor(map_, factor);
    else SetStarMapXFactor(map_, factor);
    redraw_ = true;
  }
  PostMessage(WM_CHART_REFRESH, 0, 0);
}

BOOL CStarsView::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == IDC_STARS_Y_BUTTON || id == IDC_STARS_X_BUTTON) {
    PrepareMenu(id);
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_STARS_FACTOR_MENU, id, 0);
  } else if ((id >= IDM_STARS_Y_FACTOR && id < IDM_STARS_Y_FACTOR + kStarMapFactors) ||
             (id >= IDM_STARS_X_FACTOR && id < IDM_STARS_X_FACTOR + kStarMapFactors)) {
    ChooseFactor(id);
  }
  return CWnd::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------
// Cross-hair and tip.

void CStarsView::InvalidateCursorAreas(bool hoveredChanged) {
  InvalidateRect(&vertStrip_, FALSE);
  InvalidateRect(&horzStrip_, FALSE);
  InvalidateRect(&topLeft_, FALSE);
  if (hoveredChanged) {
    topLeft_ = RECT{0, 0, kTopLeftWidth, kTopLeftHeight};
    InvalidateRect(&topLeft_, FALSE);
  }
  const int x = map_->cursorX, y = map_->cursorY;
  vertStrip_ = RECT{x - kStrip, 0, x + kStrip, map_->rect.bottom};
  horzStrip_ = RECT{0, y - kStrip, map_->rect.right, y + kStrip};
  InvalidateRect(&vertStrip_, FALSE);
  InvalidateRect(&horzStrip_, FALSE);
}

void CStarsView::OnLButtonDown(UINT flags, CPoint point) {
  CWnd::OnLButtonDown(flags, point);
  bool showTip;
  {
    std::lock_guard<CriticalSection> hold(lock_);
    const int before = map_->selection;
    ClickStarMap(map_, point.x, point.y);
    InvalidateCursorAreas(map_->selection != before);
    showTip = map_->cursorMode && map_->selection >= 0;
  }
  tip_.ShowWindow(showTip ? SW_SHOWNA : SW_HIDE);
  tip_.Invalidate(FALSE);
  SetFocus();
  UpdateWindow();
}

void CStarsView::OnMouseMove(UINT flags, CPoint point) {
  CWnd::OnMouseMove(flags, point);
  if (point.x == lastMouse_.x && point.y == lastMouse_.y) return;
  lastMouse_ = POINT{point.x, point.y};
  bool cursorOn, hovered;
  {
    std::lock_guard<CriticalSection> hold(lock_);
    if (!map_->cursorMode || !map_->hasData) return;  // the cross-hair is off: nothing on screen moves
    const RECT oldVert{map_->cursorX - kStrip, 0, map_->cursorX + kStrip, map_->rect.bottom};
    const RECT oldHorz{0, map_->cursorY - kPreviousHorzStrip, map_->rect.right, map_->cursorY + kPreviousHorzStrip};
    InvalidateRect(&oldVert, FALSE);
    InvalidateRect(&oldHorz, FALSE);
    const int before = map_->selection;
    MoveStarMapCursor(map_, point.x, point.y);
    // The cross-hair follows the mouse over empty space too.
    InvalidateCursorAreas(map_->selection != before);
    cursorOn = map_->cursorMode != 0;
    hovered = map_->selection >= 0;
  }
  if (!hovered) {
    tip_.ShowWindow(SW_HIDE);
    UpdateWindow();
    return;
  }
  if (!cursorOn) return;
  tip_.Invalidate(FALSE);
  tip_.ShowWindow(SW_SHOWNA);
  UpdateWindow();
}

void CStarsView::OnRButtonDown(UINT, CPoint) {}

void CStarsView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_KEYDOWN, key, repeat);
  CWnd::OnKeyDown(key, repeat, flags);
}
