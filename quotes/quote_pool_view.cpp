#include "quotes/quote_pool_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "controls/control_messages.h"
#include "foundation/debug_trace.h"
#include "foundation/draw_helpers.h"
#include "foundation/text_codec.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "quotes/quote_formats.h"
#include "quotes/quote_messages.h"

namespace {

constexpr int kPoolRole = 0;
constexpr int kBarHeight = 20;
constexpr int kScrollHeight = 16;
constexpr int kSkinBitmap = 147;
constexpr UINT kRightCell = 0x26;

// The tags a head entry may name, in the order they are tested.
enum Tag { kPreclose, kStockCode, kMarketId, kStockName, kLastPrice, kNoTag };
constexpr const char* kTags[] = {"preclose", "stockcode", "marketid", "stockname", "lastprice"};

Tag TagOf(const StockPoolColumn& entry) {
  for (int t = kPreclose; t < kNoTag; ++t)
    if (std::strstr(entry.tag, kTags[t])) return static_cast<Tag>(t);
  return kNoTag;
}

// A decimal cell (single precision; text that is no number reads 0).
float CellValue(const std::string& cell) { return std::strtof(cell.c_str(), nullptr); }

int CellMarket(const std::string& cell) { return static_cast<int>(std::strtol(cell.c_str(), nullptr, 10)); }

std::u16string Wide(const std::string& utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  const int bytes = static_cast<int>(utf8.size());
  if (bytes > 0) {
    Utf8ToUtf16(utf8.data(), bytes, reinterpret_cast<WCHAR*>(out.data()), static_cast<int>(out.size()) * 2 - 2);
  }
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return out;
}

std::u16string Wide(const char* utf8) { return Wide(std::string(utf8 ? utf8 : "")); }

}  // namespace

// --- The table copy ----------------------------------------------------------

const std::string& PoolTable::Cell(int row, int entry) const {
  static const std::string kEmpty;
  const int columns = static_cast<int>(head.size());
  if (row < 0 || row >= rows || entry < 0 || entry >= columns) return kEmpty;
  const size_t at = static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(entry);
  return at < cells.size() ? cells[at] : kEmpty;
}

PoolTable PoolTable::From(const StockPoolTableArea& area) {
  PoolTable t;
  t.resultCode = area.resultCode;
  const int columns = area.columns ? std::clamp(area.columnCount, 0, kStockPoolColumns) : 0;
  t.rows = area.rows ? std::clamp(area.rowCount, 0, kStockPoolMaxRows) : 0;
  t.head.assign(area.columns, area.columns + columns);
  for (StockPoolColumn& c : t.head) {  // the decoder ends every text; keep them ended
    c.tag[sizeof c.tag - 1] = 0;
    c.label[sizeof c.label - 1] = 0;
    c.type[sizeof c.type - 1] = 0;
  }
  t.cells.reserve(static_cast<size_t>(t.rows) * static_cast<size_t>(columns));
  for (int r = 0; r < t.rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const char* cell = area.rows[r].cells[c];
      t.cells.emplace_back(cell, strnlen(cell, kStockPoolCellSize - 1));
    }
  }
  return t;
}

// --- Construction ------------------------------------------------------------

CQuotePoolView::CQuotePoolView()
    : grid_(std::make_unique<CGridCtrl>()), scrollBar_(std::make_unique<CVexloScrollBar>()) {
  grid_->SetCurRow(0);
  scrollInfo_.cbSize = 28;
}

CQuotePoolView::~CQuotePoolView() {
  requests_.Close(this);
  if (contextMenu_) contextMenu_->DestroyMenu();
  if (m_hWnd) DestroyWindow();
  DeleteGdiObject(scrollSkin_);
}

BOOL CQuotePoolView::CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, u"股票池", style, rect, parent, id);
}

void CQuotePoolView::SetEngine(QuoteEngine* engine) {
  engine_ = engine;
  requests_.SetEngine(engine);
}

int CQuotePoolView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width();
  const int h = client.Height();
  if (!tabBar_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, w, kBarHeight), this, 0)) {
    DebugPrintf("CQuotePoolView::OnCreate: the tab bar cannot be created\n");
    return -1;
  }
  tabBar_.SetItemImages(u"res\\quote_table_item_bg.png", u"res\\quote_table_item_sel_bg.png");
  tabBar_.SetBackgroundImage(u"res\\quote_table_bg.png");
  tabBar_.SetItems(u"盘中选股");
  if (!grid_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, kBarHeight, w, std::max(kBarHeight, h - kScrollHeight)),
                     this, 0)) {
    DebugPrintf("CQuotePoolView::OnCreate: the grid cannot be created\n");
    return -1;
  }
  grid_->SetFixedColumnCount(3);
  grid_->SetHScrollPos(0);
  grid_->EnableChangeFlash(1);
  if (!scrollBar_->Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, h - kScrollHeight, w, h), this, 0)) {
    DebugPrintf("CQuotePoolView::OnCreate: the scroll bar cannot be created\n");
    return -1;
  }
  scrollSkin_ = LoadBitmapW(nullptr, MAKEINTRESOURCEW(kSkinBitmap));
  scrollBar_->SetBitmap(scrollSkin_);
  return 0;
}

void CQuotePoolView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (!grid_->m_hWnd) return;
  tabBar_.MoveWindow(0, 0, cx, kBarHeight, TRUE);
  grid_->MoveWindow(0, kBarHeight, cx, std::max(0, cy - kBarHeight - kScrollHeight), TRUE);
  scrollBar_->MoveWindow(0, cy - kScrollHeight, cx, kScrollHeight, TRUE);
}

void CQuotePoolView::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  FillRectColor(dc.GetSafeHdc(), &rc, 0x000000);
}

void CQuotePoolView::OnSetFocus(CWnd*) {
  if (grid_->m_hWnd) grid_->SetFocus();
}

LRESULT CQuotePoolView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_TABLEBAR_SELECT: return 1;
    case WM_APPLY_SCROLLINFO: OnApplyScrollInfo(wParam, lParam); return 0;
    case WM_GRID_ACTIVATE: return OnGridActivate(wParam, static_cast<int>(lParam));
    case WM_GRID_SORT: OnGridSort(static_cast<int>(wParam), static_cast<int>(lParam)); return 1;
    case WM_GRID_CONTEXT_MENU: OnGridContextMenu(wParam, static_cast<int>(lParam)); return 1;
    case kRefillMessage: OnRefill(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

// --- Requests ------------------------------------------------------------------

void CQuotePoolView::CancelRequest() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.Cancel(kPoolRole);
  PoolTable dropped;
  latest_.Take(&dropped);  // a copy of a cancelled request never reaches the grid
}

void CQuotePoolView::SendRequest() {
  // An earlier request is cancelled first, so no subscription is left that
  // nobody can cancel.
  CancelRequest();
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int handle = engine_ ? RequestStockPoolTable(engine_, &CQuotePoolView::ReplyCallback, this, kTableId,
                                                     static_cast<int>(sortField_ & 0xFFFF), direction_, 0, 1, 0)
                             : 0;
  requests_.Set(kPoolRole, handle);
}

void CQuotePoolView::RequestTable() {
  AssertUiThread("CQuotePoolView::RequestTable");
  tabBar_.SetCurSel(0);
  grid_->SetSortState(1, 0);
  if (grid_->m_hWnd) grid_->ShowWindow(SW_SHOW);
  if (scrollBar_->m_hWnd) scrollBar_->ShowWindow(SW_SHOW);
  SendRequest();
}

void CQuotePoolView::ReplyCallback(void* owner, PendingRequest* entry) {
  if (owner && entry) static_cast<CQuotePoolView*>(owner)->OnReply(entry);
}

// Connection thread: copy the decoded table (the engine clears its area on
// the next reply), post one refill.
void CQuotePoolView::OnReply(PendingRequest* entry) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (requests_.RoleOf(entry->sequence) != kPoolRole || !entry->area) return;
  latest_.Put(PoolTable::From(*static_cast<const StockPoolTableArea*>(entry->area)));
  if (m_hWnd) refill_.Post(m_hWnd, kRefillMessage);
}

void CQuotePoolView::OnRefill() {
  AssertUiThread("CQuotePoolView::OnRefill");
  refill_.Taken();
  PoolTable copy;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (!latest_.Take(&copy)) return;
  }
  FillTable(copy);
}

// --- Filling ---------------------------------------------------------------------

void CQuotePoolView::FillTable(const PoolTable& table) {
  AssertUiThread("CQuotePoolView::FillTable");
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (&table != &shown_) shown_ = table;
  const PoolTable& t = shown_;
  const int entries = static_cast<int>(t.head.size());
  // The place of every head entry among the shown columns (-1: hidden).
  std::vector<int> place(static_cast<size_t>(entries), -1);
  int shownColumns = 0;
  for (int j = 0; j < entries; ++j)
    if (t.head[j].display == 1) place[j] = shownColumns++;
  grid_->SetRowCount(t.rows + 1);
  grid_->SetColumnCount(shownColumns);

  scrollInfo_.cbSize = 28;
  scrollInfo_.fMask = SIF_ALL;
  scrollInfo_.nMin = 0;
  scrollInfo_.nMax = grid_->GetScrollableColumnCount() - 1;
  scrollInfo_.nPage = 1;
  scrollInfo_.nPos = hpos_;
  if (m_hWnd)
    ::PostMessageW(m_hWnd, WM_APPLY_SCROLLINFO, reinterpret_cast<WPARAM>(scrollBar_.get()),
                   reinterpret_cast<LPARAM>(&scrollInfo_));

  precloseEntry_ = nameEntry_ = lastEntry_ = 0;
  for (int j = 0; j < entries; ++j) {
    const StockPoolColumn& e = t.head[j];
    if (place[j] >= 0) {
      grid_->SetCell(0, place[j], Wide(e.label).c_str(), kQuoteHeader, kRightCell, 0);
      grid_->SetColumnWidth(place[j], j == 0 ? 40 : 80);
      grid_->SetColumnSortable(place[j], e.sort == 1 ? 1 : 0);
    }
    switch (TagOf(e)) {
      case kPreclose: precloseEntry_ = j; break;
      case kStockCode: codeEntry_ = j; break;
      case kMarketId: marketEntry_ = j; break;
      case kStockName: nameEntry_ = j; break;
      case kLastPrice: lastEntry_ = j; break;
      default: break;
    }
  }
  auto placeOf = [&](int entry) { return entry >= 0 && entry < entries ? place[entry] : -1; };
  grid_->SetKeyColumn(placeOf(codeEntry_));
  if (placeOf(lastEntry_) >= 0) grid_->SetColumnFlash(placeOf(lastEntry_), 1);

  for (int i = 0; i < t.rows; ++i) {
    const float preclose = CellValue(t.Cell(i, precloseEntry_));
    const int market = CellMarket(t.Cell(i, marketEntry_));
    const StockKey key = RowStock(i);
    const bool own = engine_ && IsOwnStock(engine_, key.code, market);
    for (int j = 0; j < entries; ++j) {
      if (place[j] < 0) continue;
      const std::string& cell = t.Cell(i, j);
      const char* type = t.head[j].type;
      COLORREF color = kQuoteFlat;
      if (std::strstr(type, "price")) color = QuoteColorAgainst(CellValue(cell), preclose);
      else if (std::strstr(type, "roid0")) color = QuoteColorAgainst(CellValue(cell), 0.0f);
      else if (std::strstr(type, "roid1")) color = QuoteColorAgainst(CellValue(cell), 1.0f);
      else if (j == codeEntry_ || j == nameEntry_) color = own ? kQuoteOwnStock : kQuoteCode;
      grid_->SetCell(i + 1, place[j], Wide(cell).c_str(), color, kRightCell, 0);
    }
  }
  grid_->SetHScrollPos(hpos_);
  if (grid_->m_hWnd) grid_->Invalidate(FALSE);
}

// --- Rows and the current stock ------------------------------------------------

StockKey CQuotePoolView::RowStock(int row) const {
  StockKey key{};
  const std::string& code = shown_.Cell(row, codeEntry_);
  std::memcpy(key.code, code.data(), std::min(code.size(), sizeof key.code - 1));
  key.market = static_cast<uint8_t>(CellMarket(shown_.Cell(row, marketEntry_)));
  return key;
}

bool CQuotePoolView::GetCurrentStock(StockKey* key) {
  if (currentRow_ < 0) {
    MessageBoxW(m_hWnd, u"当前未选中任何证券！", nullptr, MB_OK);
    return false;
  }
  *key = RowStock(currentRow_);
  return true;
}

void CQuotePoolView::PostRowList(int row) {
  CWnd* parent = GetParent();
  HWND to = parent ? parent->m_hWnd : nullptr;
  StockListInfo* info = EngineStockListInfo(engine_);
  if (!info) return;
  auto payload = std::make_unique<StockListPayload>();
  for (int i = 0; i < shown_.rows; ++i) payload->keys.push_back(RowStock(i));
  info->kind = kListPoolCells;
  info->count = shown_.rows;
  info->currentIndex = row;
  info->codeColumn = codeEntry_;
  info->marketColumn = marketEntry_;
  PostStockList(to, info, std::move(payload));
}

LRESULT CQuotePoolView::OnGridActivate(WPARAM wParam, int row) {
  AssertUiThread("CQuotePoolView::OnGridActivate");
  currentRow_ = row;
  if (row < 0) return 1;
  CancelRequest();
  GetCurrentStock(&chosen_);
  CWnd* parent = GetParent();
  if (static_cast<int>(wParam) != -1) PostShowStock(parent ? parent->m_hWnd : nullptr, 1, chosen_);
  PostRowList(row);
  return 0;
}

// --- Sorting, menu and commands --------------------------------------------------

void CQuotePoolView::OnGridSort(int column, int order) {
  AssertUiThread("CQuotePoolView::OnGridSort");
  direction_ = order == -1 ? 1 : 0;
  int rank = 0;
  for (const StockPoolColumn& e : shown_.head) {
    if (e.display != 1) continue;
    if (rank++ == column) {
      sortField_ = e.id;
      break;
    }
  }
  SendRequest();
}

void CQuotePoolView::OnGridContextMenu(WPARAM point, int row) {
  AssertUiThread("CQuotePoolView::OnGridContextMenu");
  currentRow_ = row;
  if (row < 0) return;
  GetCurrentStock(&chosen_);
  if (contextMenu_) contextMenu_->DestroyMenu();
  contextMenu_ = std::make_unique<CMenuEx>();
  if (!contextMenu_->CreatePopupMenu()) return;
  CMenuEx* m = contextMenu_.get();
  const bool own = engine_ && IsOwnStock(engine_, chosen_.code, chosen_.market);
  m->AppendItem(MF_OWNERDRAW, own ? 3001 : 3000, own ? u"移出自选" : u"加入自选");
  m->AppendItem(MF_OWNERDRAW, 3002, u"查看K线");
  m->AppendItem(MF_OWNERDRAW, 3003, u"查看分时");
  m->AppendItem(MF_OWNERDRAW, 3004, u"基础资料");
  m->AppendItem(MF_OWNERDRAW, 3005, u"深度F9");
  const int x = static_cast<int16_t>(LOWORD(point));
  const int y = static_cast<int16_t>(HIWORD(point));
  m->TrackPopupMenu(0, x, y, this);
}

BOOL CQuotePoolView::OnCommand(WPARAM wParam, LPARAM lParam) {
  AssertUiThread("CQuotePoolView::OnCommand");
  const int command = static_cast<int>(LOWORD(wParam));
  if (command >= 3000 && command <= 3005) OnPoolCommand(command);
  return CWnd::OnCommand(wParam, lParam);
}

void CQuotePoolView::PostSaveOwnStocks(WPARAM operation, const StockKey& key) {
  CWnd* view = GetParent();
  CWnd* mainView = view ? view->GetParent() : nullptr;
  CWnd* frame = mainView ? mainView->GetParent() : nullptr;
  if (!frame || !frame->m_hWnd) return;
  auto* copy = new StockKey(key);
  if (!::PostMessageW(frame->m_hWnd, WM_SAVE_OWN_STOCKS, operation, reinterpret_cast<LPARAM>(copy))) delete copy;
}

void CQuotePoolView::OnPoolCommand(int command) {
  if (!GetCurrentStock(&chosen_)) return;
  if (command == 3000 || command == 3001) {
    if (!engine_) return;
    const int answer = command == 3000 ? AddOwnStock(engine_, chosen_.code, chosen_.market)
                                       : RemoveOwnStock(engine_, chosen_.code, chosen_.market);
    if (answer != 0) return;  // already there (or absent): nothing changes, nothing is uploaded
    FillTable(shown_);
    // The frame uploads the change, as the main table's commands do.
    PostSaveOwnStocks(command == 3000 ? 1 : 2, chosen_);
    return;
  }
  static constexpr WPARAM kModes[] = {2, 1, 3, 4};
  CancelRequest();
  CWnd* parent = GetParent();
  PostShowStock(parent ? parent->m_hWnd : nullptr, kModes[command - 3002], chosen_);
  PostRowList(currentRow_);
}

// --- Keys and horizontal scrolling ---------------------------------------------

void CQuotePoolView::SetHorizontalPosition(int position) {
  hpos_ = position;
  grid_->SetHScrollPos(position);
  if (grid_->m_hWnd) grid_->Invalidate(FALSE);
}

void CQuotePoolView::OnKeyDown(UINT key, UINT, UINT) {
  AssertUiThread("CQuotePoolView::OnKeyDown");
  if (key == VK_LEFT || key == VK_RIGHT) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    scrollBar_->GetScrollInfo(&si, SIF_ALL);
    int position = hpos_ + (key == VK_LEFT ? -1 : 1);
    position = std::clamp(position, si.nMin, std::max(si.nMin, si.nMax));
    SetHorizontalPosition(position);
    scrollBar_->SetScrollPos(position, TRUE);
    return;
  }
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd) main->PostMessage(WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
}

void CQuotePoolView::OnHScroll(UINT code, UINT pos, CWnd* bar) {
  if (bar != scrollBar_.get()) {
    CWnd::OnHScroll(code, pos, bar);
    return;
  }
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  scrollBar_->GetScrollInfo(&si, SIF_ALL);
  int position = hpos_;
  switch (code) {
    case SB_LINELEFT: case SB_PAGELEFT: --position; break;
    case SB_LINERIGHT: case SB_PAGERIGHT: ++position; break;
    case SB_LEFT: position = si.nMin; break;
    case SB_RIGHT: position = si.nMax; break;
    case SB_THUMBTRACK: position = static_cast<int>(pos); break;  // the bar's track position
    default: return;
  }
  position = std::clamp(position, si.nMin, std::max(si.nMin, si.nMax));
  SetHorizontalPosition(position);
  scrollBar_->SetScrollPos(position, TRUE);
  CWnd::OnHScroll(code, pos, bar);
}

void CQuotePoolView::OnApplyScrollInfo(WPARAM bar, LPARAM info) {
  auto* target = reinterpret_cast<CVexloScrollBar*>(bar);
  if (target != scrollBar_.get() || !info || !scrollBar_->m_hWnd) return;
  SCROLLINFO si = *reinterpret_cast<const SCROLLINFO*>(info);
  scrollBar_->SetScrollInfo(&si, FALSE);
  scrollBar_->Invalidate(FALSE);
}
