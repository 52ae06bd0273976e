#include "monitor/sms_block_wnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "charts/index_dialogs.h"
#include "controls/control_messages.h"
#include "foundation/config_store.h"
#include "foundation/debug_trace.h"
#include "foundation/draw_helpers.h"
#include "marketdata/f10_alert_decoders.h"
#include "marketdata/indicator_workspace.h"
#include "marketdata/minute_decoders.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "platform/kernel/kernel_utf.h"
#include "quotes/chart_copies.h"
#include "quotes/quote_messages.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kChartStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
constexpr WCHAR kLongList[] = u"MACD,DDX,BBD,主力持仓,散户持仓,BOLL,KDJ,RSI,WR,BIAS,CCI,DMA,BRAR,PSY";
constexpr WCHAR kShortList[] = u"MACD,BOLL,KDJ,RSI,WR,BIAS,CCI,DMA,BRAR,PSY";
// Long-list tab -> the chart's indicator number.
constexpr int kIndicatorOfTab[] = {1, 11, 16, 15, 14, 5, 2, 3, 4, 6, 8, 7, 9, 10};
constexpr int kLongTabs = 14;
constexpr int kShortTabs = 10;

struct Ranking {
  const WCHAR* title;
  int sortField;
  int order;
};
constexpr Ranking kRankingOf[CSMSBlockWnd::kRankings] = {
    {u"当日涨幅排名", 34, 0}, {u"当日跌幅排名", 34, 1}, {u"5分钟涨幅排名", 36, 0}, {u"5分钟跌幅排名", 36, 1}};

// Grid colours (colour words).
constexpr COLORREF kOwnColor = 0xFFFF43;
constexpr COLORREF kCodeColor = 0x33FFFD;
constexpr COLORREF kRiseColor = 0x4F4FFF;
constexpr COLORREF kFallColor = 0x36FF36;
constexpr COLORREF kFlatColor = 0xF2F2F2;
constexpr int kColumnWidths[] = {3, 51, 75, 75, 75};

COLORREF PriceColor(const QuoteRecord& r) {
  if (r.lastPrice > r.previousClose) return kRiseColor;
  if (r.lastPrice < r.previousClose) return kFallColor;
  return kFlatColor;
}

WString Text(const char* utf8) {
  WString out;
  for (const char* p = utf8; *p; ++p) out += static_cast<WCHAR>(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

CSMSBlockWnd::CSMSBlockWnd() {
  for (auto& grid : grids_) grid = std::make_unique<CGridCtrl>();
  bars_ = std::make_unique<KLineArea>();
  std::memset(bars_.get(), 0, sizeof(KLineArea));
  workspace_ = CreateIndicatorWorkspace();
}

CSMSBlockWnd::~CSMSBlockWnd() {
  CancelRequests();
  requests_.Close(this);
  if (m_hWnd) DestroyWindow();
  for (auto& grid : grids_) grid.reset();
  FreeIndicatorWorkspace(workspace_);
  workspace_ = nullptr;
  if (titleFont_) DeleteObject(titleFont_);
}

BOOL CSMSBlockWnd::CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return Create(nullptr, u"", style, rect, parent, id);
}

void CSMSBlockWnd::SetEngine(QuoteEngine* engine) { requests_.SetEngine(engine); }

// ---------------------------------------------------------------------------
// Creation, layout and painting.

int CSMSBlockWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  const char* level = GetConfig("level");
  dataRight_ = level && std::strchr(level, '1') != nullptr;
  titleFont_ = CreateUiFont(GetUiFontFace(), 14);
  const CRect none(0, 0, 0, 0);
  auto failed = [](const char* child) {
    DebugPrintf("CSMSBlockWnd::OnCreate: the %s failed", child);
    return -1;
  };
  if (!alertTabs_.Create(nullptr, u"", kChildStyle, none, this, 0)) return failed("alert tabs");
  alertTabs_.SetItems(u"?,全,个");
  alertTabs_.ShowWindow(SW_SHOW);
  if (!alerts_.Create(nullptr, u"", kChildStyle, none, this, 0)) return failed("alert list");
  alerts_.ShowWindow(SW_SHOW);
  for (auto& grid : grids_) {
    if (!grid->Create(nullptr, u"", kChildStyle, none, this, 0)) return failed("ranking grid");
    grid->SetHeaderHeight(0);
    // Twenty rows in half the height, the code and the name in 51 and 75
    // pixels.
    grid->SetRowHeight(20);
    grid->SetFontHeight(13);
    grid->ShowWindow(SW_SHOW);
  }
  minuteChart_.SetTitleHeight(0);
  minuteChart_.SetBorderColor(0);
  if (!minuteChart_.Create(nullptr, u"", kChartStyle, none, this, 0)) return failed("minute chart");
  if (!klineChart_.Create(nullptr, u"", kChartStyle, none, this, 0)) return failed("K-line chart");
  klineChart_.ShowWindow(SW_SHOW);
  klineChart_.SetDataRight(dataRight_ ? 1 : 0);
  if (!indicatorTabs_.Create(nullptr, u"", kChildStyle, none, this, 0)) return failed("indicator tabs");
  indicatorTabs_.SetItems(kLongList);
  indicatorTabs_.SetItemWidth(72);  // 主力持仓 and 散户持仓 with a margin either side
  indicatorTabs_.ShowWindow(SW_SHOW);
  return 0;
}

std::array<RECT, 9> CSMSBlockWnd::LayoutRects(int w, int h) {
  const int h2 = h / 2;
  auto rect = [](int l, int t, int cx, int cy) { return RECT{l, t, l + cx, t + cy}; };
  return {rect(124, 1, 156, 19),
          rect(0, 20, 280, h - 20),
          rect(281, 20, 279, h2 - 21),
          rect(281, h2 + 20, 279, h2 - 20),
          rect(561, 21, 279, h2 - 21),
          rect(561, h2 + 21, 279, h2 - 20),
          rect(841, 0, w - 841, h2),
          rect(841, h2 + 1, w - 841, h2 - 21),
          rect(845, h - 20, w - 845, 19)};
}

void CSMSBlockWnd::OnSize(UINT type, int cx, int cy) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  CWnd::OnSize(type, cx, cy);
  if (!indicatorTabs_.m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const std::array<RECT, 9> rects = LayoutRects(client.Width(), client.Height());
  CWnd* children[] = {&alertTabs_, &alerts_, grids_[0].get(), grids_[1].get(), grids_[2].get(),
                      grids_[3].get(), &minuteChart_, &klineChart_, &indicatorTabs_};
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    children[i]->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void CSMSBlockWnd::OnPaint() {
  CPaintDC dc(this);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height(), h2 = h / 2;
  const HDC hdc = dc.m_hDC;
  FillRectColor(hdc, &client, 0x000000);
  for (int x : {280, 560, 840}) DrawLine(hdc, x, 0, x, h, 0xFF0000, PS_SOLID);
  DrawLine(hdc, 280, h2, w, h2, 0xFF0000, PS_SOLID);
  HGDIOBJ oldFont = titleFont_ ? SelectObject(hdc, titleFont_) : nullptr;
  SetBkMode(hdc, TRANSPARENT);
  for (int slot = 0; slot < kRankings; ++slot) {
    const int left = slot < 2 ? 282 : 562;
    const int top = slot % 2 == 0 ? 0 : h2 + 1;
    RECT band{left, top, left + 276, top + 19};
    DrawTextAligned(hdc, &band, kRankingOf[slot].title, 0x00FF00, 1);
  }
  if (oldFont) SelectObject(hdc, oldFont);
  DrawLine(hdc, 280, 19, 840, 19, 0xFF0000, PS_SOLID);
  DrawLine(hdc, 280, h2 + 19, 840, h2 + 19, 0xFF0000, PS_SOLID);
}

// ---------------------------------------------------------------------------
// Requests.

void CSMSBlockWnd::CancelRequests() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  for (int role : {kRoleAlerts, kRoleStockAlerts, kRoleRank0, kRoleRank1, kRoleRank2, kRoleRank3, kRoleMinutes,
                   kRoleBars, kRoleSupplementA, kRoleSupplementB})
    requests_.Cancel(role);
  // Copies of replies to cancelled requests are dropped with them.
  std::vector<QuoteRecord> drop;
  for (auto& copy : latest_) copy.Take(&drop);
}

void CSMSBlockWnd::ClearViews() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  alerts_.ClearAlerts();
  for (size_t i = 0; i < grids_.size(); ++i) {
    grids_[i]->SetRowCount(1);
    grids_[i]->SetColumnCount(0);
    grids_[i]->Invalidate(FALSE);
    rows_[i].clear();
  }
  minuteChart_.ClearChart();
  klineChart_.ClearChart();
}

void CSMSBlockWnd::Reload() {
  AssertUiThread("CSMSBlockWnd::Reload");
  OnSize(0, 0, 0);
  CancelRequests();
  ClearViews();
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  RequestAlertStream();
  for (int slot = 0; slot < kRankings; ++slot) RequestRanking(slot);
  firstLoad_ = true;
  alertTabs_.SetCurSel(1);
}

void CSMSBlockWnd::RequestAlertStream() {
  QuoteEngine* engine = requests_.Engine();
  if (!engine) return;
  const int rows = std::max(alerts_.GetVisibleRows(), 0);
  requests_.Set(kRoleAlerts, RequestAlertRecords(engine, &ReplyCallback, this, rows, 2, "\x01\x02", 0, 1, 0));
}

void CSMSBlockWnd::RequestStockAlerts() {
  QuoteEngine* engine = requests_.Engine();
  if (!engine) return;
  const int rows = std::clamp(alerts_.GetVisibleRows(), 0, kStockAlertRoom);
  requests_.Set(kRoleStockAlerts,
                RequestAlertQuery(engine, &ReplyCallback, this, current_.code, current_.market, rows, 0, 1, 0));
}

void CSMSBlockWnd::RequestRanking(int slot) {
  QuoteEngine* engine = requests_.Engine();
  if (!engine) return;
  const Ranking& r = kRankingOf[slot];
  requests_.Set(kRoleRank0 + slot, RequestQuoteList(engine, &ReplyCallback, this, '(', kRankingList, 0, 0,
                                                    r.sortField, r.order, 0, 1, kRankingRows, slot));
}

// ---------------------------------------------------------------------------
// Replies (connection thread): the alert list and the minute chart copy in
// their setters; the rankings are copied for the UI thread; the day bars and
// supplements go into the chart's own area.

void CSMSBlockWnd::ReplyCallback(void* owner, PendingRequest* entry) {
  if (owner && entry) static_cast<CSMSBlockWnd*>(owner)->OnReply(entry);
}

void CSMSBlockWnd::OnReply(PendingRequest* entry) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int role = requests_.RoleOf(entry->sequence);
  if (role < 0 || !entry->area) return;
  switch (role) {
    case kRoleAlerts: alerts_.SetAlertData(static_cast<const AlertRecordArea*>(entry->area)); return;
    case kRoleStockAlerts: alerts_.SetStockAlertData(static_cast<const AlertQueryArea*>(entry->area)); return;
    case kRoleRank0:
    case kRoleRank1:
    case kRoleRank2:
    case kRoleRank3: {
      const int slot = role - kRoleRank0;
      const auto* area = static_cast<const SortedQuoteListArea*>(entry->area);
      int count = std::max<int>(area->recordsHeld, 0);
      if (area->list.capacity > 0) count = std::min<int>(count, area->list.capacity);
      std::vector<QuoteRecord> copy;
      if (area->list.records && count > 0) copy.assign(area->list.records, area->list.records + count);
      latest_[static_cast<size_t>(slot)].Put(std::move(copy));
      if (m_hWnd) refills_[static_cast<size_t>(slot)].Post(m_hWnd, kRefillRanking, static_cast<WPARAM>(slot));
      return;
    }
    case kRoleMinutes: {
      QuoteEngine* engine = requests_.Engine();
      minuteChart_.SetMinuteData(static_cast<const MinuteArea*>(entry->area), engine ? &engine->tradingHours : nullptr);
      return;
    }
    case kRoleBars: {
      std::lock_guard<CriticalSection> chart(klineChart_.DataLock());
      CopyKLineAreaUsed(bars_.get(), static_cast<const KLineArea*>(entry->area));
      klineChart_.SetBars(bars_.get(), workspace_, false);
      return;
    }
    case kRoleSupplementA:
    case kRoleSupplementB: {
      std::lock_guard<CriticalSection> chart(klineChart_.DataLock());
      CopyKLineSupplements(bars_.get(), static_cast<const KLineArea*>(entry->area));
      klineChart_.SetBars(bars_.get(), workspace_, false);
      return;
    }
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Refills (UI thread).

void CSMSBlockWnd::OnRefillRanking(int slot) {
  AssertUiThread("CSMSBlockWnd::OnRefillRanking");
  if (slot < 0 || slot >= kRankings) return;
  refills_[static_cast<size_t>(slot)].Taken();
  bool firstStock = false;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    std::vector<QuoteRecord> copy;
    if (!latest_[static_cast<size_t>(slot)].Take(&copy)) return;
    rows_[static_cast<size_t>(slot)] = std::move(copy);
    lastList_ = slot;
    FillRankingGrid(slot);
    firstStock = slot == 0 && firstLoad_;
  }
  grids_[static_cast<size_t>(slot)]->Invalidate(FALSE);
  if (!firstStock) return;
  // The first list of a reload: its first stock into the charts.
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  currentList_ = 0;
  LoadStock(0, 0);
  firstLoad_ = false;
  klineChart_.SetIndicator(1);
  indicatorTabs_.SetCurSel(0);
  grids_[0]->SetCurRow(0);
  grids_[0]->Invalidate(FALSE);
}

void CSMSBlockWnd::FillRankingGrid(int slot) {
  CGridCtrl* grid = grids_[static_cast<size_t>(slot)].get();
  const std::vector<QuoteRecord>& rows = rows_[static_cast<size_t>(slot)];
  QuoteEngine* engine = requests_.Engine();
  const int n = static_cast<int>(rows.size());
  grid->SetRowCount(n + 1);
  grid->SetColumnCount(5);
  for (int c = 0; c < 5; ++c) grid->SetColumnWidth(c, kColumnWidths[c]);
  constexpr UINT kLeft = DT_SINGLELINE | DT_VCENTER;
  constexpr UINT kRight = DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
  char text[64];
  for (int i = 0; i < n; ++i) {
    const QuoteRecord& r = rows[static_cast<size_t>(i)];
    const int row = i + 1;
    const bool own = engine && IsOwnStock(engine, r.key.code, r.key.market);
    const COLORREF nameColor = own ? kOwnColor : kCodeColor;
    char code[8] = {};
    std::memcpy(code, r.key.code, 6);
    std::snprintf(text, sizeof text, " %s", code);
    grid->SetCell(row, 1, Text(text).c_str(), nameColor, kLeft, 0);
    char name[sizeof r.key.name + 1] = {};
    std::memcpy(name, r.key.name, sizeof r.key.name);
    grid->SetCell(row, 2, Utf8ToWide(name).c_str(), nameColor, kRight, 0);
    if (r.lastPrice == 0) std::snprintf(text, sizeof text, "-");
    else std::snprintf(text, sizeof text, r.key.decimals == 2 ? "%.2f" : "%.3f", static_cast<double>(r.lastPrice));
    grid->SetCell(row, 3, Text(text).c_str(), PriceColor(r), kRight, 0);
    COLORREF changeColor = PriceColor(r);
    if (slot < 2) {
      std::snprintf(text, sizeof text, "%.2f%%", r.changePercent / 100.0);
    } else {
      std::snprintf(text, sizeof text, "%.2f%%", r.fiveMinuteChange / 100.0);
      changeColor = r.fiveMinuteChange >= 1 ? kRiseColor : r.fiveMinuteChange == 0 ? kFlatColor : kFallColor;
    }
    grid->SetCell(row, 4, Text(text).c_str(), changeColor, kRight, 0);
  }
}

// ---------------------------------------------------------------------------
// The current stock.

void CSMSBlockWnd::LoadStock(int slot, int row) {
  const std::vector<QuoteRecord>& rows = rows_[static_cast<size_t>(slot)];
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  current_ = rows[static_cast<size_t>(row)].key;
  const bool shortList = current_.kind == 1;
  if (shortList != shortList_) {
    shortList_ = shortList;
    indicatorTabs_.SetItems(shortList ? kShortList : kLongList);
    indicatorTabs_.Invalidate(FALSE);
  }
  QuoteEngine* engine = requests_.Engine();
  requests_.Cancel(kRoleMinutes);
  minuteChart_.ClearChart();
  if (engine)
    requests_.Set(kRoleMinutes, RequestMinuteData(engine, &ReplyCallback, this, '0', current_.code, current_.market,
                                                  0, 1, 0xFFFF, 0, 0, 0));
  requests_.Cancel(kRoleBars);
  klineChart_.ClearChart();
  {
    // The copy holds no series until the new stock's bars arrive.
    std::lock_guard<CriticalSection> chart(klineChart_.DataLock());
    bars_->barCount = 0;
    bars_->end = 0;
    bars_->first = 0;
    std::memset(&bars_->key, 0, sizeof bars_->key);
  }
  if (engine)
    requests_.Set(kRoleBars, RequestLatestBars(engine, &ReplyCallback, this, '!', current_.code, current_.market, -1,
                                               0, kDayBars, 0, 1, 0));
  requests_.Cancel(kRoleSupplementA);
  requests_.Cancel(kRoleSupplementB);
  if (engine) {
    requests_.Set(kRoleSupplementA, RequestKLineSupplementA(engine, &ReplyCallback, this, '!', current_.code,
                                                            current_.market, -1, 0, kSupplementValues, 0, 1, 0));
    requests_.Set(kRoleSupplementB, RequestKLineSupplementB(engine, &ReplyCallback, this, '!', current_.code,
                                                            current_.market, -1, 0, kSupplementValues, 0, 1, 0));
  }
  indicatorTabs_.SetCurSel(0);
  klineChart_.SetIndicator(1);
}

int CSMSBlockWnd::IndicatorOfTab(int tab, bool shortList) {
  if (shortList) {
    if (tab < 0 || tab >= kShortTabs) return 0;
    return tab == 0 ? kIndicatorOfTab[0] : kIndicatorOfTab[tab + 4];
  }
  if (tab < 0 || tab >= kLongTabs) return 0;
  return kIndicatorOfTab[tab];
}

void CSMSBlockWnd::SelectIndicator(int tab) {
  const int indicator = IndicatorOfTab(tab, shortList_);
  if (indicator == 0) return;
  klineChart_.SetIndicator(indicator);
}

// ---------------------------------------------------------------------------
// The user's choices.

int CSMSBlockWnd::SlotOfGrid(WPARAM grid) const {
  for (int i = 0; i < kRankings; ++i)
    if (reinterpret_cast<WPARAM>(grids_[static_cast<size_t>(i)].get()) == grid) return i;
  return -1;
}

LRESULT CSMSBlockWnd::OnGridSelect(WPARAM grid, LPARAM rowParam) {
  const int slot = SlotOfGrid(grid);
  if (slot < 0) return 0;
  const int row = static_cast<int>(rowParam);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  currentList_ = slot;
  for (int i = 0; i < kRankings; ++i) grids_[static_cast<size_t>(i)]->SetCurRow(i == slot ? row : -2);
  grids_[static_cast<size_t>(slot)]->SetFocus();
  for (auto& g : grids_) g->Invalidate(FALSE);
  LoadStock(slot, row);
  if (alertTabs_.GetCurSel() == 2) {
    alerts_.ClearAlerts();
    requests_.Cancel(kRoleAlerts);
    requests_.Cancel(kRoleStockAlerts);
    RequestStockAlerts();
  }
  return 0;
}

LRESULT CSMSBlockWnd::OnGridActivate(WPARAM grid, LPARAM rowParam) {
  if (static_cast<int>(rowParam) < 0) return 1;
  const int slot = SlotOfGrid(grid);
  if (slot < 0) return 0;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  currentList_ = slot;
  const int row = grids_[static_cast<size_t>(slot)]->GetCurRow();
  const std::vector<QuoteRecord>& rows = rows_[static_cast<size_t>(slot)];
  if (row < 0 || row >= static_cast<int>(rows.size())) return 0;
  current_ = rows[static_cast<size_t>(row)].key;
  if (CWnd* parent = GetParent()) PostShowStock(parent->m_hWnd, 1, current_);
  return 0;
}

LRESULT CSMSBlockWnd::OnAlertPick(LPARAM keyParam) {
  std::unique_ptr<StockKey> key(reinterpret_cast<StockKey*>(keyParam));
  if (!key) return 1;
  if (CWnd* parent = GetParent()) PostShowStock(parent->m_hWnd, 1, *key);
  return 1;
}

LRESULT CSMSBlockWnd::OnIndexBarSelect(WPARAM bar, LPARAM tabParam) {
  const int tab = static_cast<int>(tabParam);
  if (bar == reinterpret_cast<WPARAM>(&indicatorTabs_)) {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    SelectIndicator(tab);
    return 1;
  }
  if (bar != reinterpret_cast<WPARAM>(&alertTabs_)) return 1;
  switch (tab) {
    case 0: {
      CIndexHelpDlg help(u"弹出使用说明", this);
      help.DoModal();
      return 1;
    }
    case 1: {
      std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
      requests_.Cancel(kRoleStockAlerts);
      requests_.Cancel(kRoleAlerts);
      alerts_.ClearAlerts();
      RequestAlertStream();
      return 1;
    }
    case 2: {
      std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
      alerts_.ClearAlerts();
      requests_.Cancel(kRoleAlerts);
      requests_.Cancel(kRoleStockAlerts);
      RequestStockAlerts();
      return 1;
    }
    default: return 1;
  }
}

void CSMSBlockWnd::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_LEFT || key == VK_RIGHT) return;
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
}

LRESULT CSMSBlockWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRefillRanking: OnRefillRanking(static_cast<int>(wParam)); return 0;
    case WM_GRID_SELECT: return OnGridSelect(wParam, lParam);
    case WM_GRID_ACTIVATE: return OnGridActivate(wParam, lParam);
    case WM_ALERT_ROW_PICK: return OnAlertPick(lParam);
    case WM_INDEXBAR_SELECT: return OnIndexBarSelect(wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
