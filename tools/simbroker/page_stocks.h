// The market's dictionary as the HTTP side's pages name its stocks: every
// current row of the data set (Shanghai, Shenzhen, and, once added, Hong
// Kong and the futures markets' contracts) with its code, market and name,
// then the contracts of the futures file the dictionary lacks (the index
// futures of market 7, which the terminal finds through their field table).
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "tools/simbroker/extra_markets.h"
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

// The same, followed by the futures contracts the dictionary lacks, in the
// file's order (kind 1: a contract is named as a stock is).
inline std::vector<simhttp::SimStock> PageStocks(const StockDataset& data, const IndexFuturesSet& futures) {
  std::vector<simhttp::SimStock> stocks = PageStocks(data);
  const size_t dictionary = stocks.size();
  for (const auto* contracts : {&futures.contracts, &futures.marketContracts}) {
    for (const IndexFutureDef& c : *contracts) {
      const auto end = stocks.begin() + static_cast<std::ptrdiff_t>(dictionary);
      if (std::any_of(stocks.begin(), end,
                      [&](const simhttp::SimStock& s) { return s.code == c.code && s.market == c.market; }))
        continue;
      stocks.push_back({c.code, c.market, c.name, 1});
    }
  }
  return stocks;
}

}  // namespace simbroker
