// The block monitor's five list fills as variants of the stock tables'
// column sets, and the grid writing they share.
//
// All five show the plain quote columns with "涨幅%" as the change header;
// 代码, 名称 and the blank column's header are centred with an ellipsis
// (0x8025) and 代码 is not sortable (the own stocks excepted):
//
//   fill         base set             differences
//   blocks       BlockListSet (20)    numbers keep 0x26
//   members      StockListSet (22)    the caller's name width; 0x8026
//   stocks       StockListSet (22)    name 90; 0x8026
//   index table  IndexTableSet (20)   现价 70; name 90; nothing sortable; 0x8026
//   own stocks   OwnStockSet (22)     序号 not sortable; no key or flash
//                                     column; always in the own-stock colour;
//                                     0x8026
//
// (0x8026: the right-aligned columns, 序号 included, end in an ellipsis.)
// The first row number is the caller's: 1 for blocks and own stocks, the
// page's start + 1 for the others.
//
// Pure functions over a grid; the caller holds its page lock and runs them
// on the UI thread.
#pragma once

#include <functional>
#include <vector>

#include "marketdata/quote_record.h"
#include "quotes/column_sets.h"

class CGridCtrl;

constexpr UINT kCellCentreEllipsis = 0x8025;  // 代码, 名称 and the blank header

enum class MonitorFill { Blocks, Members, Stocks, IndexTable, OwnStocks };

// The column set of a fill (nameWidth: the members' name column; the other
// fills use 90).
ColumnSet MonitorFillSet(MonitorFill fill, int nameWidth = 90);

// The display order of own-stock records under the grid's sort state
// (column, state): state -1 ascending by the column's value, the later of
// equal records first; 1 descending, equal records in reply order; any
// other state the reply order. Columns outside 4 to 21 (代码 among them)
// have the value 0 for every record. Returns indexes into records.
std::vector<int> OwnStockOrder(const std::vector<QuoteRecord>& records, int column, int state);

// Writes rows (in display order) into the grid: count + 1 rows, the set's
// header and layout, one row per record numbered from firstNumber; own(r)
// tells whether a record is an own stock (the own-stock set colours every
// row anyway). Makes data row 0 current when there are rows and the grid
// has none current. Leaves row dragging and the horizontal position alone.
void FillMonitorGrid(CGridCtrl* grid, const ColumnSet& set, const std::vector<const QuoteRecord*>& rows,
                     int firstNumber, const std::function<bool(const QuoteRecord&)>& own);

// The sort field a click on a column of a fill's set asks the server for:
// the set's sort code for columns 4 to 21, else 0.
int MonitorSortField(const ColumnSet& set, int column);
