// The table types of CQuoteGridView (listed in quote_grid_view.h) and what
// each asks the server for; shared by the view's sources only.
#pragma once

#include <cstdint>

namespace quote_grid {

constexpr const char16_t* kBoardBarItems = u"全部A股▼,自选,指数,股指期货,热门板块▼,B 股▼,B转H,基 金▼,港 股▼";
constexpr int kListRequest = 40;
constexpr int kCategoryRequest = 42;

inline bool IsServerList(int tableType) {
  switch (tableType) {
    case 0: case 1: case 4: case 7: case 8: case 9: case 10: case 12: case 13: return true;
    default: return false;
  }
}

inline bool IsFieldTable(int tableType) { return tableType == 3 || tableType == 5 || tableType == 6; }

// The list slot of a server-list table type.
inline int ListSlot(int tableType) {
  switch (tableType) {
    case 0: return 1;
    case 4: case 12: return 2;
    case 9: return 1;
    default: return 0;
  }
}

inline int ListKind(int tableType) { return (tableType >= 7 && tableType <= 9) ? kCategoryRequest : kListRequest; }

// The list kind of WM_SET_STOCK_LIST by table type; -1 for types that never
// send it.
inline int StockListKindOf(int tableType) {
  switch (tableType) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 18;
    case 5: return 4;
    case 6: return 5;
    case 10: return 9;
    case 12: return 3;
    case 13: return 19;
    default: return -1;
  }
}

// The table types whose context menu offers the stock items (加入自选 or
// 移出自选, the charts, the pages): their rows hold stocks and indices.
inline bool OffersStockItems(int tableType) {
  return (tableType >= 0 && tableType <= 5) || tableType == 10;
}

}  // namespace quote_grid
