#include "quotes/quote_rank_view.h"

#include <algorithm>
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

constexpr int kRankingRole = 0;
constexpr int kTitleHeight = 26;
constexpr COLORREF kTitleColor = 0xFFFF00;
constexpr COLORREF kFrameColor = 0x0000DD;
constexpr COLORREF kAmplitudeColor = 0x258CFF;
constexpr UINT kLeftCell = 0x24;

constexpr const char16_t* kTitles[CQuoteRankView::kBoxes] = {
    u"今日涨幅排名", u"今日跌幅排名", u"今日振幅排名",   u"5分钟涨幅排名", u"5分钟跌幅排名",
    u"今日量比排名", u"即时委比前几名", u"即时委比后几名", u"今日成交额排名"};
constexpr const char16_t* kValueHeaders[CQuoteRankView::kBoxes] = {u"涨幅", u"涨幅", u"振幅", u"涨幅", u"涨幅",
                                                                   u"量比", u"委比", u"委比", u"金额"};

// Layout column and row of a box: boxes go down the columns.
int ColumnOf(int box) { return box / 3; }
int RowOf(int box) { return box % 3; }

}  // namespace

CQuoteRankView::CQuoteRankView() {
  for (auto& grid : grids_) grid = std::make_unique<CGridCtrl>();
  titleFont_ = CreateUiFont(GetUiFontFace(), 17);
}

CQuoteRankView::~CQuoteRankView() {
  requests_.Close(this);
  if (m_hWnd) DestroyWindow();
  DeleteGdiObject(titleFont_);
}

BOOL CQuoteRankView::CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, u"排行榜", style, rect, parent, id);
}

void CQuoteRankView::SetEngine(QuoteEngine* engine) {
  engine_ = engine;
  requests_.SetEngine(engine);
}

int64_t CQuoteRankView::BoardId() const {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(boardHigh_)) << 32) |
                              static_cast<uint32_t>(boardLow_));
}

const char16_t* CQuoteRankView::BoxTitle(int box) { return box >= 0 && box < kBoxes ? kTitles[box] : u""; }
const char16_t* CQuoteRankView::BoxValueHeader(int box) {
  return box >= 0 && box < kBoxes ? kValueHeaders[box] : u"";
}

void CQuoteRankView::BoxValue(int box, const QuoteRecord& r, char16_t* text, int textSize, COLORREF* color) {
  switch (box) {
    case 0:
    case 1:
      FormatPercentCell(r.changePercent, text, textSize);
      *color = QuoteColorAgainst(r.lastPrice, r.previousClose);
      break;
    case 2:
      FormatPercentCell(r.amplitude, text, textSize);
      *color = kAmplitudeColor;
      break;
    case 3:
    case 4:
      FormatPercentCell(r.fiveMinuteChange, text, textSize);
      *color = QuoteColorBySign(r.fiveMinuteChange);
      break;
    case 5:
      FormatRatioCell(r.volumeRatio, text, textSize);
      *color = QuoteColorAgainst(r.volumeRatio, 10000);
      break;
    case 6:
    case 7:
      FormatPercentCell(r.orderRatio, text, textSize);
      *color = QuoteColorBySign(r.orderRatio);
      break;
    default:
      FormatVolumeCell(r.amount, text, textSize);
      *color = kQuoteFlat;
      break;
  }
}

// --- Window --------------------------------------------------------------------

int CQuoteRankView::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  for (int box = 0; box < kBoxes; ++box) {
    if (!grids_[box]->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, 0)) {
      DebugPrintf("CQuoteRankView::OnCreate: ranking box %d cannot be created\n", box);
      return -1;
    }
    grids_[box]->SetFixedColumnCount(4);
    grids_[box]->SetHScrollPos(0);
  }
  return 0;
}

void CQuoteRankView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    CRect client;
    GetClientRect(&client);
    boxWidth_ = (client.Width() - 6) / 3;
    boxHeight_ = (client.Height() - 84) / 3;
    picture_.Rebuild(m_hWnd, client.Width(), client.Height());
    for (int box = 0; box < kBoxes; ++box) {
      if (!grids_[box]->m_hWnd) continue;
      const int x = client.left + 1 + ColumnOf(box) * (boxWidth_ + 2);
      const int y = client.top + 27 + RowOf(box) * (boxHeight_ + 28);
      grids_[box]->MoveWindow(x, y, std::max(0, boxWidth_), std::max(0, boxHeight_), TRUE);
    }
    if (IsWindowVisible()) Refresh();
  }
  Invalidate(FALSE);
}

void CQuoteRankView::OnPaint() {
  CPaintDC dc(this);
  if (!picture_.Made()) return;
  DrawFrame(picture_.Dc());
  picture_.CopyTo(dc.GetSafeHdc());
}

void CQuoteRankView::DrawFrame(HDC dc) {
  CRect client;
  GetClientRect(&client);
  FillRectColor(dc, &client, 0);
  HGDIOBJ oldFont = SelectObject(dc, titleFont_);
  SetTextColor(dc, kTitleColor);
  SetBkMode(dc, TRANSPARENT);
  const int w = boxWidth_;
  const int h = boxHeight_;
  for (int box = 0; box < kBoxes; ++box) {
    const int k = ColumnOf(box);
    const int r = RowOf(box);
    RECT strip{client.left + k * (w + 2), client.top + r * (h + 26), client.left + (k + 1) * (w + 2),
               client.top + r * (h + 26) + kTitleHeight};
    DrawTextW(dc, kTitles[box], -1, &strip, 0x25);
  }
  HPEN pen = CreatePen(PS_SOLID, 1, kFrameColor);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  for (int box = 0; box < kBoxes; ++box) {
    const int k = ColumnOf(box);
    const int top = 26 + RowOf(box) * (h + 28);
    Rectangle(dc, client.left + k * (w + 2), top, client.left + (k + 1) * (w + 2), top + h + 2);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectObject(dc, oldFont);
}

void CQuoteRankView::OnSetFocus(CWnd*) {
  if (grids_[0]->m_hWnd) grids_[0]->SetFocus();
}

void CQuoteRankView::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_LEFT || key == VK_RIGHT) return;
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd) main->PostMessage(WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
}

LRESULT CQuoteRankView::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_GRID_SELECT: return OnGridSelect(wParam, static_cast<int>(lParam));
    case WM_GRID_ACTIVATE: return OnGridActivate(wParam, static_cast<int>(lParam));
    case kRefillMessage: OnRefill(); return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

// --- Requests ------------------------------------------------------------------

void CQuoteRankView::CancelRequest() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.Cancel(kRankingRole);
  RankingCopy dropped;
  latest_.Take(&dropped);  // a copy of a cancelled request never reaches the boxes
}

void CQuoteRankView::ClearBoxes() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  hasReply_ = false;
  shown_ = RankingCopy{};
  for (auto& grid : grids_) {
    grid->SetRowCount(1);
    grid->SetColumnCount(1);
    if (grid->m_hWnd) grid->Invalidate(FALSE);
  }
}

void CQuoteRankView::RequestBoards(int32_t boardLow, int32_t boardHigh) {
  AssertUiThread("CQuoteRankView::RequestBoards");
  CancelRequest();
  ClearBoxes();
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if ((boardLow & boardHigh) != -1) {
    boardLow_ = boardLow;
    boardHigh_ = boardHigh;
  }
  // The ranking area holds 28 rows per box; a taller page asks no more.
  const int rows = std::clamp(grids_[0]->GetVisibleRowCount(), 0, kMaxRowsPerBox);
  const int handle = engine_ ? RequestRankingBoards(engine_, &CQuoteRankView::ReplyCallback, this,
                                                    static_cast<uint32_t>(boardLow_),
                                                    static_cast<uint32_t>(boardHigh_), rows, 0, 1, 0)
                             : 0;
  requests_.Set(kRankingRole, handle);
}

void CQuoteRankView::Refresh() {
  if (grids_[0]->GetVisibleRowCount() > 0) RequestBoards(-1, -1);
}

void CQuoteRankView::ReplyCallback(void* owner, PendingRequest* entry) {
  if (owner && entry) static_cast<CQuoteRankView*>(owner)->OnReply(entry);
}

// Connection thread: copy the ranking area, post one refill.
void CQuoteRankView::OnReply(PendingRequest* entry) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (requests_.RoleOf(entry->sequence) != kRankingRole || !entry->area) return;
  const auto* area = static_cast<const RankingArea*>(entry->area);
  RankingCopy copy;
  copy.perBox = std::clamp<int>(area->perBoxCount, 0, kMaxRowsPerBox);
  const int total = std::clamp<int>(area->totalCount, 0, kRankingRecords);
  copy.records.assign(area->records, area->records + total);
  latest_.Put(std::move(copy));
  if (m_hWnd) refill_.Post(m_hWnd, kRefillMessage);
}

void CQuoteRankView::OnRefill() {
  AssertUiThread("CQuoteRankView::OnRefill");
  refill_.Taken();
  RankingCopy copy;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (!latest_.Take(&copy)) return;
  }
  FillBoxes(copy);
}

void CQuoteRankView::FillBoxes(const RankingCopy& copy) {
  AssertUiThread("CQuoteRankView::FillBoxes");
  if (copy.perBox <= 0 || copy.records.empty()) return;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    shown_ = copy;
    hasReply_ = true;
    const int perBox = shown_.perBox;
    const int columnWidth = boxWidth_ / 4 - 1;
    for (int box = 0; box < kBoxes; ++box) {
      CGridCtrl* grid = grids_[box].get();
      grid->SetRowCount(perBox + 1);
      grid->SetColumnCount(4);
      for (int c = 0; c < 4; ++c) grid->SetColumnWidth(c, columnWidth);
      grid->SetCell(0, 0, u" 代码", kQuoteHeader, kLeftCell, 0);
      grid->SetCell(0, 1, u"名称", kQuoteHeader, kLeftCell, 0);
      grid->SetCell(0, 2, u"现价", kQuoteHeader, kLeftCell, 0);
      grid->SetCell(0, 3, kValueHeaders[box], kQuoteHeader, kLeftCell, 0);
    }
    const int total = static_cast<int>(shown_.records.size());
    for (int i = 0; i < total; ++i) {
      const int box = i / perBox;
      if (box >= kBoxes) break;
      const int row = i % perBox + 1;
      const QuoteRecord& r = shown_.records[i];
      CGridCtrl* grid = grids_[box].get();
      const bool own = engine_ && IsOwnStock(engine_, r.key.code, r.key.market);
      const COLORREF codeColor = own ? kQuoteOwnStock : kQuoteCode;
      char16_t text[64] = u" ";
      char code[sizeof r.key.code + 1] = {};
      std::memcpy(code, r.key.code, sizeof r.key.code);
      for (int c = 0; code[c] && c < 7; ++c) text[c + 1] = static_cast<char16_t>(static_cast<unsigned char>(code[c]));
      grid->SetCell(row, 0, text, codeColor, kLeftCell, 0);
      char name[sizeof r.key.name + 1] = {};
      std::memcpy(name, r.key.name, sizeof r.key.name);
      char16_t wideName[64] = {};
      Utf8ToUtf16(name, static_cast<int>(std::strlen(name)), reinterpret_cast<WCHAR*>(wideName),
                  static_cast<int>(sizeof wideName) - 2);
      grid->SetCell(row, 1, wideName, codeColor, kLeftCell, 0);
      FormatPriceCell(r.lastPrice, r.key.decimals, text, 64);
      grid->SetCell(row, 2, text, QuoteColorAgainst(r.lastPrice, r.previousClose), kLeftCell, 0);
      COLORREF color = kQuoteFlat;
      BoxValue(box, r, text, 64, &color);
      grid->SetCell(row, 3, text, color, kLeftCell, 0);
    }
  }
  for (auto& grid : grids_)
    if (grid->m_hWnd) grid->Invalidate(FALSE);
  Invalidate(FALSE);
}

// --- Selection and opening ---------------------------------------------------

int CQuoteRankView::BoxOfGrid(WPARAM grid) const {
  for (int box = 0; box < kBoxes; ++box)
    if (reinterpret_cast<WPARAM>(grids_[box].get()) == grid) return box;
  return -1;
}

LRESULT CQuoteRankView::OnGridSelect(WPARAM grid, int row) {
  AssertUiThread("CQuoteRankView::OnGridSelect");
  for (auto& g : grids_) g->SetCurRow(-1);
  const int box = BoxOfGrid(grid);
  if (box >= 0) grids_[box]->SetCurRow(row);
  currentRow_ = row;
  for (auto& g : grids_)
    if (g->m_hWnd) g->Invalidate(FALSE);
  Invalidate(FALSE);
  return 0;
}

LRESULT CQuoteRankView::OnGridActivate(WPARAM grid, int row) {
  AssertUiThread("CQuoteRankView::OnGridActivate");
  int position = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (!hasReply_) return 0;
    currentRow_ = row;
    if (row < 0) {
      MessageBoxW(m_hWnd, u"当前未选中任何证券！", nullptr, MB_OK);
      return 1;
    }
    const int box = BoxOfGrid(grid);
    position = box >= 0 ? box * shown_.perBox + row : 0;
    if (position >= static_cast<int>(shown_.records.size())) position = 0;
    chosen_ = shown_.records[static_cast<size_t>(position)].key;
  }
  CancelRequest();
  CWnd* parent = GetParent();
  HWND to = parent ? parent->m_hWnd : nullptr;
  PostShowStock(to, 0, chosen_);
  if (StockListInfo* info = EngineStockListInfo(engine_)) {
    info->kind = kListRecords;
    info->currentIndex = position;
    info->count = static_cast<int32_t>(shown_.records.size());
    PostStockList(to, info, MakeListPayload(shown_.records.data(), static_cast<int>(shown_.records.size())));
  }
  ClearBoxes();
  return 0;
}
