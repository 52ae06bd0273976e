#include "monitor/tactical_wnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "controls/control_messages.h"
#include "foundation/board_config.h"
#include "foundation/text_codec.h"
#include "marketdata/indicator_workspace.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "monitor/alert_kinds.h"
#include "platform/kernel/debug_sink.h"
#include "quotes/quote_messages.h"

namespace {

constexpr int kBlockListId = 802;
constexpr int kMemberListId = 803;
constexpr int kOwnListId = 800;
constexpr int kBlockAlertListId = 805;
constexpr int kOwnAlertListId = 806;
constexpr int kFirstChart = 805;
constexpr int kIndexChart = 808;
constexpr UINT kListSkin = 147;
constexpr uint32_t kFrameColor = 0x646464;
constexpr int kTitleHeight = 20;
constexpr int kBlockRows = 100;
constexpr int kMemberRows = 5000;
constexpr int kAlertCount = 4096;
constexpr UINT kAlertCell = 0x25;
constexpr COLORREF kAlertYellow = 0xFFD155;
constexpr COLORREF kAlertValue = 0xD1D1D1;
constexpr COLORREF kAlertHeader = 0x333333;

const WCHAR* const kTitlePicture = u"res\\Tactical_title_bg.png";
const WCHAR* const kSelectedPicture = u"res\\quote_table_item_sel_bg.png";
const WCHAR* const kItemPicture = u"res\\quote_table_item_bg.png";

WString Utf8Text(const char* text, size_t room) {
  const int bytes = static_cast<int>(strnlen(text, room));
  WCHAR wide[64] = {};
  const int consumed = Utf8ToUtf16(text, std::min(bytes, 60), wide, static_cast<int>(sizeof wide) - 2);
  return WString(wide, static_cast<size_t>(Utf16SizeOfUtf8(text, consumed)) / sizeof(WCHAR));
}

std::string Code(const char* code) { return std::string(code, strnlen(code, 6)); }

int32_t Low(int64_t id) { return static_cast<int32_t>(static_cast<uint64_t>(id) & 0xFFFFFFFFu); }
int32_t High(int64_t id) { return static_cast<int32_t>(static_cast<uint64_t>(id) >> 32); }

// The records a sorted or plain list area holds: its count clamped to the
// room of its record array.
template <typename Area>
std::vector<QuoteRecord> RecordsOf(const Area* area) {
  if (!area || !area->list.records) return {};
  int count = area->recordsHeld;
  if (area->list.capacity > 0) count = std::min<int>(count, area->list.capacity);
  if (count <= 0) return {};
  return std::vector<QuoteRecord>(area->list.records, area->list.records + count);
}

// The current data row of a grid, -1 without one or beyond the records.
int CurrentRow(CGridCtrl* grid, size_t records) {
  const int row = grid->GetCurRow();
  return row >= 0 && static_cast<size_t>(row) < records ? row : -1;
}

// The watch list as a set, built once per fill: the same answers as
// IsOwnStock (7-byte entries compared as text) without a walk per alert.
class OwnStockLookup {
 public:
  explicit OwnStockLookup(QuoteEngine* engine) {
    std::shared_ptr<const OwnStockList> copy = GetOwnStockSnapshot(engine);
    if (!copy) return;
    const int count = std::min(engine->ownStockCount.load(), copy->EntryCount());
    for (int i = 0; i < count; ++i) keys_.insert(Text(copy->bytes.data() + static_cast<size_t>(i) * kOwnStockEntrySize));
  }
  bool Has(const std::string& code, int market) const {
    char entry[kOwnStockEntrySize] = {};
    std::memcpy(entry, code.data(), std::min<size_t>(code.size(), 6));
    entry[6] = static_cast<char>(market);
    return keys_.count(Text(entry)) != 0;
  }

 private:
  static std::string Text(const char* entry) { return std::string(entry, strnlen(entry, kOwnStockEntrySize)); }
  std::unordered_set<std::string> keys_;
};

}  // namespace

CTacticalWnd::CTacticalWnd()
    : blocks_(std::make_unique<CStockListWnd>()),
      members_(std::make_unique<CStockListWnd>()),
      own_(std::make_unique<CStockListWnd>()),
      blockAlerts_(std::make_unique<CStockListWnd>()),
      ownAlerts_(std::make_unique<CStockListWnd>()) {
  for (auto& chart : charts_) chart = std::make_unique<CMiniMinKLineWnd>();
  for (auto& workspace : workspaces_) workspace = CreateIndicatorWorkspace();
}

CTacticalWnd::~CTacticalWnd() {
  requests_.Close(this);
  if (m_hWnd) DestroyWindow();
  blocks_.reset();
  members_.reset();
  own_.reset();
  blockAlerts_.reset();
  ownAlerts_.reset();
  for (auto& chart : charts_) chart.reset();
  for (auto& workspace : workspaces_) FreeIndicatorWorkspace(workspace);
}

BOOL CTacticalWnd::CreatePage(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return Create(nullptr, u"战术看盘", style, rect, parent, id);
}

void CTacticalWnd::SetEngine(QuoteEngine* engine) {
  engine_ = engine;
  requests_.SetEngine(engine);
}

CStockListWnd* CTacticalWnd::ListAt(int position) {
  switch (position) {
    case 0: return blocks_.get();
    case 1: return members_.get();
    case 2: return own_.get();
    case 7: return blockAlerts_.get();
    case 8: return ownAlerts_.get();
    default: return nullptr;
  }
}

CMiniMinKLineWnd* CTacticalWnd::ChartAt(int position) {
  return position >= 3 && position <= 6 ? charts_[static_cast<size_t>(position - 3)].get() : nullptr;
}

int CTacticalWnd::Handle(int role) { return requests_.Get(role); }

HWND CTacticalWnd::MainWindow() const {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

// ---------------------------------------------------------------------------
// Layout, creation, size and paint.

RECT CTacticalWnd::LayoutRect(const RECT& client, int position) {
  const int W = client.right - client.left, H = client.bottom - client.top;
  const int L = client.left, T = client.top;
  RECT r{};
  if (position < 6) {
    r.left = L + (position / 3) * (W - kRightColumn) / 2;
    r.right = r.left + (W - kRightColumn) / 2;
  } else {
    r.left = W - kRightColumn;
    r.right = r.left + kRightColumn;
  }
  r.top = T + (position % 3) * H / 3;
  r.bottom = r.top + H / 3;
  return r;
}

int CTacticalWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  const int listIds[] = {kBlockListId, kMemberListId, kOwnListId};
  CStockListWnd* quoteLists[] = {blocks_.get(), members_.get(), own_.get()};
  for (int i = 0; i < 3; ++i) {
    quoteLists[i]->SetListId(listIds[i], kListSkin);
    quoteLists[i]->SetBorderColor(kFrameColor);
    quoteLists[i]->SetTitleBackColor(kFrameColor);
    quoteLists[i]->LoadTitleImage(kTitlePicture);
    quoteLists[i]->GetGrid()->EnableChangeFlash(1);
  }
  blocks_->GetGrid()->EnableCurrentRowSelect(1);
  for (int n = 0; n < 4; ++n) {
    charts_[static_cast<size_t>(n)]->SetWindowIndex(kFirstChart + n);
    charts_[static_cast<size_t>(n)]->SetBorderColor(kFrameColor);
    charts_[static_cast<size_t>(n)]->LoadTitleImage(kTitlePicture);
  }
  const int alertIds[] = {kBlockAlertListId, kOwnAlertListId};
  CStockListWnd* alertLists[] = {blockAlerts_.get(), ownAlerts_.get()};
  for (int i = 0; i < 2; ++i) {
    alertLists[i]->SetListId(alertIds[i], kListSkin);
    alertLists[i]->SetBorderColor(kFrameColor);
    alertLists[i]->SetTitleBackColor(kFrameColor);
    alertLists[i]->LoadTitleImage(kTitlePicture);
  }
  CRect client;
  GetClientRect(&client);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
  for (int p = 0; p < kChildren; ++p) {
    CWnd* child = ListAt(p) ? static_cast<CWnd*>(ListAt(p)) : static_cast<CWnd*>(ChartAt(p));
    if (!child->Create(nullptr, u"", style, LayoutRect(client, p), this, 0))
      OutputDebugStringA("CTacticalWnd::OnCreate: a child window could not be created\n");
  }
  blocks_->SetTitleHeight(kTitleHeight);
  blocks_->AddTabButton(kSelectedPicture, kItemPicture, u"行业板块", 4000, TRUE, 0xFFFFFF);
  blocks_->AddTabButton(kSelectedPicture, kItemPicture, u"地区板块", 4001, FALSE, 0xFFFFFF);
  blocks_->AddTabButton(kSelectedPicture, kItemPicture, u"概念板块", 4002, FALSE, 0xFFFFFF);
  members_->SetTitleHeight(kTitleHeight);
  members_->SetTitle(u"板块");
  own_->SetTitleHeight(kTitleHeight);
  own_->SetTitle(u"自选股");
  for (int n = 0; n < 3; ++n) {
    CMiniMinKLineWnd* chart = charts_[static_cast<size_t>(n)].get();
    chart->SetTitleHeight(kTitleHeight);
    chart->AddButton(kSelectedPicture, kItemPicture, u"分  时", 4003, 1, 0xFFFFFF);
    chart->AddButton(kSelectedPicture, kItemPicture, u"K  线", 4004, 0, 0xFFFFFF);
  }
  CMiniMinKLineWnd* index = charts_[3].get();
  index->SetTitleHeight(kTitleHeight);
  index->AddButton(kSelectedPicture, kItemPicture, u"上  证", 4005, 1, 0xFFFFFF);
  index->AddButton(kSelectedPicture, kItemPicture, u"深  证", 4006, 0, 0xFFFFFF);
  index->AddButton(kSelectedPicture, kItemPicture, u"股指当月", 4007, 0, 0xFFFFFF);
  blockAlerts_->SetTitleHeight(kTitleHeight);
  blockAlerts_->SetTitle(u"板块异动");
  blockAlerts_->GetGrid()->SetHeaderHeight(0);
  ownAlerts_->SetTitleHeight(kTitleHeight);
  ownAlerts_->SetTitle(u"自选股异动");
  ownAlerts_->GetGrid()->SetHeaderHeight(0);
  // The children's size messages came before the title heights and buttons.
  for (int p = 0; p < kChildren; ++p) {
    CWnd* child = ListAt(p) ? static_cast<CWnd*>(ListAt(p)) : static_cast<CWnd*>(ChartAt(p));
    if (child->m_hWnd) {
      const RECT r = LayoutRect(client, p);
      child->MoveWindow(CRect(r.left, r.top, r.right, r.bottom + 1));
      child->MoveWindow(CRect(r), TRUE);
    }
  }
  return 0;
}

void CTacticalWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    picture_.Rebuild(m_hWnd, cx, cy);
    const RECT client{0, 0, cx, cy};
    for (int p = 0; p < kChildren; ++p) {
      CWnd* child = ListAt(p) ? static_cast<CWnd*>(ListAt(p)) : static_cast<CWnd*>(ChartAt(p));
      if (child->m_hWnd) child->MoveWindow(CRect(LayoutRect(client, p)), TRUE);
    }
  }
  Invalidate(FALSE);
}

BOOL CTacticalWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CTacticalWnd::OnPaint() {
  CPaintDC dc(this);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  picture_.CopyTo(dc.GetSafeHdc());
}

// ---------------------------------------------------------------------------
// Requests.

void CTacticalWnd::CancelRequests() {
  for (int role = kRoleOwnStocks; role <= kRoleAlerts; ++role) CancelRole(role);
}

// A copy of a reply the board has not shown yet goes with its request: the
// refill already queued finds nothing of the earlier choice.
void CTacticalWnd::CancelRole(int role) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.Cancel(role);
  switch (role) {
    case kRoleOwnStocks: latestOwn_.Drop(); return;
    case kRoleBlocks: latestBlocks_.Drop(); return;
    case kRoleMembers: latestMembers_.Drop(); return;
    case kRoleAlerts: latestAlerts_.Drop(); return;
    case kRoleFutures: latestFutures_.Drop(); return;
    case kRoleIndexTable: latestIndex_.Drop(); return;
    default: return;  // the charts take their data under the lock, never queued
  }
}

void CTacticalWnd::ResetAll() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  for (CStockListWnd* list : {blocks_.get(), members_.get(), own_.get(), blockAlerts_.get(), ownAlerts_.get()})
    if (list->m_hWnd) list->ClearList();
  for (auto& chart : charts_)
    if (chart->m_hWnd) chart->ClearChart();
  blockRecords_.clear();
  memberRecords_.clear();
  ownRecords_.clear();
  ownOrder_.clear();
  // The charts show nothing now: the keys they remembered go with the lists.
  for (int n = 0; n < 3; ++n) chartKeys_[static_cast<size_t>(n)] = StockKey{};
  ownAlertList_.clear();
  blockAlertList_.clear();
}

void CTacticalWnd::Reload() {
  AssertUiThread("CTacticalWnd::Reload");
  CancelRequests();
  ResetAll();
  blocks_->GetGrid()->SetSortState(1, 1);
  members_->GetGrid()->SetSortState(1, 1);
  if (charts_[3]->m_hWnd) charts_[3]->CheckButton(0);
  if (!engine_) return;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.Set(kRoleOwnStocks, RequestOwnStockQuotes(engine_, &CTacticalWnd::OnQuoteReply, this, 0, 20, 0, 1, 0));
  RequestBlockList();
  AskIndexChart("1A0001", 1);
  requests_.Set(kRoleAlerts,
                RequestAlertRecords(engine_, &CTacticalWnd::OnQuoteReply, this, kAlertCount, 2, "\x01\x02", 0, 1, 0));
}

void CTacticalWnd::RequestBlockList() {
  if (!engine_) return;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.Set(kRoleBlocks, RequestQuoteList(engine_, &CTacticalWnd::OnQuoteReply, this, '*', category_, 0, 0, 1,
                                              1, 0, 1, kBlockRows, 0));
}

void CTacticalWnd::RequestMembers() {
  if (!engine_ || !hasBlock_) return;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.Set(kRoleMembers, RequestQuoteList(engine_, &CTacticalWnd::OnQuoteReply, this, '(', Low(currentBlock_),
                                               High(currentBlock_), 0, 34, 0, 0, 1, kMemberRows, 1));
}

void CTacticalWnd::AskChart(int chart, const StockKey& key) {
  if (!engine_) return;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const size_t n = static_cast<size_t>(chart);
  chartKeys_[n] = key;
  askedMinute_[n] = chartMinute_[n];
  const std::string code = Code(key.code);
  const int handle = chartMinute_[n]
                         ? RequestMinuteData(engine_, &CTacticalWnd::OnQuoteReply, this, '0', code.c_str(),
                                             key.market, 0, 1, 0xFFFF, 0, 0, chart)
                         : RequestLatestBars(engine_, &CTacticalWnd::OnQuoteReply, this, '!', code.c_str(),
                                             key.market, -1, 0, 100, 0, 1, chart);
  requests_.Set(kRoleChart1 + chart, handle);
}

void CTacticalWnd::AskIndexChart(const char* code, int market) {
  if (!engine_) return;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  chartKeys_[3] = MakeStockKey(code, market, 1);
  askedMinute_[3] = true;
  chartMinute_[3] = true;
  requests_.Set(kRoleIndexChart,
                RequestMinuteData(engine_, &CTacticalWnd::OnQuoteReply, this, '0', code, market, 0, 1, 0xFFFF, 0, 0, 3));
}

// ---------------------------------------------------------------------------
// Replies (connection thread): copies and posts only.

void CTacticalWnd::OnQuoteReply(void* owner, PendingRequest* entry) {
  if (owner && entry) static_cast<CTacticalWnd*>(owner)->OnReply(entry);
}

void CTacticalWnd::OnReply(PendingRequest* entry) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int role = requests_.RoleOf(entry->sequence);
  if (role < 0 || !entry->area) return;
  switch (role) {
    case kRoleOwnStocks: {
      ListCopy copy;
      copy.records = RecordsOf(static_cast<const QuoteListArea*>(entry->area));
      latestOwn_.Put(std::move(copy));
      break;
    }
    case kRoleBlocks:
    case kRoleMembers: {
      ListCopy copy;
      copy.records = RecordsOf(static_cast<const SortedQuoteListArea*>(entry->area));
      if (const auto* sent = SentParams<QuoteListParams>(entry)) copy.start = sent->start;
      (role == kRoleBlocks ? latestBlocks_ : latestMembers_).Put(std::move(copy));
      break;
    }
    case kRoleChart1:
    case kRoleChart2:
    case kRoleChart3:
    case kRoleIndexChart: {
      const size_t n = static_cast<size_t>(role - kRoleChart1);
      if (askedMinute_[n])
        charts_[n]->SetMinuteData(static_cast<const MinuteArea*>(entry->area), engine_ ? &engine_->tradingHours : nullptr);
      else
        charts_[n]->SetKLineData(static_cast<const KLineArea*>(entry->area), workspaces_[n]);
      return;
    }
    case kRoleAlerts: {
      const auto* area = static_cast<const AlertRecordArea*>(entry->area);
      const int n = std::clamp<int>(area->recordsHeld, 0, kAlertRecordRoom);
      latestAlerts_.Put(std::vector<AlertRecord>(area->records, area->records + n));
      break;
    }
    case kRoleFutures:
    case kRoleIndexTable: {
      const auto* area = static_cast<const FieldTableArea*>(entry->area);
      const int n = std::clamp<int>(area->recordsHeld, 0, kFieldTableRows);
      ListCopy copy;
      copy.records.assign(area->records, area->records + n);
      (role == kRoleFutures ? latestFutures_ : latestIndex_).Put(std::move(copy));
      requests_.Cancel(role);  // one reply is enough
      break;
    }
    default: return;
  }
  if (m_hWnd) refill_[static_cast<size_t>(role)].Post(m_hWnd, kRefillMessage, static_cast<WPARAM>(role));
}

// UI thread: the newest copy of the table becomes the shown one.
void CTacticalWnd::OnRefill(int role) {
  AssertUiThread("CTacticalWnd::OnRefill");
  if (role < 0 || role >= kRoles) return;
  refill_[static_cast<size_t>(role)].Taken();
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  ListCopy copy;
  switch (role) {
    case kRoleOwnStocks:
      if (!latestOwn_.Take(&copy)) return;
      ownRecords_ = std::move(copy.records);
      if (ownRecords_.empty()) chartKeys_[2] = StockKey{};
      FillOwnStocks();
      return;
    case kRoleBlocks:
      if (!latestBlocks_.Take(&copy)) return;
      blockRecords_ = std::move(copy.records);
      FillBlockList();
      return;
    case kRoleMembers: {
      if (!latestMembers_.Take(&copy)) return;
      memberRecords_ = std::move(copy.records);
      if (memberRecords_.empty()) chartKeys_[1] = StockKey{};
      FillQuoteList(members_.get(), MemberColumns(), memberRecords_, nullptr, copy.start + 1, &memberInfo_);
      const int row = CurrentRow(members_->GetGrid(), memberRecords_.size());
      if (row >= 0 && requests_.Get(kRoleChart2) == 0) AskChart(1, memberRecords_[static_cast<size_t>(row)].key);
      return;
    }
    case kRoleAlerts: {
      std::vector<AlertRecord> alerts;
      if (!latestAlerts_.Take(&alerts)) return;
      ShowAlerts(std::move(alerts));
      return;
    }
    case kRoleFutures:
      if (!latestFutures_.Take(&copy)) return;
      futuresTable_ = std::move(copy.records);
      PostIndexTable(true);
      return;
    case kRoleIndexTable:
      if (!latestIndex_.Take(&copy)) return;
      indexTable_ = std::move(copy.records);
      PostIndexTable(false);
      return;
    default: return;
  }
}

// ---------------------------------------------------------------------------
// Column sets and values.

int CTacticalWnd::ColumnSortKey(int type) {
  switch (type) {
    case 4: return 8;
    case 5: return 35;
    case 6: return 34;
    case 7: return 9;
    case 8: return 37;
    case 9: return 10;
    case 10: return 4;
    case 11: return 5;
    case 12: return 6;
    case 13: return 7;
    case 14: return 33;
    case 15: return 38;
    case 16: return 41;
    case 19: return 40;
    case 21: return 40;
    default: return 0;
  }
}

double CTacticalWnd::ColumnValue(const QuoteRecord& record, int type) {
  static const ColumnSet kTypes = OwnStockSet();  // the 22 types in type order
  if (type < 4 || type > 21) return 0;
  return ColumnLocalValue(kTypes, record, type);
}

namespace {

void SetFormats(ColumnSet* set, UINT numbers) {
  set->SetCodeNameFormat(0x8025);
  set->SetNumberFormat(numbers);
  set->columns[0].format = numbers;
  set->columns[1].format = 0x8025;
}

}  // namespace

ColumnSet CTacticalWnd::BlockListColumns() {
  ColumnSet set = BlockListSet();
  set.SetHeader(6, u"涨幅%");
  set.SetSortable({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19});
  SetFormats(&set, 0x26);
  set.rowOrigin = RowOrigin::FromOne;
  set.keyColumn = 2;
  set.flashColumn = 4;
  set.wholeList = true;
  return set;
}

ColumnSet CTacticalWnd::MemberColumns() {
  ColumnSet set = StockListSet(90, false);
  set.SetHeader(6, u"涨幅%");
  set.SetSortable({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21});
  SetFormats(&set, 0x8026);
  set.rowOrigin = RowOrigin::FromStart;
  set.keyColumn = 2;
  set.flashColumn = 4;
  set.wholeList = true;
  return set;
}

ColumnSet CTacticalWnd::OwnStockColumns() {
  ColumnSet set = OwnStockSet();
  set.SetHeader(6, u"涨幅%");
  set.SetSortable({2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
  SetFormats(&set, 0x8026);
  set.rowOrigin = RowOrigin::FromPage;
  set.keyColumn = 2;
  set.flashColumn = 4;
  set.ownColorAlways = true;
  set.wholeList = true;
  return set;
}

std::vector<int> CTacticalWnd::OwnStockOrder(const std::vector<QuoteRecord>& records, int column, int direction) {
  std::vector<int> order;
  std::vector<double> values;
  if (records.empty()) return order;
  order.push_back(0);
  values.push_back(ColumnValue(records[0], column));
  for (int i = 1; i < static_cast<int>(records.size()); ++i) {
    const double v = ColumnValue(records[static_cast<size_t>(i)], column);
    size_t at = order.size();
    if (direction == -1 || direction == 1) {
      for (size_t k = 0; k < values.size(); ++k)
        if (direction == -1 ? values[k] >= v : values[k] < v) {
          at = k;
          break;
        }
    }
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), i);
    values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), v);
  }
  return order;
}

// ---------------------------------------------------------------------------
// The fills (UI thread, board's lock).

void CTacticalWnd::PostScrollInfo(CStockListWnd* list, SCROLLINFO* info) {
  *info = SCROLLINFO{28, 0x17, 0, list->GetGrid()->GetScrollableColumnCount() - 1, 1, list->GetHScrollPos(), 0};
  ::PostMessageW(m_hWnd, WM_APPLY_SCROLLINFO, reinterpret_cast<WPARAM>(list->GetScrollBar()),
                 reinterpret_cast<LPARAM>(info));
}

void CTacticalWnd::FillQuoteList(CStockListWnd* list, const ColumnSet& set, const std::vector<QuoteRecord>& records,
                                 const std::vector<int>* order, int firstNumber, SCROLLINFO* info) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (!list->m_hWnd) return;
  CGridCtrl* grid = list->GetGrid();
  const int count = order ? static_cast<int>(order->size()) : static_cast<int>(records.size());
  grid->SetRowCount(count + 1);
  if (count > 0 && grid->GetCurRow() < 0) grid->SetCurRow(0);
  ApplyColumnSet(grid, set);
  PostScrollInfo(list, info);
  for (int i = 0; i < count; ++i) {
    const QuoteRecord& r = records[static_cast<size_t>(order ? (*order)[static_cast<size_t>(i)] : i)];
    const bool own = set.ownColorAlways || (engine_ && IsOwnStock(engine_, Code(r.key.code).c_str(), r.key.market));
    FillSetRow(grid, set, i, r, firstNumber + i, own);
  }
  grid->SetHScrollPos(list->GetHScrollPos());
  grid->Invalidate(FALSE);
}

void CTacticalWnd::FillBlockList() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  FillQuoteList(blocks_.get(), BlockListColumns(), blockRecords_, nullptr, 1, &blockInfo_);
  const int row = CurrentRow(blocks_->GetGrid(), blockRecords_.size());
  if (row < 0) return;
  const QuoteRecord& block = blockRecords_[static_cast<size_t>(row)];
  if (requests_.Get(kRoleMembers) == 0) {
    hasBlock_ = true;
    currentBlock_ = block.field1015;
    TitleMembers(block.key);
    members_->GetGrid()->SetSortState(6, 1);
    RequestMembers();
    FillAlertList(false);
  }
  const int shown = ShownBlockRow();
  if (shown >= 0 && requests_.Get(kRoleChart1) == 0) AskChart(0, blockRecords_[static_cast<size_t>(shown)].key);
}

// The row of the block whose members the board shows, -1 when none or when
// that block is not in the list. The wheel and the arrow keys move the
// grid's current row away from it without choosing.
int CTacticalWnd::ShownBlockRow() const {
  if (!hasBlock_) return -1;
  for (size_t i = 0; i < blockRecords_.size(); ++i)
    if (blockRecords_[i].field1015 == currentBlock_) return static_cast<int>(i);
  return -1;
}

// The member box is titled with the block whose members it lists.
void CTacticalWnd::TitleMembers(const StockKey& block) {
  members_->SetTitle(Utf8Text(block.name, sizeof block.name).c_str());
  members_->Invalidate(FALSE);
}

void CTacticalWnd::FillOwnStocks() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  int column = 0, direction = 0;
  own_->GetGrid()->GetSortState(&column, &direction);
  ownOrder_ = OwnStockOrder(ownRecords_, column, direction);
  // Numbers from N x P + 1; the board's own request shows page 0.
  FillQuoteList(own_.get(), OwnStockColumns(), ownRecords_, &ownOrder_, 1, &ownInfo_);
  const int row = CurrentRow(own_->GetGrid(), ownOrder_.size());
  if (row >= 0 && requests_.Get(kRoleChart3) == 0)
    AskChart(2, ownRecords_[static_cast<size_t>(ownOrder_[static_cast<size_t>(row)])].key);
}

void CTacticalWnd::FillAlertList(bool own) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  CStockListWnd* list = own ? ownAlerts_.get() : blockAlerts_.get();
  std::vector<int>& shown = own ? ownAlertList_ : blockAlertList_;
  if (!list->m_hWnd) return;
  CGridCtrl* grid = list->GetGrid();
  const int visible = std::max(grid->GetVisibleRowCount(), 0);
  grid->SetRowCount(visible + 1);
  grid->SetColumnCount(5);
  PostScrollInfo(list, &alertInfo_);
  CRect client;
  list->GetClientRect(&client);
  const int w = client.Width() / 3;
  const struct {
    const WCHAR* title;
    int width;
  } header[5] = {{u"时间", 0}, {u"代码", 0}, {u"名称", w}, {u"指标", w}, {u"数值", w - 2}};
  for (int c = 0; c < 5; ++c) {
    grid->SetColumnWidth(c, header[c].width);
    grid->SetCell(0, c, header[c].title, kAlertHeader, kAlertCell, 0);
  }
  // The newest alerts that pass the filter, newest first.
  shown.clear();
  std::unique_ptr<OwnStockLookup> lookup;
  if (own && engine_) lookup = std::make_unique<OwnStockLookup>(engine_);
  std::unique_ptr<BoardCodeSet> members;
  if (!own && hasBlock_) members = std::make_unique<BoardCodeSet>(currentBlock_);
  for (int i = static_cast<int>(alerts_.size()) - 1; i >= 0 && static_cast<int>(shown.size()) < visible; --i) {
    const AlertRecord& a = alerts_[static_cast<size_t>(i)];
    const std::string code = Code(a.stock.code);
    const bool pass = own ? (lookup && lookup->Has(code, a.stock.market))
                          : (members && members->Has(code.c_str()));
    if (pass) shown.push_back(i);
  }
  const int size = static_cast<int>(shown.size());
  for (int r = 0; r < size; ++r) {
    const AlertRecord& a = alerts_[static_cast<size_t>(shown[static_cast<size_t>(size - 1 - r)])];
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", a.time / 10000, a.time % 10000 / 100, a.time % 100);
    const int row = r + 1;
    grid->SetCell(row, 0, Utf8Text(time, sizeof time).c_str(), kAlertYellow, kAlertCell, 0);
    grid->SetCell(row, 1, Utf8Text(a.stock.code, sizeof a.stock.code).c_str(), kAlertYellow, kAlertCell, 0);
    grid->SetCell(row, 2, Utf8Text(a.stock.name, sizeof a.stock.name).c_str(), kAlertYellow, kAlertCell, 0);
    const AlertKindInfo kind = AlertKind(static_cast<int8_t>(a.kind));
    grid->SetCell(row, 3, kind.text, kind.color, kAlertCell, 0);
    grid->SetCell(row, 4, Utf8Text(reinterpret_cast<const char*>(a.values), sizeof a.values).c_str(), kAlertValue,
                  kAlertCell, 0);
  }
  grid->Invalidate(FALSE);
}

void CTacticalWnd::ShowAlerts(std::vector<AlertRecord> alerts) {
  AssertUiThread("CTacticalWnd::ShowAlerts");
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  alerts_ = std::move(alerts);
  FillAlertList(true);
  FillAlertList(false);
}

std::vector<StockKey> CTacticalWnd::AlertKeys(int listId) const {
  const std::vector<int>& list = listId == kOwnAlertListId ? ownAlertList_ : blockAlertList_;
  std::vector<StockKey> keys;
  for (int i : list) keys.push_back(alerts_[static_cast<size_t>(i)].stock);
  return keys;
}

std::vector<StockKey> CTacticalWnd::OwnStockKeys() const {
  std::vector<StockKey> keys;
  for (int i : ownOrder_) keys.push_back(ownRecords_[static_cast<size_t>(i)].key);
  return keys;
}

// ---------------------------------------------------------------------------
// The user's actions.

LRESULT CTacticalWnd::OnGridSelect(int listId, int row) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (row < 0) return 0;
  switch (listId) {
    case kBlockListId: {
      if (static_cast<size_t>(row) >= blockRecords_.size()) return 0;
      // A click on the block already shown (the grid reports clicks on its
      // current row too) changes nothing.
      if (hasBlock_ && blockRecords_[static_cast<size_t>(row)].field1015 == currentBlock_) return 0;
      CancelRole(kRoleMembers);
      CancelRole(kRoleChart1);
      CancelRole(kRoleChart2);
      members_->ClearList();
      charts_[0]->ClearChart();
      charts_[1]->ClearChart();
      // The emptied list and charts hold nothing of the previous block.
      memberRecords_.clear();
      chartKeys_[0] = chartKeys_[1] = StockKey{};
      const QuoteRecord& block = blockRecords_[static_cast<size_t>(row)];
      hasBlock_ = true;
      currentBlock_ = block.field1015;
      FillAlertList(false);
      chosen_ = block.key;
      TitleMembers(block.key);
      members_->GetGrid()->SetSortState(6, 1);
      RequestMembers();
      AskChart(0, chosen_);
      return 0;
    }
    case kMemberListId:
      if (static_cast<size_t>(row) >= memberRecords_.size()) return 0;
      CancelRole(kRoleChart2);
      charts_[1]->ClearChart();
      chosen_ = memberRecords_[static_cast<size_t>(row)].key;
      AskChart(1, chosen_);
      return 0;
    case kOwnListId:
      if (static_cast<size_t>(row) >= ownOrder_.size()) return 0;
      CancelRole(kRoleChart3);
      charts_[2]->ClearChart();
      chosen_ = ownRecords_[static_cast<size_t>(ownOrder_[static_cast<size_t>(row)])].key;
      AskChart(2, chosen_);
      return 0;
    default: return 0;
  }
}

LRESULT CTacticalWnd::OnGridActivate(int listId, int row) {
  if (row < 0) return 1;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const HWND main = MainWindow();
  StockListInfo* info = EngineStockListInfo(engine_);
  auto postList = [&](int kind, int count, std::unique_ptr<StockListPayload> payload) {
    if (!info) return;
    info->kind = kind;
    info->currentIndex = row;
    info->count = count;
    PostStockList(main, info, std::move(payload));
  };
  switch (listId) {
    case kBlockListId: {
      if (static_cast<size_t>(row) >= blockRecords_.size()) return 0;
      const int64_t id = blockRecords_[static_cast<size_t>(row)].field1015;
      CancelRequests();
      ::PostMessageW(main, WM_SHOW_BLOCK_STOCKS, 0, static_cast<LPARAM>(id));
      return 0;
    }
    case kMemberListId: {
      if (static_cast<size_t>(row) >= memberRecords_.size()) return 0;
      CancelRequests();
      chosen_ = memberRecords_[static_cast<size_t>(row)].key;
      PostShowStock(main, 0, chosen_);
      const int n = static_cast<int>(memberRecords_.size());
      postList(kListRecords, n, MakeListPayload(memberRecords_.data(), n));
      return 0;
    }
    case kOwnListId: {
      if (static_cast<size_t>(row) >= ownOrder_.size()) return 0;
      CancelRequests();
      const std::vector<StockKey> keys = OwnStockKeys();
      chosen_ = keys[static_cast<size_t>(row)];
      PostShowStock(main, 0, chosen_);
      postList(kListOwnStocks, static_cast<int>(keys.size()),
               MakeListPayload(keys.data(), static_cast<int>(keys.size())));
      return 0;
    }
    case kBlockAlertListId:
    case kOwnAlertListId: {
      const std::vector<StockKey> keys = AlertKeys(listId);
      const int size = static_cast<int>(keys.size());
      if (row >= size) return 0;
      CancelRequests();
      chosen_ = keys[static_cast<size_t>(size - 1 - row)];
      PostShowStock(main, 0, chosen_);
      postList(kListAlerts, size, MakeListPayload(keys.data(), size));
      return 0;
    }
    default: return 0;
  }
}

LRESULT CTacticalWnd::OnGridSort(CStockListWnd* list, int column, int order) {
  const int type = column == 0 ? 1 : column == 1 ? 34 : column;
  const int field = ColumnSortKey(type);
  const int direction = order == 1 ? 0 : order == 0xFFFF ? 1 : 0;
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (list == blocks_.get()) {
    for (int role : {kRoleBlocks, kRoleMembers, kRoleChart1, kRoleChart2}) CancelRole(role);
    if (engine_)
      requests_.Set(kRoleBlocks, RequestQuoteList(engine_, &CTacticalWnd::OnQuoteReply, this, '*', category_, 0, 0,
                                                  field, direction, 0, 1, kBlockRows, 0));
  } else if (list == members_.get()) {
    for (int role : {kRoleMembers, kRoleChart1, kRoleChart2}) CancelRole(role);
    if (!hasBlock_ || !engine_) return 1;
    requests_.Set(kRoleMembers, RequestQuoteList(engine_, &CTacticalWnd::OnQuoteReply, this, '(', Low(currentBlock_),
                                                 High(currentBlock_), 0, field, direction, 0, 1, kMemberRows, 1));
  } else if (list == own_.get()) {
    if (column == 2) own_->GetGrid()->SetSortState(2, 0);
    FillOwnStocks();
  }
  return 1;
}

void CTacticalWnd::ChangeBlockCategory(UINT command) {
  switch (command) {
    case 4000: category_ = 1011; break;
    case 4001: category_ = 1010; break;
    case 4002: category_ = 1016; break;
    default: break;
  }
  for (int role : {kRoleBlocks, kRoleMembers, kRoleChart1, kRoleChart2}) CancelRole(role);
  blocks_->ClearList();
  members_->ClearList();
  blockRecords_.clear();
  memberRecords_.clear();
  charts_[0]->ClearChart();
  charts_[1]->ClearChart();
  chartKeys_[0] = chartKeys_[1] = StockKey{};
  blocks_->GetGrid()->SetSortState(1, 1);
  members_->GetGrid()->SetSortState(1, 1);
  RequestBlockList();
}

LRESULT CTacticalWnd::OnTitleButton(UINT command, int id) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (id == kBlockListId) {
    ChangeBlockCategory(command);
    return 0;
  }
  if (id >= kFirstChart && id < kIndexChart) {
    const int chart = id - kFirstChart;
    const size_t n = static_cast<size_t>(chart);
    const bool toMinute = command == 4003 && !chartMinute_[n];
    const bool toKLine = command == 4004 && chartMinute_[n];
    if (!toMinute && !toKLine) return 0;
    CancelRole(kRoleChart1 + chart);
    charts_[n]->ClearChart();
    chartMinute_[n] = toMinute;
    const StockKey* key = nullptr;
    if (chart == 0) {
      const int row = ShownBlockRow();
      if (row >= 0) key = &blockRecords_[static_cast<size_t>(row)].key;
    } else if (chart == 1) {
      const int row = CurrentRow(members_->GetGrid(), memberRecords_.size());
      if (row >= 0) key = &memberRecords_[static_cast<size_t>(row)].key;
    } else {
      const int row = CurrentRow(own_->GetGrid(), ownOrder_.size());
      if (row >= 0) key = &ownRecords_[static_cast<size_t>(ownOrder_[static_cast<size_t>(row)])].key;
    }
    if (key) AskChart(chart, *key);
    return 0;
  }
  if (id == kIndexChart) {
    CancelRole(kRoleIndexChart);
    charts_[3]->ClearChart();
    switch (command) {
      case 4006: AskIndexChart("399001", 2); break;
      case 4007: AskIndexChart("IFLX00", 7); break;
      default: AskIndexChart("1A0001", 1); break;
    }
  }
  return 0;
}

void CTacticalWnd::PostIndexTable(bool futures) {
  const std::vector<QuoteRecord>& table = futures ? futuresTable_ : indexTable_;
  StockListInfo* info = EngineStockListInfo(engine_);
  if (!info) return;
  const std::string code = Code(chartKeys_[3].code);
  for (size_t i = 0; i < table.size(); ++i)
    if (Code(table[i].key.code) == code) {
      info->currentIndex = static_cast<int>(i);
      break;
    }
  info->kind = futures ? kListRecordsC : kListRecords;
  info->count = static_cast<int>(table.size());
  PostStockList(::GetParent(m_hWnd), info, MakeListPayload(table.data(), static_cast<int>(table.size())));
}

LRESULT CTacticalWnd::OnChartDblClk(int index, int mode) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  if (index < kFirstChart || index > kIndexChart) return 0;
  // Charts 2 and 3 show the stock of their list's current row, chart 1 the
  // block whose members are shown: with no such row (an emptied list) or
  // nothing asked for there is nothing to open, nothing is cancelled and
  // the board goes on updating.
  const bool empty =
      (index == 805 && ShownBlockRow() < 0) ||
      (index == 806 && (CurrentRow(members_->GetGrid(), memberRecords_.size()) < 0 || !chartKeys_[1].code[0])) ||
      (index == 807 && (CurrentRow(own_->GetGrid(), ownOrder_.size()) < 0 || !chartKeys_[2].code[0]));
  if (empty) return 0;
  CancelRequests();
  const HWND main = MainWindow();
  StockListInfo* info = EngineStockListInfo(engine_);
  switch (index) {
    case 805: {
      const int row = ShownBlockRow();
      const int64_t id = blockRecords_[static_cast<size_t>(row)].field1015;
      ::PostMessageW(main, WM_SHOW_BLOCK_STOCKS, 0, static_cast<LPARAM>(id));
      return 0;
    }
    case 806: {
      chosen_ = chartKeys_[1];
      PostShowStock(main, static_cast<WPARAM>(mode), chosen_);
      const int n = static_cast<int>(memberRecords_.size());
      if (info) {
        info->kind = kListRecords;
        info->currentIndex = members_->GetGrid()->GetCurRow();
        info->count = n;
        PostStockList(main, info, MakeListPayload(memberRecords_.data(), n));
      }
      return 0;
    }
    case 807: {
      chosen_ = chartKeys_[2];
      PostShowStock(main, static_cast<WPARAM>(mode), chosen_);
      const std::vector<StockKey> keys = OwnStockKeys();
      if (info) {
        info->kind = kListOwnStocks;
        info->currentIndex = own_->GetGrid()->GetCurRow();
        info->count = static_cast<int>(keys.size());
        PostStockList(main, info, MakeListPayload(keys.data(), static_cast<int>(keys.size())));
      }
      return 0;
    }
    default: {
      chosen_ = chartKeys_[3];
      PostShowStock(main, static_cast<WPARAM>(mode), chosen_);
      const bool futures = Code(chosen_.code) == "IFLX00";
      const std::vector<QuoteRecord>& table = futures ? futuresTable_ : indexTable_;
      if (!table.empty()) {
        PostIndexTable(futures);
        return 0;
      }
      // No copy yet: the empty list now, the table when it arrives.
      if (info) {
        info->kind = futures ? kListRecordsC : kListRecords;
        info->count = 0;
        PostStockList(::GetParent(m_hWnd), info, MakeListPayload(static_cast<const QuoteRecord*>(nullptr), 0));
      }
      const int role = futures ? kRoleFutures : kRoleIndexTable;
      CancelRole(role);
      if (engine_)
        requests_.Set(role, RequestFieldTable(engine_, &CTacticalWnd::OnQuoteReply, this, futures ? '.' : '+', 0, 1,
                                              futures ? 1 : 0));
      return 0;
    }
  }
}

// ---------------------------------------------------------------------------
// Keys and the message map.

void CTacticalWnd::OnKeyDown(UINT key, UINT, UINT) {
  if (key == 0x25 || key == 0x27 || key == 0x2E) return;  // left, right, delete
  ::PostMessageW(MainWindow(), WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
}

LRESULT CTacticalWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRefillMessage: OnRefill(static_cast<int>(wParam)); return 0;
    case WM_GRID_SELECT: return OnGridSelect(static_cast<int>(wParam), static_cast<int>(lParam));
    case WM_GRID_ACTIVATE: return OnGridActivate(static_cast<int>(wParam), static_cast<int>(lParam));
    case WM_GRID_SORT: {
      auto* list = reinterpret_cast<CStockListWnd*>(wParam);
      return OnGridSort(list, LOWORD(lParam), HIWORD(lParam));
    }
    case WM_MINICHART_BUTTON: return OnTitleButton(static_cast<UINT>(wParam), static_cast<int>(lParam));
    case WM_MINICHART_DBLCLK: return OnChartDblClk(static_cast<int>(wParam), static_cast<int>(lParam));
    case WM_APPLY_SCROLLINFO: {
      auto* bar = reinterpret_cast<CVexloScrollBar*>(wParam);
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      for (CStockListWnd* list : {blocks_.get(), members_.get(), own_.get(), blockAlerts_.get(), ownAlerts_.get()})
        if (bar == list->GetScrollBar() && list->GetScrollBar()->m_hWnd && info) {
          SCROLLINFO copy;
          {
            std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
            copy = *info;
          }
          ::SetScrollInfo(bar->m_hWnd, SB_CTL, &copy, TRUE);
        }
      return 0;
    }
    case WM_STOCKLIST_PAGE: delete reinterpret_cast<StockListPage*>(lParam); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}
