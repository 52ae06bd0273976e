// CQuoteGridView: the board bar, its menus and commands, and the tabs.
#include "quotes/quote_grid_view.h"

#include "foundation/text_codec.h"
#include "quotes/quote_grid_tables.h"

using namespace quote_grid;

namespace {

// The six-item bar of tabs 1-3 and the nine-item items its items stand for.
constexpr const char16_t* kStatsBarItems = u"全部A股▼,自选,指数,热门板块▼,B 股▼,基 金▼";
constexpr int kShortBarItems[] = {0, 1, 2, 4, 5, 7};

// One board command: the item it belongs to, its text, the list (or
// category) and the table type and slot of its request.
struct BoardCommand {
  int command;
  const char16_t* text;
  int item;
  int64_t list;
  int tableType;
  int slot;
};

constexpr BoardCommand kBoardCommands[] = {
    {1000, u"全部A股▼", 0, 1101, 0, 1},       {1001, u"上证A股▼", 0, 1102, 0, 1},
    {1002, u"深证A股▼", 0, 1103, 0, 1},       {1003, u"中小板▼", 0, 1105, 0, 1},
    {1004, u"创业板▼", 0, 1106, 0, 1},        {1005, u"上证50▼", 0, 1112, 0, 1},
    {1006, u"上证180▼", 0, 1113, 0, 1},       {1007, u"深证100▼", 0, 1115, 0, 1},
    {1008, u"深证成指▼", 0, 1114, 0, 1},      {1009, u"沪深300▼", 0, 1116, 0, 1},
    {2000, u"全部B股▼", 5, 1107, 0, 1},       {2001, u"上证B股▼", 5, 1108, 0, 1},
    {2002, u"深证B股▼", 5, 1109, 0, 1},       {3000, u"行 业▼", 4, 1011, 7, 0},
    {3001, u"地 区▼", 4, 1010, 8, 0},         {3002, u"概 念▼", 4, 1016, 9, 1},
    {4000, u"港股主板▼", 8, 1813, 1, 0},      {4001, u"港股创业▼", 8, 1814, 1, 0},
    {4002, u"港股指数▼", 8, 0, 5, 1},         {5000, u"沪深封闭基金▼", 7, 3103, 0, 1},
    {5001, u"上证封闭基金▼", 7, 36, 0, 1},    {5002, u"深证封闭基金▼", 7, 37, 0, 1},
    {5003, u"ETF基金▼", 7, 3108, 0, 1},       {5004, u"LOFs板块▼", 7, 3107, 0, 1},
    {7000, u"大连商品▼", 9, 440201, 12, 2},   {7001, u"郑州商品▼", 9, 440301, 12, 2},
    {7002, u"渤海商品▼", 9, 440501, 12, 2},   {7003, u"上海期货▼", 9, 440101, 12, 2},
    {8000, u"量化策略▼", 3, 410602, 4, 2},    {8001, u" 市场表征▼", 3, 410603, 4, 2},
    {8002, u"一级行业▼", 3, 410604, 4, 2},    {8003, u"风格指数▼", 3, 410607, 4, 2},
};

// The items of each board menu.
struct MenuItem {
  int command;
  const char16_t* text;
};
constexpr MenuItem kMenu0[] = {{1000, u"全部A股"}, {1001, u"上证A股"}, {1002, u"深证A股"}, {1003, u"中小板"},
                               {1004, u"创业板"},  {1005, u"上证50"},  {1006, u"上证180"}, {1007, u"深证100"},
                               {1008, u"深证成指"}, {1009, u"沪深300"}};
constexpr MenuItem kMenu4[] = {{3000, u"行 业"}, {3001, u"地 区"}, {3002, u"概 念"}};
constexpr MenuItem kMenu5[] = {{2000, u"全部B股"}, {2001, u"上证B股"}, {2002, u"深证B股"}};
constexpr MenuItem kMenu7[] = {{5000, u"沪深封闭基金"}, {5001, u"上证封闭基金"}, {5002, u"深证封闭基金"},
                               {5003, u"ETF基金"},      {5004, u"LOFs板块"}};
constexpr MenuItem kMenu8[] = {{4000, u"港股主板"}, {4001, u"港股创业"}, {4002, u"港股指数"}};
constexpr MenuItem kMenu9[] = {{7000, u"大连商品"}, {7001, u"郑州商品"}, {7002, u"渤海商品"}, {7003, u"上海期货"}};

const BoardCommand* FindBoardCommand(int command) {
  for (const auto& c : kBoardCommands)
    if (c.command == command) return &c;
  return nullptr;
}

}  // namespace

// --- Board bar and commands --------------------------------------------------

LRESULT CQuoteGridView::OnTableBarSelect(WPARAM bar, LPARAM item) {
  AssertUiThread("CQuoteGridView::OnTableBarSelect");
  if (bar == reinterpret_cast<WPARAM>(&boardBar_)) OnBoardBarSelect(LogicalItem(static_cast<int>(item)));
  else if (bar == reinterpret_cast<WPARAM>(&tabStrip_)) SelectTab(static_cast<int>(item));
  return 1;
}

void CQuoteGridView::SetBoardBarItem(int item) { SetBarItem(item); }

int CQuoteGridView::PhysicalItem(int item) const {
  if (!shortBar_) return item;
  for (int i = 0; i < static_cast<int>(std::size(kShortBarItems)); ++i)
    if (kShortBarItems[i] == item) return i;
  return -1;
}

int CQuoteGridView::LogicalItem(int physical) const {
  if (!shortBar_) return physical;
  return physical >= 0 && physical < static_cast<int>(std::size(kShortBarItems)) ? kShortBarItems[physical] : -1;
}

int CQuoteGridView::BarItem() { return LogicalItem(boardBar_.GetCurSel()); }

void CQuoteGridView::SetBarItem(int item) { boardBar_.SetCurSel(PhysicalItem(item)); }

void CQuoteGridView::SetBarItemText(int item, const char16_t* text) {
  const int physical = PhysicalItem(item);
  if (physical >= 0) boardBar_.SetItemText(physical, text);
}

void CQuoteGridView::SwitchBar(bool shortBar) {
  const int item = BarItem();
  const int physical = boardBar_.GetCurSel();
  char text[128] = {};
  if (physical >= 0) boardBar_.CopyItemText(physical, text, sizeof text);
  const bool changed = shortBar_ != shortBar;
  shortBar_ = shortBar;
  boardBar_.SetItems(shortBar ? kStatsBarItems : kBoardBarItems);
  SetBarItem(item);
  // The current item keeps its text across a change of bar and between the
  // analysis tabs; the nine-item bar shown again from tab 0 starts afresh.
  if ((changed || shortBar) && text[0] && PhysicalItem(item) >= 0) {
    WCHAR* wide = Utf8ToUtf16Alloc(text);
    if (wide) boardBar_.SetItemText(PhysicalItem(item), wide);
    std::free(wide);
  }
}

void CQuoteGridView::OnBoardBarSelect(int item) {
  const int rows = VisibleRowCount();
  auto direct = [&](int type) {
    SetBarItem(item);
    tableType_ = type;
    if (mode_ == 4) {
      multiStock_.ResetCharts();
      multiRefill_ = 1;
    }
  };
  switch (item) {
    case 1:
      direct(2);
      ResetColumns();
      SetHorizontalPosition(0);
      currentRow_ = 0;
      grid_->SetCurRow(0);
      grid_->SetSortState(1, 0);
      RequestOwnStocks(0, rows);
      return;
    case 2:
      direct(3);
      ResetColumns();
      SetHorizontalPosition(0);
      currentRow_ = 0;
      grid_->SetCurRow(0);
      RequestIndexTable();
      return;
    case 3:
      direct(6);
      ResetColumns();
      SetHorizontalPosition(0);
      currentRow_ = 0;
      grid_->SetCurRow(0);
      RequestIndexFuturesTable();
      return;
    case 6:
      direct(13);
      ResetColumns();
      SetHorizontalPosition(0);
      currentRow_ = 0;
      grid_->SetCurRow(0);
      RequestList(kListRequest, 99992005, 0, 1, 1, rows, 0);
      return;
    case 0: case 4: case 5: case 7: case 8: case 9: TrackBoardMenu(item); return;
    default: return;
  }
}

void CQuoteGridView::TrackBoardMenu(int item) {
  const MenuItem* items = nullptr;
  size_t count = 0;
  switch (item) {
    case 0: items = kMenu0; count = std::size(kMenu0); break;
    case 4: items = kMenu4; count = std::size(kMenu4); break;
    case 5: items = kMenu5; count = std::size(kMenu5); break;
    case 7: items = kMenu7; count = std::size(kMenu7); break;
    case 8: items = kMenu8; count = std::size(kMenu8); break;
    case 9: items = kMenu9; count = std::size(kMenu9); break;
    default: return;
  }
  if (boardMenu_) boardMenu_->DestroyMenu();
  boardMenu_ = std::make_unique<CMenuEx>();
  if (!boardMenu_->CreatePopupMenu()) return;
  for (size_t i = 0; i < count; ++i) boardMenu_->AppendItem(MF_OWNERDRAW, items[i].command, items[i].text);
  CRect bar;
  boardBar_.GetWindowRect(&bar);
  RECT itemRect{};
  boardBar_.GetItemRect(PhysicalItem(item), &itemRect);
  boardMenu_->TrackPopupMenu(0, bar.left + itemRect.left, bar.top + itemRect.bottom, this);
}

BOOL CQuoteGridView::OnCommand(WPARAM wParam, LPARAM lParam) {
  AssertUiThread("CQuoteGridView::OnCommand");
  const int command = static_cast<int>(LOWORD(wParam));
  if (command >= 6000 && command <= 6010) OnContextCommand(command);
  else OnBoardCommand(command, lParam);
  return CWnd::OnCommand(wParam, lParam);
}

bool CQuoteGridView::OnBoardCommand(int command, LPARAM sortParam) {
  const BoardCommand* c = FindBoardCommand(command);
  if (!c) return false;
  const int sortField = sortParam == 1 ? 34 : 1;
  const int direction = sortParam == 1 ? 0 : 1;
  const int rows = VisibleRowCount();
  const int group = command / 1000;
  switch (group) {
    case 1:
    case 2:
    case 8:
      tableType_ = c->tableType;
      ResetColumns();
      currentRow_ = 0;
      grid_->SetCurRow(0);
      grid_->SetSortState(2, -1);
      SetBarItemText(c->item, c->text);
      SetBarItem(c->item);
      SetHorizontalPosition(0);
      RequestList(kListRequest, c->list, 0, sortField, direction, rows, c->slot);
      return true;
    case 3:
      tableType_ = c->tableType;
      ResetColumns();
      currentRow_ = 0;
      grid_->SetCurRow(0);
      SetBarItem(4);
      SetHorizontalPosition(0);
      grid_->SetSortState(2, -1);
      SetBarItemText(c->item, c->text);
      RequestList(kCategoryRequest, c->list, 0, sortField, direction, rows, c->slot);
      return true;
    case 4:
      tableType_ = c->tableType;
      ResetColumns();
      currentRow_ = 0;
      grid_->SetCurRow(0);
      SetBarItem(8);
      SetHorizontalPosition(0);
      grid_->SetSortState(2, -1);
      SetBarItemText(c->item, c->text);
      if (command == 4002) {
        RequestHKIndexTable();
        if (mode_ == 4) {
          multiRefill_ = 1;
          multiStock_.ResetCharts();
        }
      } else {
        RequestList(kListRequest, c->list, 0, sortField, direction, rows, c->slot);
      }
      return true;
    case 5:
      // The columns and the horizontal position stay: the old rows show
      // until the reply.
      currentRow_ = 0;
      grid_->SetCurRow(0);
      tableType_ = 0;
      grid_->SetSortState(2, -1);
      SetBarItemText(c->item, c->text);
      SetBarItem(c->item);
      RequestList(kListRequest, c->list, 0, sortField, direction, rows, c->slot);
      return true;
    case 7:
      currentRow_ = 0;
      grid_->SetCurRow(0);
      tableType_ = 12;
      SetBarItemText(c->item, c->text);
      SetBarItem(9);
      RequestList(kListRequest, c->list, 0, sortField, direction, rows, c->slot);
      return true;
    default: return false;
  }
}

void CQuoteGridView::ShowQuoteGrid() {
  grid_->ShowWindow(SW_SHOW);
  scrollBar_->ShowWindow(SW_SHOW);
  multiStock_.ShowWindow(SW_HIDE);
  multiStock_.ResetCharts();
  multiStock_.CancelRequests();
  ResetColumns();
  SwitchBar(false);
}

void CQuoteGridView::ShowStatisticsGrid() {
  grid_->ShowWindow(SW_SHOW);
  scrollBar_->ShowWindow(SW_SHOW);
  multiStock_.ShowWindow(SW_HIDE);
  multiStock_.ResetCharts();
  multiStock_.CancelRequests();
  ResetColumns();
  SwitchBar(true);
}

void CQuoteGridView::ShowDefaultTable() {
  AssertUiThread("CQuoteGridView::ShowDefaultTable");
  SetBarItem(0);
  tableType_ = 0;
  grid_->SetSortState(1, 0);
  grid_->ShowWindow(SW_SHOW);
  scrollBar_->ShowWindow(SW_SHOW);
  multiStock_.ShowWindow(SW_HIDE);
  tabStrip_.SetCurSel(0);
  tab_ = 0;
  mode_ = 0;
  ShowQuoteGrid();
  RequestList(kListRequest, 1101, 0, 1, 1, VisibleRowCount(), 1);
}

void CQuoteGridView::ShowBlockStocks(int64_t blockId, int blockKind) {
  AssertUiThread("CQuoteGridView::ShowBlockStocks");
  tabStrip_.SetCurSel(0);
  tab_ = 0;
  mode_ = 0;
  if (shortBar_) SwitchBar(false);
  SetBarItem(4);
  if (blockKind == 0) SetBarItemText(4, u"概 念▼");
  else if (blockKind == 1) SetBarItemText(4, u"地 区▼");
  else if (blockKind == 2) SetBarItemText(4, u"行 业▼");
  tableType_ = 10;
  ResetColumns();
  grid_->SetSortState(6, 1);
  grid_->ShowWindow(SW_SHOW);
  scrollBar_->ShowWindow(SW_SHOW);
  multiStock_.ShowWindow(SW_HIDE);
  RequestList(kListRequest, blockId, 0, 34, 0, VisibleRowCount(), 0);
}

// --- Tabs ------------------------------------------------------------------------

void CQuoteGridView::ShowMultiStockPage() {
  grid_->ShowWindow(SW_HIDE);
  scrollBar_->ShowWindow(SW_HIDE);
  multiStock_.ShowWindow(SW_SHOW);
  mode_ = 4;
  SwitchBar(false);
}

void CQuoteGridView::SelectTab(int tab) {
  AssertUiThread("CQuoteGridView::SelectTab");
  if (tab == tab_ || tab < 0 || tab > 4) return;
  const int item = BarItem();
  if (tab >= 1 && tab <= 3 && (tab_ == 0 || tab_ == 4) && (item == 3 || item == 4 || item == 8 || item == 9)) {
    static const char16_t* const kRefusals[] = {u"当前市场不支持资金流向！", u"当前市场不支持阶段统计！",
                                                u"当前市场不支持增仓排名！"};
    MessageBoxW(m_hWnd, kRefusals[tab - 1], nullptr, MB_OK);
    tabStrip_.SetCurSel(tab_);
    return;
  }
  mode_ = tab;
  if (tab <= 3) {
    if (tab == 0) ShowQuoteGrid();
    else ShowStatisticsGrid();
    // Redrawn from the last reply in the new mode; nothing is asked.
    if (Shown()) FillFromCopy(shown_);
  } else {
    ShowMultiStockPage();
    if (tableType_ == 2 || IsFieldTable(tableType_)) {
      // The own stocks and the field tables hand over the records of the
      // board's own reply: before it comes (the board chosen in another
      // tab) the page holds none and takes that reply's.
      if (!Shown()) {
        multiStock_.SetStockArray({});
        multiRefill_ = 1;
      } else {
        GiveMultiStockTheRows();
      }
    } else {
      multiStock_.RequestList(last_.kind, last_.listId, last_.sortField, last_.direction);
    }
  }
  tab_ = tab;
  tabStrip_.SetCurSel(tab);
}

