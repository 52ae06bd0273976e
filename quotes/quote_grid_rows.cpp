// CQuoteGridView: the rows: opening a row's stock, the selected stock, the
// context menu and its commands.
#include "quotes/quote_grid_view.h"

#include <algorithm>
#include <cstring>

#include "marketdata/own_stocks.h"
#include "quotes/quote_messages.h"
#include "quotes/quote_grid_tables.h"

using namespace quote_grid;

// --- Rows ----------------------------------------------------------------------------

bool CQuoteGridView::RowKey(int row, StockKey* key) {
  *key = StockKey{};
  if (row < 0) return false;
  const TableReply* shown = Shown();
  if (!shown) return false;
  if (tableType_ == 2) {
    const int index = shown->ownPage * VisibleRowCount() + row;
    if (index < 0 || index >= static_cast<int>(ownRows_.size())) return false;
    *key = shown->records[ownRows_[index]].key;
    return true;
  }
  if (row >= static_cast<int>(shown->records.size())) return false;
  *key = shown->records[row].key;
  return true;
}

// A row holds a stock (or an index) when its table opens stocks and its
// record has come in a reply of the board the table is on (a table switched
// to another board keeps the old board's reply until the new one comes,
// whose rows are not this board's), with a code: a record the server sent
// without one opens nothing.
bool CQuoteGridView::RowStock(int row, StockKey* key) {
  if (StockListKindOf(tableType_) < 0 || !RowKey(row, key) || key->code[0] == 0) {
    *key = StockKey{};
    return false;
  }
  return true;
}

LRESULT CQuoteGridView::OnGridActivate(WPARAM wParam, int row) {
  AssertUiThread("CQuoteGridView::OnGridActivate");
  currentRow_ = row;
  if (row < 0) return 1;
  if (tableType_ >= 7 && tableType_ <= 9) {
    const TableReply* shown = Shown();
    if (!shown || row >= static_cast<int>(shown->records.size())) return 1;
    const int64_t members = shown->records[row].field1015;
    ResetColumns();
    tableType_ = 10;
    grid_->SetSortState(6, 1);
    RequestList(kListRequest, members, 0, 34, 0, VisibleRowCount(), 0);
    return 1;
  }
  const int kind = StockListKindOf(tableType_);
  if (kind < 0 || !RowStock(row, &selected_)) return 1;
  StockListInfo* info = EngineStockListInfo(engine_);
  const TableReply* shown = Shown();
  const int count = shown ? static_cast<int>(shown->records.size()) : 0;
  std::unique_ptr<StockListPayload> payload;
  int index = row;
  if (tableType_ == 2) {
    index = (shown ? shown->ownPage : 0) * VisibleRowCount() + row;
    auto list = std::make_unique<StockListPayload>();
    list->keys = OwnRowKeys();
    payload = std::move(list);
  } else if (kind == 3 || kind == 4 || kind == 5) {
    payload = shown ? MakeListPayload(shown->records.data(), count) : std::make_unique<StockListPayload>();
  }
  CWnd* parent = GetParent();
  HWND to = parent ? parent->m_hWnd : nullptr;
  if (wParam != kListOnly) PostShowStock(to, 1, selected_);
  if (info) {
    info->kind = kind;
    info->count = count;
    info->currentIndex = index;
    info->requestType = last_.kind;
    info->listId = last_.listId;
    info->sortField = static_cast<uint16_t>(last_.sortField);
    info->direction = static_cast<uint8_t>(last_.direction);
    // A list the view asks for again is positioned on this code, not on the
    // one the last keyboard search left here, nor on the row of this page.
    std::memset(info->code, 0, sizeof info->code);
    std::strncpy(info->code, selected_.code, sizeof info->code - 1);
  }
  PostStockList(to, info, std::move(payload));
  return 0;
}

void CQuoteGridView::NoStockBox() { MessageBoxW(m_hWnd, u"当前未选中任何证券！", nullptr, MB_OK); }

const StockKey* CQuoteGridView::SelectedStock(int allowNoRow) {
  AssertUiThread("CQuoteGridView::SelectedStock");
  currentRow_ = grid_->GetCurRow();
  if (currentRow_ < 0 && !allowNoRow) {
    NoStockBox();
    return nullptr;
  }
  if (!RowStock(std::max(0, currentRow_), &selected_)) return nullptr;
  return &selected_;
}

bool CQuoteGridView::GetSelectedStock(StockKey* key) {
  const StockKey* selected = SelectedStock(0);
  if (!selected) return false;
  if (key) *key = *selected;
  return true;
}

bool CQuoteGridView::ActivateCurrentRow(StockKey* key) {
  AssertUiThread("CQuoteGridView::ActivateCurrentRow");
  *key = StockKey{};
  if (!SelectedStock(0)) return false;
  *key = selected_;
  OnGridActivate(kListOnly, currentRow_);
  return true;
}

// --- Menus and commands ------------------------------------------------------------------

void CQuoteGridView::OnGridContextMenu(WPARAM point, int row) {
  AssertUiThread("CQuoteGridView::OnGridContextMenu");
  currentRow_ = row;
  if (row < 0) return;
  // The stock items belong to a row that holds a stock of the board shown:
  // the old board's rows before the new board's reply, or a record without
  // a code, get no menu, as a negative row does.
  if (OffersStockItems(tableType_) && !RowStock(row, &selected_)) return;
  if (contextMenu_) contextMenu_->DestroyMenu();
  contextMenu_ = std::make_unique<CMenuEx>();
  if (!contextMenu_->CreatePopupMenu()) return;
  CMenuEx* m = contextMenu_.get();
  auto stockItems = [&](bool own) {
    m->AppendItem(MF_OWNERDRAW, own ? 6001 : 6000, own ? u"移出自选" : u"加入自选");
    m->AppendItem(MF_OWNERDRAW, 6002, u"查看K线");
    m->AppendItem(MF_OWNERDRAW, 6003, u"查看分时");
    if (selected_.kind != 1) {
      m->AppendItem(MF_OWNERDRAW, 6004, u"基础资料");
      m->AppendItem(MF_OWNERDRAW, 6005, u"深度F9");
    }
    m->AppendItem(MF_OWNERDRAW, 6006, u"上一页");
    m->AppendItem(MF_OWNERDRAW, 6007, u"下一页");
  };
  int items = 0;
  switch (tableType_) {
    case 0: case 1: case 3: case 4: case 5: case 10:
      stockItems(engine_ && IsOwnStock(engine_, selected_.code, selected_.market));
      items = 1;
      break;
    case 2:
      stockItems(true);
      items = 1;
      break;
    case 6: RowKey(row, &selected_); break;
    case 7: case 8: case 9:
      m->AppendItem(MF_OWNERDRAW, 6010, u"进入板块");
      m->AppendItem(MF_OWNERDRAW, 6006, u"上一页");
      m->AppendItem(MF_OWNERDRAW, 6007, u"下一页");
      items = 1;
      break;
    default: break;
  }
  if (!items) return;
  const int x = static_cast<int16_t>(LOWORD(point));
  const int y = static_cast<int16_t>(HIWORD(point));
  m->TrackPopupMenu(0, x, y, this);
}

void CQuoteGridView::PostSaveOwnStocks(WPARAM operation, const StockKey* key) {
  CWnd* view = GetParent();
  CWnd* mainView = view ? view->GetParent() : nullptr;
  CWnd* frame = mainView ? mainView->GetParent() : nullptr;
  if (!frame || !frame->m_hWnd) return;
  StockKey* copy = key ? new StockKey(*key) : nullptr;
  if (!::PostMessageW(frame->m_hWnd, WM_SAVE_OWN_STOCKS, operation, reinterpret_cast<LPARAM>(copy))) delete copy;
}

void CQuoteGridView::RemoveOwnStockSteps() {
  if (OwnStockCount() == 0) {
    if (shown_.tableType == 2) {
      shown_.records.clear();
      ownRows_.clear();
    }
    ResetColumns();
  }
  Reload();
  PostSaveOwnStocks(2, &selected_);
}

void CQuoteGridView::OnContextCommand(int command) {
  if (currentRow_ < 0) {
    NoStockBox();
    return;
  }
  // The stock commands act on the stock of the row the menu was shown on;
  // without one (the menu was not shown) they do nothing.
  if (command >= 6000 && command <= 6005 && selected_.code[0] == 0) return;
  CWnd* parent = GetParent();
  HWND to = parent ? parent->m_hWnd : nullptr;
  switch (command) {
    case 6000:
      if (engine_ && AddOwnStock(engine_, selected_.code, selected_.market) == 0) {
        Reload();
        PostSaveOwnStocks(1, &selected_);
      }
      return;
    case 6001:
      if (engine_ && RemoveOwnStock(engine_, selected_.code, selected_.market) == 0) RemoveOwnStockSteps();
      return;
    case 6002: case 6003: case 6004: case 6005: {
      static const WPARAM kModes[] = {2, 1, 3, 4};
      PostShowStock(to, kModes[command - 6002], selected_);
      OnGridActivate(static_cast<WPARAM>(-1), currentRow_);
      return;
    }
    case 6006: grid_->SendMessage(WM_KEYDOWN, VK_PRIOR, 0x149); return;
    case 6007: grid_->SendMessage(WM_KEYDOWN, VK_NEXT, 0x151); return;
    case 6008: case 6009: {
      if (!engine_) return;
      const int from = FindOwnStock(engine_, selected_.code, selected_.market);
      if (from < 0) return;
      const int to = command == 6008 ? from - 1 : from + 1;
      if (to < 0 || to >= OwnStockCount()) return;
      MoveOwnStock(engine_, from, to);
      const int rows = VisibleRowCount();
      int row = currentRow_ + (command == 6008 ? -1 : 1);
      if (row < 0 && rows > 0) {
        grid_->SendMessage(WM_KEYDOWN, VK_PRIOR, 0x149);
      } else if (rows > 0 && row >= rows) {
        grid_->SendMessage(WM_KEYDOWN, VK_NEXT, 0x151);
      } else {
        currentRow_ = row;
        grid_->SetCurRow(row);
      }
      Reload();
      PostSaveOwnStocks(3, nullptr);
      return;
    }
    case 6010: {
      if (tableType_ < 7 || tableType_ > 9) return;
      const TableReply* shown = Shown();
      if (!shown || currentRow_ >= static_cast<int>(shown->records.size())) return;
      const int64_t members = shown->records[currentRow_].field1015;
      tableType_ = 10;
      grid_->SetSortState(1, 1);
      RequestList(kListRequest, members, 0, 1, 1, VisibleRowCount(), 0);
      return;
    }
    default: return;
  }
}

