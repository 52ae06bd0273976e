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
#include <string_view>
#include <utility>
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

// A key of a Wine registry file (a prefix's system.reg or user.reg, the text
// files in which Wine keeps the machine's and the user's registry) with its
// text values: REG_SZ and REG_EXPAND_SZ data, unescaped, in file order; "@"
// (the default value) has the empty name.
struct WineRegKey {
  std::u16string path;  // as in the file, e.g. u"Software\\Microsoft\\...\\Uninstall\\Name"
  std::vector<std::pair<std::u16string, std::u16string>> values;
};

// The keys directly below one of the parents (compared without regard to
// ASCII case), in file order, from the text of a Wine registry file. Other
// keys, values of other types and malformed lines are skipped.
std::vector<WineRegKey> ReadWineRegKeys(std::string_view text, const std::vector<std::u16string>& parents);

// A Windows path ("C:\\Program Files\\x\\") as a path below a Wine prefix
// (ending in '/'): drive C is its drive_c/, any other drive its
// dosdevices/<letter>:/; each component that does not exist as written is
// matched without regard to ASCII case, as Wine does. Empty for a path
// without a drive letter.
std::string WinePrefixPath(const std::string& prefix, const std::u16string& windowsPath);
