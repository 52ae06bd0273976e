// The market's dictionary as the HTTP side's pages name its stocks: every
// current row of the data set (Shanghai, Shenzhen, and, once added, Hong
// Kong and the futures markets' contracts) with its code, market and name.
#pragma once

#include <vector>

#include "tools/simbroker/http/sim_http_content.h"
#include "tools/simbroker/stock_dataset.h"

namespace simbroker {

inline std::vector<simhttp::SimStock> PageStocks(const StockDataset& data) {
  std::vector<simhttp::SimStock> stocks;
  for (const DatasetRow& row : CurrentDictionaryRows(data)) {
    simhttp::SimStock s;
    s.code = row.code;
    s.market = row.market;
    s.name = row.name;
    s.kind = row.type == 1 ? 0 : row.type == 3 ? 3 : 1;  // the pages' kinds: index 0, stock 1, fund 3
    stocks.push_back(std::move(s));
  }
  return stocks;
}

}  // namespace simbroker
