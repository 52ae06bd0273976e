// CQuoteGridView: requests and their replies, the fills of the grid, sorting,
// paging and reloading.
#include "quotes/quote_grid_view.h"

#include <algorithm>
#include <cstring>

#include "controls/control_messages.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "quotes/quote_grid_tables.h"

using namespace quote_grid;

// --- Requests ------------------------------------------------------------------

void CQuoteGridView::CancelRequests() {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  requests_.CancelAll();
  TableReply dropped;
  latest_.Take(&dropped);  // a copy of a cancelled request never reaches the grid
  multiStock_.CancelRequests();
}

int CQuoteGridView::RequestList(int kind, int64_t listId, int start, int sortField, int direction, int rows,
                                int slot) {
  CancelRequests();
  last_ = LastRequest{kind, listId, sortField, direction, start};
  SetBoard(kind, listId);
  int handle = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    const int32_t low = static_cast<int32_t>(static_cast<uint64_t>(listId) & 0xFFFFFFFFu);
    const int32_t high = static_cast<int32_t>(static_cast<uint64_t>(listId) >> 32);
    if (engine_)
      handle = RequestQuoteList(engine_, &CQuoteGridView::ReplyCallback, this, kind, low, high, start,
                                sortField & 0xFFFF, direction & 0xFF, 0, 1, rows & 0xFFFF, slot);
    TableReply& s = sent_[tableType_];
    s = TableReply{};
    s.tableType = tableType_;
    s.kind = kind;
    s.listId = listId;
    s.start = start;
    s.sortField = sortField;
    s.direction = direction;
    s.slot = slot;
    requests_.Set(tableType_, handle);
  }
  if (mode_ == 4) multiStock_.RequestList(kind, listId, sortField, direction);
  return handle;
}

int CQuoteGridView::RequestOwnStocks(int start, int rows) {
  CancelRequests();
  SetBoard(32, 0);
  int handle = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (engine_) handle = RequestOwnStockQuotes(engine_, &CQuoteGridView::ReplyCallback, this, start, rows, 0, 1, 0);
    TableReply& s = sent_[2];
    s = TableReply{};
    s.tableType = 2;
    s.kind = 32;
    s.start = start;
    s.ownPage = rows > 0 ? (start + rows - 1) / rows : 0;
    requests_.Set(2, handle);
  }
  if (handle == 0 && shown_.tableType == 2) {
    // An empty watch list sends nothing: the table keeps its header row.
    shown_.records.clear();
    shown_.ownPage = 0;
    ownRows_.clear();
  }
  return handle;
}

int CQuoteGridView::RequestIndexTable() {
  CancelRequests();
  SetBoard('+', 0);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int handle = engine_ ? RequestFieldTable(engine_, &CQuoteGridView::ReplyCallback, this, '+', 0, 1, 0) : 0;
  sent_[3] = TableReply{};
  sent_[3].tableType = 3;
  sent_[3].kind = '+';
  requests_.Set(3, handle);
  return handle;
}

int CQuoteGridView::RequestHKIndexTable() {
  CancelRequests();
  SetBoard('-', 0);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int handle = engine_ ? RequestFieldTable(engine_, &CQuoteGridView::ReplyCallback, this, '-', 0, 1, 1) : 0;
  sent_[5] = TableReply{};
  sent_[5].tableType = 5;
  sent_[5].kind = '-';
  sent_[5].slot = 1;
  requests_.Set(5, handle);
  return handle;
}

int CQuoteGridView::RequestIndexFuturesTable() {
  CancelRequests();
  SetBoard('.', 0);
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int handle = engine_ ? RequestFieldTable(engine_, &CQuoteGridView::ReplyCallback, this, '.', 0, 1, 1) : 0;
  sent_[6] = TableReply{};
  sent_[6].tableType = 6;
  sent_[6].kind = '.';
  sent_[6].slot = 1;
  requests_.Set(6, handle);
  return handle;
}

void CQuoteGridView::ReplyCallback(void* owner, PendingRequest* entry) {
  if (owner && entry) static_cast<CQuoteGridView*>(owner)->OnListReply(entry);
}

// Connection thread: copy what the table shows, post one refill.
void CQuoteGridView::OnListReply(PendingRequest* entry) {
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int role = requests_.RoleOf(entry->sequence);
  if (role < 0 || !entry->area) return;
  TableReply copy = sent_[role];
  copy.tableType = role;
  const QuoteRecord* records = nullptr;
  int count = 0;
  if (role == 2) {
    const auto* area = static_cast<const QuoteListArea*>(entry->area);
    records = area->list.records;
    count = std::min<int>(area->recordsHeld, area->list.capacity);
  } else if (IsFieldTable(role)) {
    const auto* area = static_cast<const FieldTableArea*>(entry->area);
    records = area->records;
    count = std::clamp<int>(area->recordsHeld, 0, kFieldTableRows);
  } else {
    const auto* area = static_cast<const SortedQuoteListArea*>(entry->area);
    records = area->list.records;
    count = area->recordsHeld;
    if (area->list.capacity > 0) count = std::min<int>(count, area->list.capacity);
    copy.total = area->start;
  }
  if (!records || count < 0) count = 0;
  copy.records.assign(records, records + count);
  latest_.Put(std::move(copy));
  if (m_hWnd) refill_.Post(m_hWnd, kRefillMessage);
}

// UI thread: the newest copy replaces the shown one and is drawn.
void CQuoteGridView::OnRefill() {
  AssertUiThread("CQuoteGridView::OnRefill");
  refill_.Taken();
  TableReply copy;
  {
    std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
    if (!latest_.Take(&copy)) return;
  }
  if (!OfBoard(copy)) return;
  const bool firstOfRefill = multiRefill_ != 0;
  FillFromCopy(copy);
  if (firstOfRefill && (tableType_ == 2 || IsFieldTable(tableType_))) {
    multiRefill_ = 0;
    // Left for another tab before the reply: the page is handed the rows
    // when it shows again.
    if (mode_ == 4) GiveMultiStockTheRows();
  }
}

std::vector<StockKey> CQuoteGridView::OwnRowKeys() const {
  std::vector<StockKey> keys;
  for (int i : ownRows_)
    if (i >= 0 && i < static_cast<int>(shown_.records.size())) keys.push_back(shown_.records[i].key);
  return keys;
}

void CQuoteGridView::GiveMultiStockTheRows() {
  const TableReply* shown = Shown();
  if (!shown) return;
  if (tableType_ == 2) {
    multiStock_.SetStockArray(OwnRowKeys());
    return;
  }
  multiStock_.SetStockRecords(shown->records.data(), static_cast<int>(shown->records.size()));
}

void CQuoteGridView::FillFromCopy(const TableReply& copy) {
  shown_ = copy;
  if (mode_ >= 1 && mode_ <= 3) {
    switch (shown_.tableType) {
      case 2: FillOwnStocks(); return;
      case 0: case 1: case 10: case 13: case 14: FillAnalysis(shown_, shown_.start + 1); return;
      case 3: case 5: case 7: case 8: case 9: FillAnalysis(shown_, 1); return;
      case 6: FillList(SetOfType(6), shown_, 1); return;  // index futures keep their set in every mode
      default: {
        // Commodity futures and index categories: the bar of these modes
        // offers none of their lists; their rows stay empty.
        std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
        const int columns = grid_->GetColumnCount();
        grid_->SetRowCount(static_cast<int>(shown_.records.size()) + 1);
        grid_->SetColumnCount(columns);
        if (grid_->m_hWnd) grid_->Invalidate(FALSE);
        return;
      }
    }
  }
  switch (shown_.tableType) {
    case 2: FillOwnStocks(); return;
    case 0: case 1: case 10: case 13: case 14:
      FillList(SetOfType(shown_.tableType), shown_, shown_.start + 1);
      return;
    case 12: FillList(SetOfType(12), shown_, shown_.start + 1); return;
    default: FillList(SetOfType(shown_.tableType), shown_, 1); return;
  }
}

ColumnSet CQuoteGridView::SetOfType(int tableType) const {
  switch (tableType) {
    case 0: case 10: case 13: return StockListSet(90, false);
    case 1: return StockListSet(150, false);
    case 14: return StockListSet(90, true);
    case 2: return OwnStockSet();
    case 3: return IndexTableSet(90);
    case 4: return IndexCategorySet(90);
    case 5: return IndexTableSet(150);
    case 6: return FuturesSet(true);
    case 7: case 8: case 9: return BlockListSet();
    case 12: return FuturesSet(false);
    default: return StockListSet(90, false);
  }
}

void CQuoteGridView::PostScrollRange() {
  scrollInfo_.cbSize = 28;
  scrollInfo_.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
  scrollInfo_.nMin = 0;
  scrollInfo_.nMax = grid_->GetScrollableColumnCount() - 1;
  scrollInfo_.nPage = 1;
  scrollInfo_.nPos = hpos_;
  if (m_hWnd)
    ::PostMessageW(m_hWnd, WM_APPLY_SCROLLINFO, reinterpret_cast<WPARAM>(scrollBar_.get()),
                   reinterpret_cast<LPARAM>(&scrollInfo_));
}

// The frame of a fill: rows, drag off, columns and headers, key and flash
// columns, the scroll range, the rows, the horizontal position.
void CQuoteGridView::FillList(const ColumnSet& set, const TableReply& reply, int firstNumber) {
  AssertUiThread("CQuoteGridView::FillList");
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int count = static_cast<int>(reply.records.size());
  grid_->SetRowCount(count + 1);
  grid_->EnableRowDrag(0);
  ApplyColumnSet(grid_.get(), set);
  PostScrollRange();
  for (int i = 0; i < count; ++i) {
    const QuoteRecord& r = reply.records[i];
    const bool own = engine_ && IsOwnStock(engine_, r.key.code, r.key.market);
    FillSetRow(grid_.get(), set, i, r, firstNumber + i, own);
  }
  grid_->SetHScrollPos(hpos_);
  if (grid_->m_hWnd) grid_->Invalidate(FALSE);
}

void CQuoteGridView::FillAnalysis(const TableReply& reply, int firstNumber) {
  AssertUiThread("CQuoteGridView::FillAnalysis");
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const int count = static_cast<int>(reply.records.size());
  grid_->SetRowCount(count + 1);
  grid_->EnableRowDrag(0);
  SetAnalysisHeaders(grid_.get(), mode_, false);
  PostScrollRange();
  for (int i = 0; i < count; ++i) {
    const QuoteRecord& r = reply.records[i];
    const bool own = engine_ && IsOwnStock(engine_, r.key.code, r.key.market);
    FillAnalysisRow(grid_.get(), mode_, r, i, own, firstNumber + i);
  }
  grid_->SetHScrollPos(hpos_);
  if (grid_->m_hWnd) grid_->Invalidate(FALSE);
}

void CQuoteGridView::FillOwnStocks() {
  AssertUiThread("CQuoteGridView::FillOwnStocks");
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  const ColumnSet set = OwnStockSet();
  const int pageSize = std::max(0, VisibleRowCount());
  const int count = static_cast<int>(shown_.records.size());
  const int first = shown_.ownPage * pageSize;
  int rows = std::min(pageSize, count - first);
  if (rows < 0) rows = 0;
  grid_->SetRowCount(rows + 1);
  grid_->EnableRowDrag(0);
  const bool analysis = mode_ >= 1 && mode_ <= 3;
  if (analysis) SetAnalysisHeaders(grid_.get(), mode_, true);
  else ApplyColumnSet(grid_.get(), set);
  PostScrollRange();
  int column = 0;
  int direction = 0;
  grid_->GetSortState(&column, &direction);
  ownRows_.clear();
  for (int i = 0; i < count; ++i) {
    const QuoteRecord& r = shown_.records[i];
    auto at = ownRows_.end();
    if (direction == 1 || direction == -1) {
      at = std::find_if(ownRows_.begin(), ownRows_.end(), [&](int listed) {
        const QuoteRecord& l = shown_.records[listed];
        if (column == 2) {
          const int cmp = std::strncmp(l.key.code, r.key.code, sizeof r.key.code);
          return direction == -1 ? cmp >= 0 : cmp < 0;
        }
        const double v = LocalValue(r, column);
        const double lv = LocalValue(l, column);
        return direction == -1 ? lv >= v : lv < v;
      });
    }
    ownRows_.insert(at, i);
  }
  if (direction != 1 && direction != -1) grid_->EnableRowDrag(1);
  for (int i = 0; i < rows; ++i) {
    const QuoteRecord& r = shown_.records[ownRows_[first + i]];
    if (analysis) FillAnalysisRow(grid_.get(), mode_, r, i, true, first + i + 1);
    else FillSetRow(grid_.get(), set, i, r, first + i + 1, true);
  }
  grid_->SetHScrollPos(hpos_);
  if (grid_->m_hWnd) grid_->Invalidate(FALSE);
}

double CQuoteGridView::LocalValue(const QuoteRecord& record, int column) const {
  if (mode_ >= 1 && mode_ <= 3) return AnalysisLocalValue(mode_, record, column);
  return ColumnValue(record, column);
}

double CQuoteGridView::ColumnValue(const QuoteRecord& record, int column) {
  static const ColumnSet set = OwnStockSet();
  return ColumnLocalValue(set, record, column);
}

void CQuoteGridView::ClearTable() {
  AssertUiThread("CQuoteGridView::ClearTable");
  grid_->SetRowCount(1);
  grid_->SetColumnCount(1);
}

void CQuoteGridView::ResetColumns() {
  AssertUiThread("CQuoteGridView::ResetColumns");
  std::lock_guard<std::recursive_mutex> hold(requests_.Lock());
  grid_->SetRowCount(1);
  if (mode_ == 0) ApplyColumnSet(grid_.get(), SetOfType(tableType_));
  else if (mode_ <= 3) SetAnalysisHeaders(grid_.get(), mode_, tableType_ == 2);
  grid_->SetHScrollPos(hpos_);
  if (grid_->m_hWnd) grid_->Invalidate(FALSE);
}

int CQuoteGridView::VisibleRowCount() { return grid_->GetVisibleRowCount(); }

// --- Sorting, paging, reload -------------------------------------------------------

int CQuoteGridView::ColumnSortKey(int column) {
  // Tabs 1-3 ask with their own sort tables, whatever the table type.
  if (mode_ >= 1 && mode_ <= 3) return AnalysisSortKey(mode_, column);
  switch (tableType_) {
    case 0: case 1: case 10: case 13: case 14: return ColumnSortCode(StockListSet(90, false), column);
    case 7: case 8: case 9: return ColumnSortCode(BlockListSet(), column);
    default: return 0;
  }
}

bool CQuoteGridView::OfBoard(const TableReply& reply) const {
  return reply.tableType == tableType_ && board_.tableType == tableType_ && reply.kind == board_.kind &&
         reply.listId == board_.listId;
}

void CQuoteGridView::SetBoard(int kind, int64_t listId) {
  board_.tableType = tableType_;
  board_.kind = kind;
  board_.listId = listId;
}

// Boards of one table type (全部A股 and 上证A股, two blocks' members) share
// the type: the kept reply of the board left is not this board's.
const TableReply* CQuoteGridView::Shown() const { return OfBoard(shown_) ? &shown_ : nullptr; }

void CQuoteGridView::OnGridSort(int column, int order) {
  AssertUiThread("CQuoteGridView::OnGridSort");
  const int direction = order == -1 ? 1 : 0;
  const int rows = VisibleRowCount();
  switch (tableType_) {
    case 0: case 1: case 10: case 13: case 7: case 8: case 9: {
      const TableReply* shown = Shown();
      const int64_t listId = shown ? shown->listId : last_.listId;
      RequestList(ListKind(tableType_), listId, 0, ColumnSortKey(column), direction, rows, ListSlot(tableType_));
      return;
    }
    case 2:
      if (column == 0) grid_->SetSortState(0, 0);
      if (shown_.tableType == 2) FillOwnStocks();
      return;
    default: return;
  }
}

void CQuoteGridView::NextPage() {
  const int rows = VisibleRowCount();
  if (tableType_ == 2) {
    if (shown_.tableType != 2 || rows <= 0) return;
    const int count = static_cast<int>(shown_.records.size());
    const int pages = (count + rows - 1) / rows;
    if (shown_.ownPage >= pages - 1) return;
    ++shown_.ownPage;
    FillOwnStocks();
    return;
  }
  if (!IsServerList(tableType_)) return;
  const TableReply* shown = Shown();
  if (!shown) return;
  int start = shown->start + rows;
  if (start >= shown->total) start = 0;
  RequestList(shown->kind, shown->listId, start, shown->sortField, shown->direction, rows, shown->slot);
}

void CQuoteGridView::PreviousPage() {
  const int rows = VisibleRowCount();
  if (tableType_ == 2) {
    if (shown_.tableType != 2 || shown_.ownPage <= 0) return;
    --shown_.ownPage;
    FillOwnStocks();
    return;
  }
  if (!IsServerList(tableType_)) return;
  const TableReply* shown = Shown();
  if (!shown) return;
  int start = shown->start == 0 ? shown->total - rows : shown->start - rows;
  if (start < 0) start = 0;
  RequestList(shown->kind, shown->listId, start, shown->sortField, shown->direction, rows, shown->slot);
}

int CQuoteGridView::OwnStockCount() const { return engine_ ? GetOwnStockCount(engine_) : 0; }

void CQuoteGridView::Reload() {
  AssertUiThread("CQuoteGridView::Reload");
  const int rows = VisibleRowCount();
  if (rows <= 0) return;
  if (mode_ == 4) {
    multiStock_.ShowPage();
    return;
  }
  if (tableType_ == 2) {
    int page = shown_.tableType == 2 ? shown_.ownPage : 0;
    int start = page * rows;
    const int count = OwnStockCount();
    if (start >= count) {
      start = count - rows;
      --page;
    }
    if (start < 0) start = 0;
    RequestOwnStocks(start, rows);
    return;
  }
  if (!IsServerList(tableType_)) return;
  const TableReply* shown = Shown();
  if (shown) {
    RequestList(shown->kind, shown->listId, shown->start, shown->sortField, shown->direction, rows, shown->slot);
    return;
  }
  if (last_.kind != 0)
    RequestList(last_.kind, last_.listId, last_.start, last_.sortField, last_.direction, rows, ListSlot(tableType_));
}

