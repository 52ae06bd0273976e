// Feeds arbitrary bytes to the three readers of other terminals' own-stock
// files (ZXG.blk lines, 12-byte BLK records, StockBlock.ini's "21=" line).
// The data is copied into a buffer of exactly its size, so any read past the
// end is caught; every code read must lie inside the data it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/own_import_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> bytes(data, data + size);
  using Reader = int (*)(const char*, size_t, std::vector<ImportedStock>*);
  for (Reader read : {&ReadNadrelList, &ReadDzhList, &ReadThsList}) {
    std::vector<ImportedStock> stocks;
    const int result = read(size ? bytes.data() : nullptr, size, &stocks);
    if (result != 0 && result != -1) std::abort();
    if (result == -1 && !stocks.empty()) std::abort();
    for (const ImportedStock& s : stocks) {
      if (s.market < 1 || s.market > 4) std::abort();
      if (s.code.size() > size + 1) std::abort();
    }
  }
  return 0;
}
