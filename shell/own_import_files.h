// The own-stock lists of other stock terminals, as the watch-list import
// reads them. Each reader takes a file's bytes (any content, any length) and
// gives the stocks in file order as (code, market) pairs; it never reads past
// a line, a record or the end of the data.
//
//   ZXG.blk         text lines: market digit + 6-digit code, or "<prefix>#<code>"
//   自选股*.BLK      a 4-byte head, then 12-byte records: 2 market letters and a
//                   zero-terminated code in the remaining 10 bytes
//   StockBlock.ini  the line after the first "21=": "<prefix>:<code>," entries
//
// Markets: 1 Shanghai, 2 Shenzhen, 3 and 4 the two further markets of the
// watch list (passed on as numbers).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ImportedStock {
  std::string code;
  int market = 0;
  bool operator==(const ImportedStock& other) const { return code == other.code && market == other.market; }
};

// Each returns 0 when the data holds a list (possibly empty), -1 when it is
// empty, too short, or lacks its marker.
int ReadNadrelList(const char* data, size_t size, std::vector<ImportedStock>* stocks);
int ReadDzhList(const char* data, size_t size, std::vector<ImportedStock>* stocks);
int ReadThsList(const char* data, size_t size, std::vector<ImportedStock>* stocks);
