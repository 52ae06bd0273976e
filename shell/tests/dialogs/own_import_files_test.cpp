// The readers of other terminals' own-stock files, as tables of file bytes
// and the stocks they must give.
#include "shell/own_import_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace own_import_files_test {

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

// Wine's registry files: the keys directly below the Uninstall parents, text
// values unescaped, everything else passed over.
TEST(OwnImportFiles, WineRegistryKeys) {
  const std::string text =
      "WINE REGISTRY Version 2\r\n"
      ";; All keys relative to \\\\Machine\r\n"
      "\r\n"
      "#arch=win64\r\n"
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall] 1700000000\r\n"
      "\"Outside\"=\"x\"\r\n"
      "[software\\\\microsoft\\\\windows\\\\currentversion\\\\uninstall\\\\Nadrel] 1700000000\r\n"
      "#time=1d9e0c0f3a5b6c2\r\n"
      "@=\"default\"\r\n"
      "\"DisplayName\"=\"\\x94b1\\x9f99 \\\"A\\\" \\x6167365\"\r\n"
      "\"Blob\"=hex:01,02,03,\\\r\n"
      "  \"Hidden\"=\"not a value\",\\\r\n"
      "  04\r\n"
      "\"UninstallString\"=\"C:\\\\Program Files\\\\x\\\\\"\r\n"
      "\"Size\"=dword:00001000\r\n"
      "\"Path\"=str(2):\"%ProgramFiles%\\\\a\\tb\\101\"\r\n"
      "\"Raw\"=\"大智慧\"\r\n"
      "\"Broken\"=\"no end\r\n"
      "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Nadrel\\\\Deeper] 1700000000\r\n"
      "\"Deep\"=\"x\"\r\n"
      "[Software\\\\Other\\\\Uninstall\\\\Ths] 1700000000\r\n"
      "\"Other\"=\"x\"\r\n"
      "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\B\\]x] 1700000000\n"
      "\"N\"=\"1\"";
  const std::vector<std::u16string> parents = {u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                               u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"};
  const std::vector<WineRegKey> keys = ReadWineRegKeys(text, parents);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].path, u"software\\microsoft\\windows\\currentversion\\uninstall\\Nadrel");
  using Values = std::vector<std::pair<std::u16string, std::u16string>>;
  EXPECT_EQ(keys[0].values, (Values{{u"", u"default"},
                                    {u"DisplayName", u"钱龙 \"A\" 慧365"},
                                    {u"UninstallString", u"C:\\Program Files\\x\\"},
                                    {u"Path", u"%ProgramFiles%\\a\tbA"},
                                    {u"Raw", u"大智慧"}}));
  EXPECT_EQ(keys[1].path, u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\B]x");
  EXPECT_EQ(keys[1].values, (Values{{u"N", u"1"}}));

  // Cut anywhere, the reader stays inside the text.
  for (size_t n = 0; n < text.size(); n += 7) ReadWineRegKeys(std::string_view(text).substr(0, n), parents);
  EXPECT_TRUE(ReadWineRegKeys("", parents).empty());
}

// Windows paths below a prefix: drive C in drive_c/, other drives through
// dosdevices/, each missing component matched without regard to case.
TEST(OwnImportFiles, WinePrefixPaths) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("orv-wine-" + std::to_string(::getpid()));
  fs::create_directories(base / "drive_c/Program Files/Dzh/UserData");
  fs::create_directories(base / "drive_c/users");
  const std::string prefix = base.string() + "/";
  struct Case {
    std::u16string windows;
    std::string local;
  } cases[] = {
      {u"C:\\Program Files\\Dzh\\", prefix + "drive_c/Program Files/Dzh/"},
      {u"c:\\PROGRAM FILES\\dzh\\userdata\\block\\", prefix + "drive_c/Program Files/Dzh/UserData/block/"},
      {u"C:\\users", prefix + "drive_c/users"},  // as written when it exists
      {u"C:\\\\Nowhere\\x.blk", prefix + "drive_c/Nowhere/x.blk"},
      {u"D:\\data\\", prefix + "dosdevices/d:/data/"},
      {u"\\\\server\\share", ""},
      {u"relative\\path", ""},
      {u"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.local));
    EXPECT_EQ(WinePrefixPath(prefix, c.windows), c.local);
  }
  EXPECT_EQ(WinePrefixPath("", u"C:\\x"), "");
  fs::remove_all(base);
}

}  // namespace own_import_files_test
