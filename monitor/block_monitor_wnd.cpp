#include "monitor/block_monitor_wnd.h"

#include <algorithm>
#include <cstring>

#include "foundation/config_store.h"
#include "foundation/debug_trace.h"
#include "marketdata/indicator_workspace.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_engine.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "quotes/chart_copies.h"
#include "quotes/quote_messages.h"

namespace {

constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;  // 0x52000000
constexpr int kBlockRows = 100;
constexpr int kMemberRows = 5000;
constexpr int kIndexListRows = 500;
constexpr int kOwnStockPage = 200;
constexpr uint32_t kListFrame = 0x646464;
constexpr WCHAR kTabHot[] = u"res\\quote_table_item_sel_bg.png";
constexpr WCHAR kTabNormal[] = u"res\\quote_table_item_bg.png";
constexpr WCHAR kIndicatorItems[] = u"VOL,MACD,BOLL,KDJ,RSI,WR,BIAS,CCI,DMA,BRAR,PSY";
// Indicator bar item -> the chart's indicator number.
constexpr int kIndicatorOfItem[] = {0, 1, 5, 2, 3, 4, 6, 8, 7, 9, 10};
// Charts by their index in charts_: child index, request role, chart slot.
constexpr int kChartChild[] = {CBlockMonitorWnd::kBlockChart, CBlockMonitorWnd::kIndexChart1,
                               CBlockMonitorWnd::kIndexChart2, CBlockMonitorWnd::kStockChart};
constexpr int kBarChild[] = {CBlockMonitorWnd::kBlockBar, CBlockMonitorWnd::kIndexBar1, CBlockMonitorWnd::kIndexBar2,
                             CBlockMonitorWnd::kStockBar};
constexpr int kChartRole[] = {CBlockMonitorWnd::kRoleBlockChart, CBlockMonitorWnd::kRoleIndex1,
                              CBlockMonitorWnd::kRoleIndex2, CBlockMonitorWnd::kRoleStockChart};
constexpr int kChartSlot[] = {0, 3, 4, 5};

// The records of a result area of the kind the role asked for.
void CopyRecords(const QuoteRecord* records, int count, std::vector<QuoteRecord>* out) {
  if (!records || count <= 0) {
    out->clear();
    return;
  }
  out->assign(records, records + count);
}

void SortedRecords(const SortedQuoteListArea* area, std::vector<QuoteRecord>* out) {
  int count = area->recordsHeld;
  if (area->list.capacity > 0) count = std::min<int>(count, area->list.capacity);
  CopyRecords(area->list.records, count, out);
}

std::vector<const QuoteRecord*> RowsOf(const std::vector<QuoteRecord>& records) {
  std::vector<const QuoteRecord*> rows;
  rows.reserve(records.size());
  for (const QuoteRecord& r : records) rows.push_back(&r);
  return rows;
}

}  // namespace

CBlockMonitorWnd::CBlockMonitorWnd() {
  blockList_ = std::make_unique<CStockListWnd>();
  stockList_ = std::make_unique<CStockListWnd>();
  stars_ = std::make_unique<CStarsView>();
  for (size_t i = 0; i < charts_.size(); ++i) {
    charts_[i] = std::make_unique<CKLineView>();
    bars_[i] = std::make_unique<CIndexToolsBar>();
    barCopies_[i] = std::make_unique<KLineArea>();
    std::memset(barCopies_[i].get(), 0, sizeof(KLineArea));
    workspaces_[i] = CreateIndicatorWorkspace();
  }
}

CBlockMonitorWnd::~CBlockMonitorWnd() {
  CancelRequests();
  requests_.Close(this);
  if (m_hWnd) DestroyWindow();
  blockList_.reset();
  stockList_.reset();
  stars_.reset();
  for (auto& c : charts_) c.reset();
  for (auto& b : bars_) b.reset();
  for (IndicatorWorkspace*& w : workspaces_) {
    FreeIndicatorWorkspace(w);
    w = nullptr;
  }
}

BOOL CBlockMonitorWnd::CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return Create(nullptr, u"", style, rect, parent, id);
}

void CBlockMonitorWnd::SetEngine(QuoteEngine* engine) { requests_.SetEngine(engine); }

CWnd* CBlockMonitorWnd::ChildAt(int index) {
  switch (index) {
    case kBlockList: return blockList_.get();
    case kStockList: return stockList_.get();
    case kStars: return stars_.get();
    case kBlockChart: return charts_[0].get();
    case kBlockBar: return bars_[0].get();
    case kIndexChart1: return charts_[1].get();
    case kIndexChart2: return charts_[2].get();
    case kIndexBar1: return bars_[1].get();
    case kIndexBar2: return bars_[2].get();
    case kStockChart: return charts_[3].get();
    case kStockBar: return bars_[3].get();
    default: return nullptr;
  }
}

CKLineView* CBlockMonitorWnd::ChartAt(int index) {
  for (int i = 0; i < 4; ++i)
    if (kChartChild[i] == index) return charts_[static_cast<size_t>(i)].get();
  return nullptr;
}

CIndexToolsBar* CBlockMonitorWnd::BarAt(int index) {
  for (int i = 0; i < 4; ++i)
    if (kBarChild[i] == index) return bars_[static_cast<size_t>(i)].get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Creation and layout.

int CBlockMonitorWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  const char* level = GetConfig("level");
  dataRight_ = level && std::strchr(level, '1') != nullptr;

  CRect client;
  GetClientRect(&client);
  CRect barRect(client.left, client.top, client.left + kModeBarWidth, client.bottom);
  if (!modeBar_.Create(nullptr, u"", kChildStyle, barRect, this, 0)) {
    DebugPrintf("CBlockMonitorWnd::OnCreate: the mode bar failed");
    return -1;
  }
  modeBar_.SetOrientation(1);
  modeBar_.SetItemSize(128);
  modeBar_.SetItemImages(u"res\\quote_table_item_vl_bg.png", u"res\\quote_table_item_sel_vl_bg.png");
  modeBar_.SetItems(u"板块监测全景,板块监测指数,板块监测盘口");
  modeBar_.SetCurSel(mode_);

  blockList_->SetListId(kBlockListId, 147);
  stockList_->SetListId(kStockListId, 147);
  for (CStockListWnd* list : {blockList_.get(), stockList_.get()}) {
    list->SetBorderColor(kListFrame);
    list->SetTitleBackColor(kListFrame);
    list->LoadTitleImage(u"res\\Tactical_title_bg.png");
    list->GetGrid()->EnableChangeFlash(1);
  }
  blockList_->GetGrid()->EnableCurrentRowSelect(1);
  const CRect none(0, 0, 0, 0);
  for (int i = 0; i < kChildCount; ++i) {
    if (!ChildAt(i)->Create(nullptr, u"", kChildStyle, none, this, 0)) {
      DebugPrintf("CBlockMonitorWnd::OnCreate: child %d failed", i);
      return -1;
    }
  }
  blockList_->SetTitleHeight(20);
  blockList_->AddTabButton(kTabHot, kTabNormal, u"行业板块", 4000, TRUE, 0xFFFFFF);
  blockList_->AddTabButton(kTabHot, kTabNormal, u"地区板块", 4001, FALSE, 0xFFFFFF);
  blockList_->AddTabButton(kTabHot, kTabNormal, u"概念板块", 4002, FALSE, 0xFFFFFF);
  stockList_->SetTitleHeight(20);
  stockList_->SetTitle(u"板块");
  const WCHAR* const kinds[] = {u"自选股", u"指数", u"沪深A", u"行业指数", u"概念指数"};
  for (int k = 0; k < 5; ++k)
    stockList_->AddTabButton(kTabHot, kTabNormal, kinds[k], static_cast<UINT>(k), k == 0, 0xFFFFFF);
  for (auto& chart : charts_) {
    chart->SetDataRight(dataRight_ ? 1 : 0);
    chart->EnableCursorPopup(0);
    chart->ShowStockNameInTitle(1);
    chart->SetPaneCount(1);
  }
  for (auto& bar : bars_) bar->SetItems(kIndicatorItems);
  return 0;
}

void CBlockMonitorWnd::OnSize(UINT type, int cx, int cy) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  CWnd::OnSize(type, cx, cy);
  LayoutChildren(mode_);
}

void CBlockMonitorWnd::LayoutChildren(int mode) {
  if (!modeBar_.m_hWnd) return;
  CRect rc;
  GetClientRect(&rc);
  const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  const int W = R - L, H = B - T;
  modeBar_.MoveWindow(L, T, kModeBarWidth, H, TRUE);
  const int c = (W - kModeBarWidth) / 2, h2 = H / 2, h3 = H / 3;
  const int left = L + kModeBarWidth, mid = left + c, right = left + 2 * c;
  auto place = [&](int child, int l, int t, int r, int b) {
    ChildAt(child)->MoveWindow(l, t, r - l, b - t, TRUE);
    ChildAt(child)->ShowWindow(SW_SHOW);
  };
  auto hide = [&](std::initializer_list<int> children) {
    for (int child : children) ChildAt(child)->ShowWindow(SW_HIDE);
  };
  switch (mode) {
    case 0: {
      place(kBlockList, left, T, mid, T + h2);
      place(kStockList, left, T + h2, mid, T + 2 * h2);
      place(kStars, mid, T, right, T + h2);
      place(kBlockChart, mid, T + h2, right, T + 2 * h2 - kBarHeight);
      CRect chart;
      charts_[0]->GetWindowRect(&chart);
      ScreenToClient(&chart);
      place(kBlockBar, chart.left, chart.bottom, chart.right, chart.bottom + kBarHeight);
      hide({kIndexChart1, kIndexChart2, kIndexBar1, kIndexBar2, kStockChart, kStockBar});
      stockList_->ShowTabButtons(FALSE);
      break;
    }
    case 1:
    case 2: {
      place(kBlockList, left, T, mid, T + h3);
      place(kBlockChart, left, T + h3, mid, T + 2 * h3 - kBarHeight);
      place(kBlockBar, left, T + 2 * h3 - kBarHeight, mid, T + 2 * h3);
      if (mode == 1) {
        place(kStars, left, T + 2 * h3, mid, B);
        hide({kStockChart, kStockBar});
      } else {
        place(kStockChart, left, T + 2 * h3, mid, B - kBarHeight);
        place(kStockBar, left, B - kBarHeight, mid, B);
        hide({kStars});
      }
      place(kIndexChart1, mid, T, right, T + h3 - kBarHeight);
      place(kIndexBar1, mid, T + h3 - kBarHeight, right, T + h3);
      place(kIndexChart2, mid, T + h3, right, T + 2 * h3 - kBarHeight);
      place(kIndexBar2, mid, T + 2 * h3 - kBarHeight, right, T + 2 * h3);
      place(kStockList, mid, T + 2 * h3, right, B);
      stockList_->ShowTabButtons(mode == 2);
      break;
    }
    default: return;
  }
  picture_.Rebuild(m_hWnd, std::max(W, 1), std::max(H, 1));
  Invalidate(TRUE);
  UpdateWindow();
}

void CBlockMonitorWnd::OnPaint() {
  CPaintDC dc(this);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  picture_.CopyTo(dc.m_hDC);
}

// ---------------------------------------------------------------------------
// Requests.

void CBlockMonitorWnd::CancelRequests() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.CancelAll();
  // Copies of replies to cancelled requests are dropped with them.
  latestBlocks_.Drop();
  latestMembers_.Drop();
  latestStocks_.Drop();
}

// A copy of a reply the page has not shown yet goes with its request: the
// refill already queued finds nothing of the earlier choice.
void CBlockMonitorWnd::CancelRole(int role) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.Cancel(role);
  switch (role) {
    case kRoleBlocks: latestBlocks_.Drop(); return;
    case kRoleMembers: latestMembers_.Drop(); return;
    case kRoleStocks: latestStocks_.Drop(); return;
    default: return;  // the charts' bars are copied under the lock, never queued
  }
}

void CBlockMonitorWnd::ResetChart(int chart, int bar) {
  charts_[static_cast<size_t>(chart)]->ClearChart();
  if (bar >= 0) bars_[static_cast<size_t>(bar)]->SetCurSel(0);
}

void CBlockMonitorWnd::ResetAll() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  blockList_->ClearList();
  stockList_->ClearList();
  for (size_t i = 0; i < charts_.size(); ++i) charts_[i]->ClearChart();
  stars_->ClearStars();
  for (size_t i = 0; i < 3; ++i) bars_[i]->SetCurSel(0);
  blocks_.clear();
  members_.clear();
  shownBlock_ = StockKey{};
  stockRows_ = ListCopy{};
  ownOrder_.clear();
}

void CBlockMonitorWnd::Reload() {
  AssertUiThread("CBlockMonitorWnd::Reload");
  CancelRequests();
  ResetAll();
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    blockList_->GetGrid()->SetSortState(1, 1);
    stockList_->GetGrid()->SetSortState(1, 1);
    autoChooseBlock_ = true;
    RequestBlockList(1, 1);
    if (mode_ == 1 || mode_ == 2) RequestIndexCharts();
    if (mode_ == 2) LoadStockList(listKind_);
  }
  SetFocus();
}

void CBlockMonitorWnd::RequestBlockList(int field, int direction) {
  QuoteEngine* engine = requests_.Engine();
  if (!engine) return;
  requests_.Set(kRoleBlocks, RequestQuoteList(engine, &ReplyCallback, this, '*', category_, 0, 0, field & 0xFFFF,
                                               direction & 0xFF, 0, 1, kBlockRows, 0));
}

void CBlockMonitorWnd::RequestIndexCharts() {
  RequestChartBars(kRoleIndex1, "1A0001", 1, 3);
  RequestChartBars(kRoleIndex2, "399001", 2, 4);
}

void CBlockMonitorWnd::RequestChartBars(int role, const char* code, int market, int slot) {
  QuoteEngine* engine = requests_.Engine();
  if (!engine || requests_.Get(role) != 0) return;
  char key[7] = {};
  std::memcpy(key, code, strnlen(code, 6));
  requests_.Set(role, RequestLatestBars(engine, &ReplyCallback, this, 33, key, market, -1, 0, kChartBars, 0, 1, slot));
}

void CBlockMonitorWnd::RequestMembers(const QuoteRecord& block, int field, int direction) {
  QuoteEngine* engine = requests_.Engine();
  if (!engine) return;
  const uint64_t id = static_cast<uint64_t>(block.field1015);
  requests_.Set(kRoleMembers, RequestQuoteList(engine, &ReplyCallback, this, '(', static_cast<int32_t>(id & 0xFFFFFFFFu),
                                                static_cast<int32_t>(id >> 32), 0, field & 0xFFFF,
                                                direction & 0xFF, 0, 1, kMemberRows, 1));
}

// The stock list's rows of the present kind (2 to 4), sorted by field.
void CBlockMonitorWnd::RequestStockRows(int field, int direction) {
  QuoteEngine* engine = requests_.Engine();
  if (!engine) return;
  CancelRole(kRoleStocks);
  int list = 0, start = 0, rows = kIndexListRows;
  switch (listKind_) {
    case 2: list = 1101; start = pageStart_; rows = stockList_->GetGrid()->GetVisibleRowCount(); break;
    case 3: list = 1011; break;
    case 4: list = 1016; break;
    default: return;
  }
  sentStart_ = start;
  requests_.Set(kRoleStocks, RequestQuoteList(engine, &ReplyCallback, this, '(', list, 0, start, field & 0xFFFF,
                                               direction & 0xFF, 0, 1, rows & 0xFFFF, 2));
}

// ---------------------------------------------------------------------------
// Replies (connection thread): copies and refill posts only.

void CBlockMonitorWnd::ReplyCallback(void* owner, PendingRequest* entry) {
  if (owner && entry) static_cast<CBlockMonitorWnd*>(owner)->OnReply(entry);
}

void CBlockMonitorWnd::OnReply(PendingRequest* entry) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int role = requests_.RoleOf(entry->sequence);
  if (role < 0 || !entry->area) return;
  switch (role) {
    case kRoleBlocks: {
      std::vector<QuoteRecord> copy;
      SortedRecords(static_cast<const SortedQuoteListArea*>(entry->area), &copy);
      latestBlocks_.Put(std::move(copy));
      if (m_hWnd) refillBlocks_.Post(m_hWnd, kRefillBlocks);
      return;
    }
    case kRoleMembers: {
      std::vector<QuoteRecord> copy;
      SortedRecords(static_cast<const SortedQuoteListArea*>(entry->area), &copy);
      latestMembers_.Put(std::move(copy));
      if (m_hWnd) refillMembers_.Post(m_hWnd, kRefillMembers);
      return;
    }
    case kRoleStocks: {
      ListCopy copy;
      copy.kind = listKind_;
      if (listKind_ == 0) {
        const auto* area = static_cast<const QuoteListArea*>(entry->area);
        CopyRecords(area->list.records, std::min<int>(area->recordsHeld, area->list.capacity), &copy.records);
      } else if (listKind_ == 1) {
        const auto* area = static_cast<const FieldTableArea*>(entry->area);
        CopyRecords(area->records, std::clamp<int>(area->recordsHeld, 0, kFieldTableRows), &copy.records);
      } else {
        const auto* area = static_cast<const SortedQuoteListArea*>(entry->area);
        SortedRecords(area, &copy.records);
        copy.total = area->start;
        copy.start = sentStart_;
      }
      latestStocks_.Put(std::move(copy));
      if (m_hWnd) refillStocks_.Post(m_hWnd, kRefillStocks);
      return;
    }
    case kRoleBlockChart: CopyBars(0, entry); return;
    case kRoleIndex2: CopyBars(2, entry); return;
    case kRoleIndex1: CopyBars(1, entry); return;
    case kRoleStockChart:
      if (mode_ == 2) CopyBars(3, entry);
      return;
    default: return;
  }
}

// The chart gets the page's own copy of the bars, never the engine's area.
void CBlockMonitorWnd::CopyBars(int chart, const PendingRequest* entry) {
  const auto* area = static_cast<const KLineArea*>(entry->area);
  CKLineView* view = charts_[static_cast<size_t>(chart)].get();
  std::lock_guard<CriticalSection> hold(view->DataLock());
  CopyKLineAreaUsed(barCopies_[static_cast<size_t>(chart)].get(), area);
  view->SetBars(barCopies_[static_cast<size_t>(chart)].get(), workspaces_[static_cast<size_t>(chart)], false);
}

// ---------------------------------------------------------------------------
// Refills (UI thread).

void CBlockMonitorWnd::PostScrollRange(CStockListWnd* list, SCROLLINFO* info) {
  info->cbSize = 28;
  info->fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  info->nMin = 0;
  info->nMax = list->GetGrid()->GetScrollableColumnCount() - 1;
  info->nPage = 1;
  info->nPos = list->GetHScrollPos();
  if (m_hWnd)
    ::PostMessageW(m_hWnd, WM_APPLY_SCROLLINFO, reinterpret_cast<WPARAM>(list->GetScrollBar()),
                   reinterpret_cast<LPARAM>(info));
}

void CBlockMonitorWnd::OnRefillBlocks() {
  AssertUiThread("CBlockMonitorWnd::OnRefillBlocks");
  refillBlocks_.Taken();
  std::vector<QuoteRecord> copy;
  bool choose = false;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (!latestBlocks_.Take(&copy)) return;
    blocks_ = std::move(copy);
    QuoteEngine* engine = requests_.Engine();
    FillMonitorGrid(blockList_->GetGrid(), MonitorFillSet(MonitorFill::Blocks), RowsOf(blocks_), 1,
                    [engine](const QuoteRecord& r) { return engine && IsOwnStock(engine, r.key.code, r.key.market); });
    PostScrollRange(blockList_.get(), &blockScroll_);
    if (mode_ == 0) stars_->SetStocks(blocks_.data(), static_cast<int>(blocks_.size()));
    if (!blocks_.empty()) {
      if (mode_ == 2) {
        choose = autoChooseBlock_;
        autoChooseBlock_ = false;
      } else {
        choose = requests_.Get(kRoleMembers) == 0;
      }
    }
  }
  if (choose) OnBlockChosen(0);
  blockList_->GetGrid()->Invalidate(FALSE);
}

void CBlockMonitorWnd::OnRefillMembers() {
  AssertUiThread("CBlockMonitorWnd::OnRefillMembers");
  refillMembers_.Taken();
  std::vector<QuoteRecord> copy;
  bool choose = false;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (!latestMembers_.Take(&copy)) return;
    members_ = std::move(copy);
    QuoteEngine* engine = requests_.Engine();
    FillMonitorGrid(stockList_->GetGrid(), MonitorFillSet(MonitorFill::Members, 90), RowsOf(members_), 1,
                    [engine](const QuoteRecord& r) { return engine && IsOwnStock(engine, r.key.code, r.key.market); });
    PostScrollRange(stockList_.get(), &stockScroll_);
    if (mode_ == 1) stars_->SetStocks(members_.data(), static_cast<int>(members_.size()));
    choose = !members_.empty() && requests_.Get(kRoleStockChart) == 0;
  }
  if (choose) OnStockChosen(0);
  stockList_->GetGrid()->Invalidate(FALSE);
}

void CBlockMonitorWnd::OnRefillStocks() {
  AssertUiThread("CBlockMonitorWnd::OnRefillStocks");
  refillStocks_.Taken();
  ListCopy copy;
  bool choose = false;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (!latestStocks_.Take(&copy)) return;
    if (copy.kind != listKind_) return;
    stockRows_ = std::move(copy);
    QuoteEngine* engine = requests_.Engine();
    auto own = [engine](const QuoteRecord& r) { return engine && IsOwnStock(engine, r.key.code, r.key.market); };
    CGridCtrl* grid = stockList_->GetGrid();
    if (listKind_ == 0) {
      int column = 0, state = 0;
      grid->GetSortState(&column, &state);
      ownOrder_ = OwnStockOrder(stockRows_.records, column, state);
      std::vector<const QuoteRecord*> rows;
      for (int i : ownOrder_) rows.push_back(&stockRows_.records[static_cast<size_t>(i)]);
      FillMonitorGrid(grid, MonitorFillSet(MonitorFill::OwnStocks), rows, 1, own);
    } else if (listKind_ == 1) {
      FillMonitorGrid(grid, MonitorFillSet(MonitorFill::IndexTable), RowsOf(stockRows_.records), pageStart_ + 1, own);
    } else {
      FillMonitorGrid(grid, MonitorFillSet(MonitorFill::Stocks), RowsOf(stockRows_.records), pageStart_ + 1, own);
    }
    PostScrollRange(stockList_.get(), &stockScroll_);
    choose = !stockRows_.records.empty() && requests_.Get(kRoleStockChart) == 0;
  }
  if (choose) OnStockChosen(0);
  stockList_->GetGrid()->Invalidate(FALSE);
}

LRESULT CBlockMonitorWnd::OnApplyScrollInfo(WPARAM bar, LPARAM info) {
  auto* scrollBar = reinterpret_cast<CVexloScrollBar*>(bar);
  if (scrollBar != blockList_->GetScrollBar() && scrollBar != stockList_->GetScrollBar()) return 0;
  if (!scrollBar->m_hWnd) return 0;
  scrollBar->SetScrollInfo(reinterpret_cast<SCROLLINFO*>(info), TRUE);
  scrollBar->Invalidate(FALSE);
  return 0;
}

// ---------------------------------------------------------------------------
// The user's choices.

void CBlockMonitorWnd::ChangeBlockCategory(int buttonId) {
  if (buttonId == 4000) category_ = 1011;
  else if (buttonId == 4001) category_ = 1010;
  else if (buttonId == 4002) category_ = 1016;
  CancelRole(kRoleBlocks);
  CancelRole(kRoleMembers);
  CancelRole(kRoleBlockChart);
  blockList_->ClearList();
  blocks_.clear();
  shownBlock_ = StockKey{};
  charts_[0]->ClearChart();
  stars_->ClearStars();
  bars_[0]->SetCurSel(0);
  if (mode_ != 2) {
    stockList_->ClearList();
    members_.clear();
  }
  blockList_->GetGrid()->SetSortState(1, 1);
  stockList_->GetGrid()->SetSortState(1, 1);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  autoChooseBlock_ = true;
  RequestBlockList(1, 1);
}

void CBlockMonitorWnd::OnBlockChosen(int row) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  CancelRole(kRoleMembers);
  CancelRole(kRoleBlockChart);
  ResetChart(0, 0);
  shownBlock_ = StockKey{};
  if (row < 0 || row >= static_cast<int>(blocks_.size())) return;
  const QuoteRecord block = blocks_[static_cast<size_t>(row)];
  chosenKey_ = block.key;
  shownBlock_ = block.key;
  if (mode_ == 0) {
    stockList_->ClearList();
    stockList_->GetGrid()->SetSortState(6, 1);
  } else if (mode_ == 1) {
    stars_->ClearStars();
    stockList_->GetGrid()->SetSortState(6, 1);
    stockList_->ClearList();
  }
  if (mode_ == 0 || mode_ == 1) {
    members_.clear();
    RequestMembers(block, 34, 0);
  }
  RequestChartBars(kRoleBlockChart, block.key.code, block.key.market, 0);
}

void CBlockMonitorWnd::LoadStockList(int kind) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  CancelRole(kRoleStockChart);
  CancelRole(kRoleStocks);
  ResetChart(3, 3);
  stockList_->ClearList();
  stockRows_ = ListCopy{};
  ownOrder_.clear();
  listKind_ = kind;
  QuoteEngine* engine = requests_.Engine();
  if (!engine) return;
  CGridCtrl* grid = stockList_->GetGrid();
  switch (kind) {
    case 0:
      requests_.Set(kRoleStocks, RequestOwnStockQuotes(engine, &ReplyCallback, this, 0, kOwnStockPage, 0, 1, 0));
      return;
    case 1: requests_.Set(kRoleStocks, RequestFieldTable(engine, &ReplyCallback, this, '+', 0, 1, 0)); return;
    case 2:
      sortField_ = 34;
      direction_ = 0;
      grid->SetSortState(6, 1);
      RequestStockRows(34, 0);
      return;
    case 3:
    case 4:
      grid->SetSortState(6, 1);
      RequestStockRows(34, 0);
      return;
    default: return;
  }
}

const QuoteRecord* CBlockMonitorWnd::StockRow(int row) const {
  if (row < 0) return nullptr;
  if (listKind_ == 0) {
    if (row >= static_cast<int>(ownOrder_.size())) return nullptr;
    return &stockRows_.records[static_cast<size_t>(ownOrder_[static_cast<size_t>(row)])];
  }
  if (row >= static_cast<int>(stockRows_.records.size())) return nullptr;
  return &stockRows_.records[static_cast<size_t>(row)];
}

void CBlockMonitorWnd::OnStockChosen(int row) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  CancelRole(kRoleStockChart);
  if (mode_ != 2) return;
  const QuoteRecord* record = StockRow(row);
  if (!record) return;
  const StockKey key = record->key;
  ResetChart(3, 3);
  RequestChartBars(kRoleStockChart, key.code, key.market, 5);
}

LRESULT CBlockMonitorWnd::OnListButton(WPARAM buttonId, LPARAM listId) {
  if (listId == kBlockListId) {
    ChangeBlockCategory(static_cast<int>(buttonId));
  } else if (listId == kStockListId) {
    pageStart_ = 0;
    LoadStockList(static_cast<int>(buttonId));
  }
  return 0;
}

// The block list's grid reports clicks on its current row too: a click on
// the block already shown changes nothing, one on the highlighted row after
// the wheel or the arrow keys moved it chooses that block.
bool CBlockMonitorWnd::IsShownBlock(int row) const {
  if (row < 0 || row >= static_cast<int>(blocks_.size())) return false;
  const StockKey& key = blocks_[static_cast<size_t>(row)].key;
  return shownBlock_.code[0] && key.market == shownBlock_.market &&
         std::strncmp(key.code, shownBlock_.code, sizeof key.code) == 0;
}

LRESULT CBlockMonitorWnd::OnGridSelect(WPARAM listId, LPARAM row) {
  if (listId == kStockListId) OnStockChosen(static_cast<int>(row));
  if (listId != kBlockListId) return 0;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (!IsShownBlock(static_cast<int>(row))) OnBlockChosen(static_cast<int>(row));
  return 0;
}

LRESULT CBlockMonitorWnd::OnGridActivate(WPARAM listId, LPARAM rowParam) {
  const int row = static_cast<int>(rowParam);
  if (row < 0) return 1;
  if (listId != kBlockListId && listId != kStockListId) return 0;
  CancelRequests();
  QuoteEngine* engine = requests_.Engine();
  CWnd* main = AfxGetMainWnd();
  if (!main) return 0;
  std::unique_ptr<StockListPayload> payload;
  int kind = 3, count = 0;
  WPARAM openMode = 0;
  if (listId == kBlockListId) {
    if (row >= static_cast<int>(blocks_.size())) return 0;
    chosenKey_ = blocks_[static_cast<size_t>(row)].key;
    openMode = 1;
    count = static_cast<int>(blocks_.size());
    payload = MakeListPayload(blocks_.data(), count);
  } else if (mode_ == 2 && listKind_ == 0) {
    const QuoteRecord* record = StockRow(row);
    if (!record) return 0;
    chosenKey_ = record->key;
    kind = 2;
    count = static_cast<int>(ownOrder_.size());
    std::vector<StockKey> keys;
    for (int i : ownOrder_) keys.push_back(stockRows_.records[static_cast<size_t>(i)].key);
    payload = MakeListPayload(keys.data(), count);
  } else {
    const std::vector<QuoteRecord>& rows = mode_ == 2 ? stockRows_.records : members_;
    if (row >= static_cast<int>(rows.size())) return 0;
    chosenKey_ = rows[static_cast<size_t>(row)].key;
    count = static_cast<int>(rows.size());
    payload = MakeListPayload(rows.data(), count);
  }
  PostShowStock(main->m_hWnd, openMode, chosenKey_);
  if (StockListInfo* info = EngineStockListInfo(engine)) {
    info->kind = kind;
    info->currentIndex = row;
    info->count = count;
    PostStockList(main->m_hWnd, info, std::move(payload));
  }
  return 0;
}

LRESULT CBlockMonitorWnd::OnGridSort(WPARAM list, LPARAM param) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int column = LOWORD(param), order = HIWORD(param);
  const int direction = order == 0xFFFF ? 1 : 0;
  auto* which = reinterpret_cast<CStockListWnd*>(list);
  if (which == blockList_.get()) {
    sortField_ = MonitorSortField(MonitorFillSet(MonitorFill::Blocks), column);
    direction_ = direction;
    CancelRole(kRoleBlocks);
    CancelRole(kRoleMembers);
    CancelRole(kRoleBlockChart);
    autoChooseBlock_ = true;
    RequestBlockList(sortField_, direction_);
    return 1;
  }
  if (which != stockList_.get()) return 1;
  const MonitorFill fill = mode_ != 2      ? MonitorFill::Members
                           : listKind_ == 0 ? MonitorFill::OwnStocks
                           : listKind_ == 1 ? MonitorFill::IndexTable
                                            : MonitorFill::Stocks;
  sortField_ = MonitorSortField(MonitorFillSet(fill), column);
  direction_ = direction;
  CancelRole(kRoleMembers);
  CancelRole(kRoleBlockChart);
  if (mode_ != 2) {
    const int current = blockList_->GetGrid()->GetCurRow();
    if (current >= 0 && current < static_cast<int>(blocks_.size()))
      RequestMembers(blocks_[static_cast<size_t>(current)], sortField_, direction_);
    return 1;
  }
  switch (listKind_) {
    case 0:
      // The own stocks are ordered here: the shown rows again, in the new order.
      latestStocks_.Put(stockRows_);
      OnRefillStocks();
      return 1;
    case 2:
    case 3:
    case 4: RequestStockRows(sortField_, direction_); return 1;
    default: return 1;
  }
}

LRESULT CBlockMonitorWnd::OnListPage(WPARAM list, LPARAM payloadParam) {
  std::unique_ptr<StockListPage> payload(reinterpret_cast<StockListPage*>(payloadParam));
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (reinterpret_cast<CStockListWnd*>(list) != stockList_.get() || mode_ != 2 || listKind_ != 2 || !payload) return 1;
  if (payload->direction == -1) PreviousPage();
  else if (payload->direction == 0) NextPage();
  return 1;
}

void CBlockMonitorWnd::NextPage() {
  CancelRole(kRoleStocks);
  const int n = stockList_->GetGrid()->GetVisibleRowCount();
  int start = sentStart_ + n;
  if (start >= stockRows_.total) start = 0;
  pageStart_ = std::max(start, 0);
  RequestStockRows(sortField_, direction_);
}

void CBlockMonitorWnd::PreviousPage() {
  CancelRole(kRoleStocks);
  const int n = stockList_->GetGrid()->GetVisibleRowCount();
  int start = sentStart_ == 0 ? stockRows_.total - n : sentStart_ - n;
  pageStart_ = std::max(start, 0);
  RequestStockRows(sortField_, direction_);
}

LRESULT CBlockMonitorWnd::OnIndexBarSelect(WPARAM bar, LPARAM item) {
  for (size_t i = 0; i < bars_.size(); ++i) {
    if (reinterpret_cast<WPARAM>(bars_[i].get()) != bar) continue;
    if (item < 0 || item > 10) return 1;
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    charts_[i]->SetIndicator(kIndicatorOfItem[item]);
    return 1;
  }
  return 1;
}

LRESULT CBlockMonitorWnd::OnChartClick(WPARAM view) {
  CKLineView* clicked = nullptr;
  for (auto& c : charts_)
    if (reinterpret_cast<WPARAM>(c.get()) == view) clicked = c.get();
  if (!clicked) return 1;
  if (activeChart_ && activeChart_ != clicked) activeChart_->ShowCrossHair(false);
  activeChart_ = clicked;
  SetFocus();
  return 1;
}

void CBlockMonitorWnd::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_LEFT || key == VK_RIGHT) {
    if (activeChart_ && activeChart_->IsWindowVisible()) {
      if (key == VK_LEFT) activeChart_->MoveCursorLeft();
      else activeChart_->MoveCursorRight();
    }
    return;
  }
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
}

LRESULT CBlockMonitorWnd::OnTableBarSelect(WPARAM bar, LPARAM item) {
  if (bar != reinterpret_cast<WPARAM>(&modeBar_) || item < 0 || item >= 3) return 1;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  activeChart_ = nullptr;
  mode_ = static_cast<int>(item);
  modeBar_.SetCurSel(mode_);
  LayoutChildren(mode_);
  Reload();
  return 1;
}

LRESULT CBlockMonitorWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRefillBlocks: OnRefillBlocks(); return 0;
    case kRefillMembers: OnRefillMembers(); return 0;
    case kRefillStocks: OnRefillStocks(); return 0;
    case WM_TABLEBAR_SELECT: return OnTableBarSelect(wParam, lParam);
    case WM_MINICHART_BUTTON: return OnListButton(wParam, lParam);
    case WM_GRID_SELECT: return OnGridSelect(wParam, lParam);
    case WM_GRID_ACTIVATE: return OnGridActivate(wParam, lParam);
    case WM_GRID_SORT: return OnGridSort(wParam, lParam);
    case WM_STOCKLIST_PAGE: return OnListPage(wParam, lParam);
    case WM_INDEXBAR_SELECT: return OnIndexBarSelect(wParam, lParam);
    case WM_KLINE_CLICK: return OnChartClick(wParam);
    case WM_STARS_FACTOR_MENU:
      stars_->ShowFactorMenu(static_cast<int>(wParam), mode_ != 0 ? 1 : 0);
      return 1;
    case WM_APPLY_SCROLLINFO: return OnApplyScrollInfo(wParam, lParam);
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
