// The readers of other terminals' own-stock files, as tables of file bytes
// and the stocks they must give.
#include "shell/own_import_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Stocks = std::vector<ImportedStock>;
using Reader = int (*)(const char*, size_t, Stocks*);

struct Row {
  const char* name;
  std::string bytes;
  int result;
  Stocks stocks;
};

void RunTable(Reader read, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A buffer of exactly the file's size: ASan sees any read past it.
    std::vector<char> exact(row.bytes.begin(), row.bytes.end());
    Stocks stocks;
    EXPECT_EQ(read(exact.empty() ? nullptr : exact.data(), exact.size(), &stocks), row.result);
    EXPECT_EQ(stocks, row.stocks);
  }
}

std::string Record(const std::string& letters, const std::string& code) {
  std::string r = letters + code;
  r.resize(12, '\0');
  return r.substr(0, 12);
}

}  // namespace

TEST(OwnImportFiles, NadrelLines) {
  RunTable(&ReadNadrelList, {
      {"markets of plain lines", "\r\n1600000\r\n0000001\r\n", 0, {{"600000", 1}, {"000001", 2}}},
      {"a first header line is skipped", "ZXG\r\n1600000\r\n", 0, {{"600000", 1}}},
      {"prefixed markets", "27#00700\r\n31#00005\r\n47#IF1012\r\n", 0,
       {{"00700", 3}, {"00005", 3}, {"IF1012", 4}}},
      {"an unknown prefix ends the reading", "1600000\r\n88#000001\r\n0000002\r\n", 0, {{"600000", 1}}},
      {"short and empty lines anywhere are skipped", "1600000\r\n\r\n12\r\n0000001\r\n", 0,
       {{"600000", 1}, {"000001", 2}}},
      {"short prefixed lines after the first are read", "1600000\r\n27#700\r\n47#IF\r\n", 0,
       {{"600000", 1}, {"700", 3}, {"IF", 4}}},
      {"a short prefixed first line is the header", "27#700\r\n1600000\r\n", 0, {{"600000", 1}}},
      {"the last line without its line break", "1600000\r\n0000001", 0, {{"600000", 1}, {"000001", 2}}},
      {"a file under 7 bytes holds nothing", "160000", -1, {}},
      {"an empty file", "", -1, {}},
  });
}

TEST(OwnImportFiles, DzhRecords) {
  const std::string head(4, '\x05');
  std::string unterminated = "SH6000001234";  // ten digits and no zero
  RunTable(&ReadDzhList, {
      {"the four markets", head + Record("SH", "600000") + Record("SZ", "000001") + Record("HK", "0700") +
                               Record("SF", "123456"),
       0, {{"600000", 1}, {"000001", 2}, {"00700", 3}, {"123456", 4}}},
      {"other letters and non-digit codes are skipped",
       head + Record("XX", "600000") + Record("SH", "60A000") + Record("SH", "") + Record("SZ", "000002"), 0,
       {{"000002", 2}}},
      {"a code without its zero is bounded to 10 bytes", head + unterminated, 0, {{"6000001234", 1}}},
      {"a cut last record is not read", head + Record("SH", "600000") + "SZ0000", 0, {{"600000", 1}}},
      {"a file under 12 bytes holds nothing", std::string("\0\0\0\0SH60000", 11), -1, {}},
  });
}

TEST(OwnImportFiles, ThsLine) {
  RunTable(&ReadThsList, {
      {"the entries of the 21= line", "[a]\r\n21=17:600000,33:000001,\r\n22=17:600001,\r\n", 0,
       {{"600000", 1}, {"000001", 2}}},
      {"every prefix", "21=18:600001,19:600002,20:600003,34:000002,35:000003,36:000004,-80:00005,-127:IF01,\n", 0,
       {{"600001", 1}, {"600002", 1}, {"600003", 1}, {"000002", 2}, {"000003", 2}, {"000004", 2},
        {"00005", 3}, {"IF01", 4}}},
      {"-79 drops two characters and adds a zero", "21=-79:HK0700,\r\n", 0, {{"00700", 3}}},
      {"-79 with less than two characters", "21=-79:7,\r\n", 0, {{"0", 3}}},
      {"unknown prefixes and entries without ':' are skipped", "21=99:1,abc,17:600000,\r\n", 0, {{"600000", 1}}},
      {"without a line break only the first entry is read", "21=17:600000,33:000001,", 0, {{"600000", 1}}},
      {"an entry without its ',' is not read", "21=17:600000,33:000001\r\n", 0, {{"600000", 1}}},
      {"no 21= line", "[a]\r\n22=17:600000,\r\n", -1, {}},
      {"an empty file", "", -1, {}},
  });
}
