#include "monitor/block_monitor_fills.h"

#include <algorithm>

#include "controls/grid_ctrl.h"

namespace {

// What every fill shares: the change header, the centred code and name, the
// blank column's header, 代码 not sortable.
void CommonVariant(ColumnSet* set) {
  set->SetHeader(6, u"涨幅%");
  set->SetCodeNameFormat(kCellCentreEllipsis);
  if (set->columns.size() > 1) set->columns[1].format = kCellCentreEllipsis;
  if (set->columns.size() > 2) set->columns[2].sortable = 0;
}

// The right-aligned columns (序号 and the numbers) end in an ellipsis.
void EllipsisNumbers(ColumnSet* set) {
  set->SetNumberFormat(kCellRightEllipsis);
  if (!set->columns.empty()) set->columns[0].format = kCellRightEllipsis;
}

}  // namespace

ColumnSet MonitorFillSet(MonitorFill fill, int nameWidth) {
  ColumnSet set;
  switch (fill) {
    case MonitorFill::Blocks:
      set = BlockListSet();
      CommonVariant(&set);
      set.rowOrigin = RowOrigin::FromOne;
      return set;
    case MonitorFill::Members:
    case MonitorFill::Stocks:
      set = StockListSet(fill == MonitorFill::Members ? nameWidth : 90, false);
      CommonVariant(&set);
      EllipsisNumbers(&set);
      return set;
    case MonitorFill::IndexTable:
      set = IndexTableSet(90);
      set.SetWidth(4, 70);
      CommonVariant(&set);
      EllipsisNumbers(&set);
      return set;
    case MonitorFill::OwnStocks:
      set = OwnStockSet();
      CommonVariant(&set);
      set.columns[2].sortable = 1;  // the own stocks keep 代码 sortable (locally)
      set.columns[0].sortable = 0;
      EllipsisNumbers(&set);
      set.keyColumn = -1;
      set.flashColumn = -1;
      set.rowOrigin = RowOrigin::FromOne;
      return set;
  }
  return set;
}

std::vector<int> OwnStockOrder(const std::vector<QuoteRecord>& records, int column, int state) {
  static const ColumnSet set = OwnStockSet();
  auto value = [&](int i) {
    if (column < 4 || column > 21) return 0.0;
    return ColumnLocalValue(set, records[static_cast<size_t>(i)], column);
  };
  std::vector<int> order;
  order.reserve(records.size());
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    auto at = order.end();
    if (i > 0 && (state == -1 || state == 1)) {
      const double v = value(i);
      at = std::find_if(order.begin(), order.end(), [&](int e) { return state == -1 ? value(e) >= v : value(e) < v; });
    }
    order.insert(at, i);
  }
  return order;
}

void FillMonitorGrid(CGridCtrl* grid, const ColumnSet& set, const std::vector<const QuoteRecord*>& rows,
                     int firstNumber, const std::function<bool(const QuoteRecord&)>& own) {
  if (!grid) return;
  const int count = static_cast<int>(rows.size());
  grid->SetRowCount(count + 1);
  ApplyColumnSet(grid, set);
  if (count > 0 && grid->GetCurRow() < 0) grid->SetCurRow(0);
  for (int i = 0; i < count; ++i) {
    const QuoteRecord& r = *rows[static_cast<size_t>(i)];
    FillSetRow(grid, set, i, r, firstNumber + i, set.ownColorAlways || (own && own(r)));
  }
}

int MonitorSortField(const ColumnSet& set, int column) {
  if (column < 4 || column > 21) return 0;
  return ColumnSortCode(set, column);
}
