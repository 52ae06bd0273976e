#include "monitor/stock_list_wnd.h"

#include <algorithm>
#include <cstdio>

#include "foundation/draw_helpers.h"
#include "platform/kernel/debug_sink.h"

namespace {

constexpr int kFixedColumns = 4;
constexpr int kBarThickness = 16;
constexpr int kTitleTop = 28;  // the grid's room above it at creation
constexpr int kPlainStripTop = 2;
constexpr int kPlainStripBottom = 30;
constexpr int kTitleTextLeft = 21;
constexpr int kRightEdgeInset = 10;
constexpr int kButtonTypeRadioPicture = 10;
constexpr COLORREF kPictureKey = RGB(255, 0, 255);

HFONT ListFont(int height) {
  return CreateFontW(ScaleFontHeight(height), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FF_SWISS, GetUiFontFace());
}

void DeleteFont(HFONT* font) {
  if (*font) DeleteObject(*font);
  *font = nullptr;
}

}  // namespace

CStockListWnd::CStockListWnd() = default;

CStockListWnd::~CStockListWnd() {
  if (m_hWnd) DestroyWindow();
  titleButtons_.clear();
  tabs_.clear();
  if (skinBitmap_) DeleteObject(skinBitmap_);
  DeleteFont(&buttonFont16_);
  DeleteFont(&tabFont14_);
  DeleteFont(&titleFont16_);
  DeleteFont(&titleFont14_);
}

// ---------------------------------------------------------------------------
// Set-up.

void CStockListWnd::SetListId(int listId, UINT skin) {
  listId_ = listId;
  skin_ = skin;
}

void CStockListWnd::SetTitleHeight(int height) {
  std::lock_guard hold(lock_);
  titleHeight_ = height;
}

void CStockListWnd::SetTitleColors(COLORREF text, uint32_t fill) {
  std::lock_guard hold(lock_);
  titleTextColor_ = text;
  titleFill_ = fill;
}

void CStockListWnd::SetTitleBackColor(uint32_t rgb) {
  std::lock_guard hold(lock_);
  background_ = rgb;
}

void CStockListWnd::SetBorderColor(uint32_t rgb) {
  std::lock_guard hold(lock_);
  border_ = rgb;
}

void CStockListWnd::SetLayoutMargin(int gap) { gap_ = gap; }

void CStockListWnd::ShowScrollBar(BOOL show) {
  if (bar_.m_hWnd) bar_.ShowWindow(show ? SW_SHOW : SW_HIDE);
  barShown_ = show != 0;
}

BOOL CStockListWnd::LoadTitleImage(LPCWSTR path) {
  std::lock_guard hold(lock_);
  titleImage_.Destroy();
  return titleImage_.Load(path) == S_OK;
}

void CStockListWnd::SetTitle(LPCWSTR text) {
  {
    std::lock_guard hold(lock_);
    title_ = text ? text : u"";
  }
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

WString CStockListWnd::GetTitle() const {
  std::lock_guard hold(lock_);
  return title_;
}

FooButton* CStockListWnd::AddButton(std::vector<std::unique_ptr<FooButton>>* into, HFONT font, LPCWSTR hot,
                                    LPCWSTR normal, LPCWSTR caption, UINT id, BOOL checked, uint32_t textColor) {
  auto button = std::make_unique<FooButton>();
  if (!button->Create(caption, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, id)) {
    OutputDebugStringA("CStockListWnd: a title button could not be created\n");
    return nullptr;
  }
  button->SetButtonType(kButtonTypeRadioPicture);
  if (font) button->SetFont(CFont::FromHandle(font), FALSE);
  button->SetNormalImage(normal, kPictureKey);
  button->SetHotImage(hot, kPictureKey);
  button->SetTextColor(ColorFromRgb(textColor));
  button->SetCheck(checked ? 1 : 0);
  char group[16];
  std::snprintf(group, sizeof group, "%d", listId_);
  WString name;
  for (const char* p = group; *p; ++p) name.push_back(static_cast<WCHAR>(*p));
  button->SetGroup(name.c_str());
  const WString hotPath = hot ? hot : u"";
  const WString normalPath = normal ? normal : u"";
  if (hotPath != normalPath) tabNotify_ = true;
  FooButton* made = button.get();
  into->push_back(std::move(button));
  return made;
}

FooButton* CStockListWnd::AddTabButton(LPCWSTR hot, LPCWSTR normal, LPCWSTR caption, UINT id, BOOL checked,
                                       uint32_t textColor) {
  return AddButton(&tabs_, tabFont14_, hot, normal, caption, id, checked, textColor);
}

FooButton* CStockListWnd::AddTitleButton(LPCWSTR hot, LPCWSTR normal, LPCWSTR caption, UINT id, BOOL checked,
                                         uint32_t textColor) {
  return AddButton(&titleButtons_, buttonFont16_, hot, normal, caption, id, checked, textColor);
}

// ---------------------------------------------------------------------------
// Cells and selection.

void CStockListWnd::SetCell(int row, int column, LPCWSTR text, COLORREF color, UINT format) {
  grid_.SetCell(row, column, text, color, format, 0);
}

void CStockListWnd::SetHeaderCell(int column, LPCWSTR text, int width, UINT format, BYTE sortable) {
  grid_.SetColumnWidth(column, width);
  grid_.SetColumnSortable(column, sortable);
  grid_.SetCell(0, column, text, RGB(255, 255, 255), format, 0);
}

void CStockListWnd::ClearList() {
  grid_.SetRowCount(1);
  grid_.SetColumnCount(0);
  {
    std::lock_guard hold(lock_);
    hPos_ = 0;
  }
  grid_.SetHScrollPos(0);
  if (bar_.m_hWnd) {
    SCROLLINFO empty{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    bar_.SetScrollInfo(&empty, FALSE);
  }
  if (grid_.m_hWnd) grid_.Invalidate(FALSE);
}

void CStockListWnd::SelectRow(int row) {
  grid_.SetCurRow(row);
  if (grid_.m_hWnd) grid_.Invalidate(FALSE);
}

int CStockListWnd::ShowTabButtons(BOOL show) {
  for (auto& tab : tabs_)
    if (tab->m_hWnd) tab->ShowWindow(show ? SW_SHOW : SW_HIDE);
  return static_cast<int>(tabs_.size());
}

int CStockListWnd::GetCheckedButton() const {
  for (size_t i = 0; i < titleButtons_.size(); ++i)
    if (titleButtons_[i]->GetCheck()) return static_cast<int>(i);
  return -1;
}

int CStockListWnd::GetHScrollPos() const {
  std::lock_guard hold(lock_);
  return hPos_;
}

// ---------------------------------------------------------------------------
// Creation, layout and painting.

int CStockListWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  titleFont16_ = ListFont(16);
  titleFont14_ = ListFont(14);
  buttonFont16_ = ListFont(16);
  tabFont14_ = ListFont(14);
  const int w = cs->cx, h = cs->cy;
  if (!grid_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, kTitleTop, w, h - kBarThickness), this, 0)) {
    OutputDebugStringA("CStockListWnd::OnCreate: the grid could not be created\n");
    return -1;
  }
  grid_.SetFixedColumnCount(kFixedColumns);
  grid_.SetHScrollPos(0);
  if (!bar_.Create(WS_CHILD | WS_VISIBLE, CRect(0, h - kBarThickness, w, h), this, 0)) {
    OutputDebugStringA("CStockListWnd::OnCreate: the scroll bar could not be created\n");
    return -1;
  }
  if (!skinBitmap_) skinBitmap_ = LoadBitmapW(nullptr, MAKEINTRESOURCEW(skin_));
  bar_.SetBitmap(skinBitmap_);
  if (!barShown_) bar_.ShowWindow(SW_HIDE);
  return 0;
}

void CStockListWnd::OnDestroy() {
  CWnd::OnDestroy();
  std::lock_guard hold(lock_);
  if (picture_.Made() && savedFont_) SelectObject(picture_.Dc(), savedFont_);
  savedFont_ = nullptr;
}

void CStockListWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  {
    std::lock_guard hold(lock_);
    picture_.Rebuild(m_hWnd, cx, cy);
    Layout(cx, cy);
  }
  Invalidate(FALSE);
}

void CStockListWnd::Layout(int w, int h) {
  // Right-hand buttons from w - 10 leftwards, bottoms on the title's.
  int right = w - kRightEdgeInset;
  const int bottom = titleHeight_ + 1;
  const int top = bottom - (titleButtons_.empty() ? 20 : titleButtons_.front()->GetImageHeight());
  for (auto& button : titleButtons_) {
    const int left = right - (button->GetImageWidth() + 3);
    button->MoveWindow(CRect(left, top, right, bottom));
    right = left - gap_;
  }
  // Tab buttons from x 1 rightwards.
  int left = 1;
  for (auto& tab : tabs_) {
    const int r = left + tab->GetImageWidth() + 3;
    tab->MoveWindow(CRect(left, 1, r, titleHeight_ - 1));
    left = r + gap_;
  }
  if (grid_.m_hWnd) grid_.MoveWindow(CRect(1, titleHeight_ + 1, w - 1, barShown_ ? h - 17 : h - 1));
  if (bar_.m_hWnd) bar_.MoveWindow(CRect(1, h - 17, w - 1, h - 1));
}

BOOL CStockListWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CStockListWnd::DrawTitle(int w, int h) {
  HDC dc = picture_.Dc();
  SetBkMode(dc, TRANSPARENT);
  RECT all{0, 0, w, h};
  DrawRectangle(dc, &all, border_, PS_SOLID);
  RECT inside{1, 1, w - 1, h - 1};
  FillRectColor(dc, &inside, background_);
  const RECT title{1, 1, w - 1, titleHeight_ + 1};
  if (!titleImage_.IsNull()) {
    titleImage_.Draw(dc, title);
  } else {
    RECT strip{1, kPlainStripTop, w - 1, kPlainStripBottom};
    FillRectColor(dc, &strip, titleFill_);
  }
  HFONT font = titleHeight_ == 28 ? titleFont16_ : titleFont14_;
  savedFont_ = SelectObject(dc, font);
  ::SetTextColor(dc, titleTextColor_);
  RECT text{kTitleTextLeft, title.top, title.right, title.bottom};
  DrawTextW(dc, title_.c_str(), static_cast<int>(title_.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, savedFont_);
  savedFont_ = nullptr;
}

void CStockListWnd::OnPaint() {
  CPaintDC dc(this);
  std::lock_guard hold(lock_);
  if (!picture_.Made()) return;
  DrawTitle(picture_.Width(), picture_.Height());
  picture_.CopyTo(dc.GetSafeHdc());
}

// ---------------------------------------------------------------------------
// Scrolling.

void CStockListWnd::OnHScroll(UINT code, UINT pos, CWnd* bar) {
  if (!bar || bar->m_hWnd != bar_.m_hWnd) return CWnd::OnHScroll(code, pos, bar);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  bar_.GetScrollInfo(&si);
  int p = si.nPos;
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT: p -= 1; break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT: p += 1; break;
    case SB_THUMBTRACK: p = static_cast<int>(pos); break;  // the bar sends its tracking position
    case SB_LEFT: p = si.nMin; break;
    case SB_RIGHT: p = si.nMax; break;
    default: return;  // thumb position and end of scroll
  }
  p = std::max(si.nMin, std::min(p, si.nMax));
  {
    std::lock_guard hold(lock_);
    hPos_ = p;
  }
  grid_.SetHScrollPos(p);
  grid_.Invalidate(FALSE);
  bar_.SetScrollPos(p, TRUE);
}

// ---------------------------------------------------------------------------
// Notifications.

void CStockListWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  ::PostMessageW(::GetParent(m_hWnd), WM_KEYDOWN, key, repeat);
  CWnd::OnKeyDown(key, repeat, flags);
}

BOOL CStockListWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  HWND parent = ::GetParent(m_hWnd);
  if (tabNotify_) {
    for (auto& tab : tabs_)
      if (static_cast<WPARAM>(::GetDlgCtrlID(tab->m_hWnd)) == wParam)
        ::SendMessageW(parent, WM_MINICHART_BUTTON, wParam, static_cast<LPARAM>(listId_));
  }
  HWND grandParent = parent ? ::GetParent(parent) : nullptr;
  HWND third = grandParent ? ::GetParent(grandParent) : nullptr;
  if (third) ::SendMessageW(third, WM_LIST_COMMAND_NOTICE, wParam, 0);
  return CWnd::OnCommand(wParam, lParam);
}

LRESULT CStockListWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GRID_ACTIVATE:
    case WM_GRID_SELECT:
      if (static_cast<int>(lParam) < 0) return 1;
      ::PostMessageW(::GetParent(m_hWnd), message, static_cast<WPARAM>(listId_), lParam);
      return 0;
    case WM_GRID_SORT: {
      const LPARAM packed = static_cast<LPARAM>((static_cast<uint32_t>(wParam) & 0xFFFF) |
                                                (static_cast<uint32_t>(lParam) & 0xFFFF) << 16);
      ::PostMessageW(::GetParent(m_hWnd), WM_GRID_SORT, reinterpret_cast<WPARAM>(this), packed);
      return 1;
    }
    case WM_GRID_PAGE: {
      auto* page = new StockListPage{static_cast<int>(wParam), static_cast<int>(lParam)};
      if (!::PostMessageW(::GetParent(m_hWnd), WM_STOCKLIST_PAGE, reinterpret_cast<WPARAM>(this),
                          reinterpret_cast<LPARAM>(page)))
        delete page;
      return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
