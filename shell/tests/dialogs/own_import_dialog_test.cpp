// The watch-list import on the test desktop: terminals found from a registry
// file of the test's own whose entries name folders the test wrote, the rows
// they give, the import through the watch list and the messages to the main
// window.
#include "shell/own_import_dialog.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "controls/control_messages.h"
#include "marketdata/own_stocks.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/tests/dialogs/dialog_test_support.h"
#include "shell/tests/login_test_support.h"

namespace own_import_dialog_test {

using namespace dialogtest;
using namespace own_import_ids;
namespace fs = std::filesystem;

namespace {

constexpr WCHAR kNadrelUninstaller[] = u"C:\\Program Files\\NadrelUnInstall\\NadrelUnInstall.exe ";

// "/tmp/x/" as the registry of the other terminals writes it.
WString WindowsPath(const std::string& path) {
  WString out = Utf8ToWide(path);
  for (auto& c : out)
    if (c == u'/') c = u'\\';
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string DzhRecord(const std::string& letters, const std::string& code) {
  std::string r = letters + code;
  r.resize(12, '\0');
  return r;
}

// A text as Wine writes it into its registry files: backslash and quote
// escaped, every character beyond ASCII as \x and its UTF-16 unit.
std::string WineText(const WString& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c > 127) {
      const bool hexNext = i + 1 < text.size() && text[i + 1] < 128 && std::isxdigit(static_cast<int>(text[i + 1]));
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, hexNext ? "\\x%04x" : "\\x%x", static_cast<unsigned>(c));
      out += escaped;
      continue;
    }
    if (c == u'\\' || c == u'"') out.push_back('\\');
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string WineKey(const std::string& parent, const std::string& name,
                    const std::vector<std::pair<WString, WString>>& values) {
  std::string out = "[" + parent + "\\\\" + name + "] 1700000000\n#time=1d9e0c0f3a5b6c2\n";
  for (const auto& [valueName, text] : values) out += "\"" + WineText(valueName) + "\"=\"" + WineText(text) + "\"\n";
  return out + "\"EstimatedSize\"=dword:00001000\n\n";
}

constexpr char kUninstall[] = "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall";
constexpr char kUninstall32[] =
    "Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall";

class OwnImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders.Ok());
    orvtest::UseProgramFonts();
    SetRegistryFileForTesting(terminals.Path() + "registry.txt");
    // No Wine prefix of the machine's own: a home of the test's.
    for (const char* name : {"HOME", "WINEPREFIX"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    home = terminals.Path() + "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    unsetenv("WINEPREFIX");
    fs::remove(folders.Data() + "res/own.data");  // the seed's list
    engine = CreateQuoteEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(main.Make());
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    app.m_pMainWnd = nullptr;
    FreeQuoteEngine(engine);
    SetRegistryFileForTesting("");
    for (const auto& [name, value] : saved) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  void SetValue(HKEY key, const WCHAR* name, const WString& text) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
  }
  HKEY Entry(const WString& name) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (WString(kUninstallKey) + u"\\" + name).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // One terminal of each kind, an entry whose file is missing, and a DZH
  // folder with a file that does not match the pattern.
  void InstallTerminals() {
    const std::string root = terminals.Path();
    WriteFile(root + "nadrel/T0002/blocknew/ZXG.blk", "\r\n1600000\r\n0000001\r\n");
    HKEY nadrel = Entry(u"Nadrel");
    SetValue(nadrel, u"DisplayName", u"钱龙旗舰");
    SetValue(nadrel, u"UninstallString", kNadrelUninstaller + WindowsPath(root + "nadrel/"));
    SetValue(nadrel, u"ModifyPath", kNadrelUninstaller + WindowsPath(root + "nadrel/"));
    RegCloseKey(nadrel);

    HKEY gone = Entry(u"NadrelGone");
    SetValue(gone, u"DisplayName", u"钱龙旧版");
    SetValue(gone, u"UninstallString", kNadrelUninstaller + WindowsPath(root + "nowhere/"));
    RegCloseKey(gone);

    WriteFile(root + "dzh/userdata/block/自选股.BLK",
              std::string(4, '\0') + DzhRecord("SH", "600036") + DzhRecord("HK", "0700"));
    WriteFile(root + "dzh/userdata/block/自选股1.blk", std::string(4, '\0') + DzhRecord("SZ", "000002"));
    WriteFile(root + "dzh/userdata/block/板块.BLK", std::string(4, '\0') + DzhRecord("SZ", "000003"));
    HKEY dzh = Entry(u"Dzh");
    SetValue(dzh, u"DisplayName", u"大智慧365");
    SetValue(dzh, u"InstallLocation", WindowsPath(root + "dzh/"));
    RegCloseKey(dzh);

    WriteFile(root + "ths/user1/StockBlock.ini", "[a]\r\n21=17:600000,33:000004,\r\n");
    fs::create_directories(root + "ths/user2");
    HKEY ths = Entry(u"Ths");
    SetValue(ths, u"DisplayName", u"同花顺");
    SetValue(ths, u"Publisher", u"浙江核新同花顺网络信息股份有限公司");
    SetValue(ths, u"InstallLocation", WindowsPath(root + "ths"));
    RegCloseKey(ths);
  }

  std::vector<std::vector<WString>> Rows() {
    std::vector<std::vector<WString>> rows;
    for (int i = 0; i < dlg.List().GetItemCount(); ++i)
      rows.push_back({dlg.List().GetItemText(i, 0), dlg.List().GetItemText(i, 1), dlg.List().GetItemText(i, 2)});
    return rows;
  }
  std::string OwnData() { return folders.ReadData("res/own.data"); }

  shelltest::BrokerageFolders folders;
  orvtest::TempFolder terminals;
  std::string home;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  TestApp app;
  TestDesktop desk;
  RecordingWindow main{WM_SAVE_OWN_STOCKS, WM_RELOAD_QUOTE_TABLE};
  QuoteEngine* engine = nullptr;
  COwnImportDlg dlg;
};

TEST_F(OwnImportTest, FindingGivesARowPerQualifyingValueAndExistingFile) {
  InstallTerminals();
  dlg.SetQuoteEngine(engine);
  ASSERT_TRUE(dlg.Create(kTemplate, nullptr));
  dlg.ShowWindow(SW_SHOW);
  desk.RunUntilIdle();
  EXPECT_EQ(dlg.List().GetColumnWidth(0), 320);
  EXPECT_EQ(dlg.List().GetColumnWidth(1), 0);
  EXPECT_EQ(dlg.List().GetColumnWidth(2), 0);
  EXPECT_TRUE(dlg.List().GetExtendedStyle() & LVS_EX_CHECKBOXES);
  EXPECT_TRUE(desk.SavePng(dlg.m_hWnd, SnapshotFolder() + "own_import_start.png"));

  ClickItem(desk, dlg.m_hWnd, kFind);
  const std::string root = terminals.Path();
  const WString nadrel = Utf8ToWide(root + "nadrel/T0002/blocknew/ZXG.blk");
  EXPECT_EQ(Rows(), (std::vector<std::vector<WString>>{
                        {u"钱龙旗舰", nadrel, u"NADREL"},
                        {u"钱龙旗舰", nadrel, u"NADREL"},
                        {u"(自选股)大智慧365", Utf8ToWide(root + "dzh/userdata/block/自选股.BLK"), u"DZH"},
                        {u"(自选股1)大智慧365", Utf8ToWide(root + "dzh/userdata/block/自选股1.blk"), u"DZH"},
                        {u"(user1)同花顺", Utf8ToWide(root + "ths/user1/StockBlock.ini"), u"THS"},
                    }));
  dlg.List().SetCheck(0);
  dlg.List().SetCheck(2);
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.SavePng(dlg.m_hWnd, SnapshotFolder() + "own_import_found.png"));

  // Finding again empties the list first.
  ClickItem(desk, dlg.m_hWnd, kFind);
  EXPECT_EQ(Rows().size(), 5u);
  dlg.DestroyWindow();
}

TEST_F(OwnImportTest, LongRegistryDataIsCutNotOverrun) {
  HKEY key = Entry(u"Long");
  WString text(2000, u'x');
  text += u"核新";  // beyond the 512 bytes that are read: not found
  SetValue(key, u"Publisher", text);
  SetValue(key, u"Short", u"核新");
  RegCloseKey(key);
  int found = 0;
  FindUninstallEntries(u"核新", [&](const UninstallEntry&) { ++found; });
  EXPECT_EQ(found, 1);
}

TEST_F(OwnImportTest, ImportingCheckedRowsAddsThemOnceAndTellsTheMainWindow) {
  InstallTerminals();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    COwnImportDlg dialog;
    dialog.SetQuoteEngine(engine);
    desk.Until([&] { return dialog.m_hWnd != nullptr; });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kFind); });
    desk.Then([&] {
      for (int row : {0, 2, 3, 4}) dialog.List().SetCheck(row);
    });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kImport); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(desk.StepsTimedOut());
    ASSERT_EQ(desk.Boxes().size(), static_cast<size_t>(round + 1));
    EXPECT_EQ(desk.Boxes().back().text, u"导入成功");
    EXPECT_EQ(desk.Boxes().back().caption, AfxGetAppName());
    desk.RunUntilIdle();
    ASSERT_EQ(main.messages.size(), static_cast<size_t>(2 * (round + 1)));
    EXPECT_EQ(main.messages[2 * round].message, WM_SAVE_OWN_STOCKS);
    EXPECT_EQ(main.messages[2 * round].wParam, 3u);
    EXPECT_EQ(main.messages[2 * round + 1].message, WM_RELOAD_QUOTE_TABLE);
    // Both rows of one file, files of three kinds, each stock once.
    EXPECT_EQ(OwnData(), std::string("600000\x01" "000001\x02" "600036\x01" "00700\0\x03" "000002\x02" "000004\x02", 42));
  }
}

TEST_F(OwnImportTest, NothingCheckedOrNothingFound) {
  InstallTerminals();
  {
    COwnImportDlg dialog;
    dialog.SetQuoteEngine(engine);
    desk.Until([&] { return dialog.m_hWnd != nullptr; });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kFind); });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kImport); });
    desk.Then([&] {
      EXPECT_TRUE(::IsWindow(dialog.m_hWnd)) << "nothing checked: the dialog stays";
      ClickItem(desk, dialog.m_hWnd, kHelp);
    });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, IDCANCEL); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(desk.Boxes().size(), 2u);
    EXPECT_EQ(desk.Boxes()[0].text, u"请选择要导入的自选股！");
    EXPECT_EQ(desk.Boxes()[0].caption, AfxGetAppName());
    EXPECT_EQ(desk.Boxes()[1].text, kOwnImportHelpText);
    EXPECT_EQ(desk.Boxes()[1].caption, u"帮助");
  }
  {
    COwnImportDlg dialog;
    dialog.SetQuoteEngine(engine);
    desk.Until([&] { return dialog.m_hWnd != nullptr; });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kImport); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(desk.Boxes().size(), 3u);
    EXPECT_EQ(desk.Boxes()[2].text, u"没有可导入的自选股");
  }
  desk.RunUntilIdle();
  EXPECT_TRUE(main.messages.empty());
  EXPECT_EQ(OwnData().size() % 7, 0u);
  EXPECT_EQ(GetOwnStockCount(engine), static_cast<int>(OwnData().size() / 7));
}

// A Wine prefix made here: the three kinds of terminal in its two registry
// files, their files in drive_c/ (names in another case than the registry
// writes them), found through $WINEPREFIX and through ~/.wine alike.
TEST_F(OwnImportTest, TerminalsOfAWinePrefixAreFoundAndImported) {
  const std::string prefix = terminals.Path() + "prefix/";
  WriteFile(prefix + "drive_c/qianlong/T0002/blocknew/ZXG.blk", "\r\n1600000\r\n0000001\r\n");
  WriteFile(prefix + "drive_c/Program Files/DZH/UserData/Block/自选股.BLK",
            std::string(4, '\0') + DzhRecord("SH", "600036") + DzhRecord("HK", "0700"));
  WriteFile(prefix + "drive_c/ths/user1/stockblock.ini", "[a]\r\n21=17:600000,33:000004,\r\n");
  WriteFile(prefix + "system.reg",
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n" +
                WineKey(kUninstall, "Nadrel",
                        {{u"DisplayName", u"钱龙旗舰"},
                         {u"UninstallString", WString(kNadrelUninstaller) + u"C:\\qianlong\\"}}) +
                WineKey(kUninstall32, "Dzh", {{u"DisplayName", u"大智慧365"}, {u"InstallLocation", u"C:\\Program Files\\dzh\\"}}) +
                WineKey(kUninstall, "Unrelated", {{u"DisplayName", u"Wine Mono"}}));
  WriteFile(prefix + "user.reg",
            "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n" +
                WineKey(kUninstall, "Ths",
                        {{u"DisplayName", u"同花顺"}, {u"Publisher", u"浙江核新同花顺网络信息股份有限公司"},
                         {u"InstallLocation", u"C:\\THS"}}));
  const std::vector<std::vector<WString>> expected = {
      {u"钱龙旗舰", Utf8ToWide(prefix + "drive_c/qianlong/T0002/blocknew/ZXG.blk"), u"NADREL"},
      {u"(自选股)大智慧365", Utf8ToWide(prefix + "drive_c/Program Files/DZH/UserData/Block/自选股.BLK"), u"DZH"},
      {u"(user1)同花顺", Utf8ToWide(prefix + "drive_c/ths/user1/stockblock.ini"), u"THS"},
  };

  for (const bool byVariable : {true, false}) {
    SCOPED_TRACE(byVariable ? "$WINEPREFIX" : "~/.wine");
    if (byVariable) {
      setenv("WINEPREFIX", prefix.c_str(), 1);
    } else {
      unsetenv("WINEPREFIX");
      fs::rename(prefix, home + "/.wine");
    }
    COwnImportDlg dialog;
    dialog.SetQuoteEngine(engine);
    std::vector<std::vector<WString>> rows;
    desk.Until([&] { return dialog.m_hWnd != nullptr; });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kFind); });
    desk.Then([&] {
      for (int i = 0; i < dialog.List().GetItemCount(); ++i) {
        rows.push_back(
            {dialog.List().GetItemText(i, 0), dialog.List().GetItemText(i, 1), dialog.List().GetItemText(i, 2)});
        dialog.List().SetCheck(i);
      }
      if (byVariable) {
        EXPECT_TRUE(desk.SavePng(dialog.m_hWnd, SnapshotFolder() + "own_import_wine.png"));
      }
    });
    desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kImport); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(desk.StepsTimedOut());
    if (!byVariable) {
      for (auto& row : rows) {
        std::string path = WideToUtf8(row[1]);
        path.replace(0, home.size() + 7, prefix);  // "<home>/.wine/" stands where the prefix was
        row[1] = Utf8ToWide(path);
      }
    }
    EXPECT_EQ(rows, expected);
    ASSERT_FALSE(desk.Boxes().empty());
    EXPECT_EQ(desk.Boxes().back().text, u"导入成功");
    EXPECT_EQ(OwnData(), std::string("600000\x01" "000001\x02" "600036\x01" "00700\0\x03" "000004\x02", 35));
  }
}

// Nothing found: a box says so, and where it looked.
TEST_F(OwnImportTest, NothingFoundSaysWhereItLooked) {
  setenv("WINEPREFIX", (terminals.Path() + "no-prefix").c_str(), 1);
  fs::create_directories(home + "/.wine");
  WriteFile(home + "/.wine/system.reg", "WINE REGISTRY Version 2\n");
  COwnImportDlg dialog;
  dialog.SetQuoteEngine(engine);
  desk.Until([&] { return dialog.m_hWnd != nullptr; });
  desk.Then([&] { ClickItem(desk, dialog.m_hWnd, kFind); });
  desk.Then([&] {
    EXPECT_EQ(dialog.List().GetItemCount(), 0);
    ClickItem(desk, dialog.m_hWnd, IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(desk.Boxes().size(), 1u);
  EXPECT_EQ(desk.Boxes()[0].caption, AfxGetAppName());
  EXPECT_EQ(desk.Boxes()[0].text,
            u"没有可导入的自选股\r\n\r\n已查找其他行情终端的安装登记（卸载项）：\r\n本程序的注册表\r\nWine 前缀 " +
                Utf8ToWide(home) + u"/.wine/\r\nWine 前缀 " + Utf8ToWide(terminals.Path()) +
                u"no-prefix/（不存在）\r\n均未找到可导入的自选股文件。");
}

}  // namespace

}  // namespace own_import_dialog_test
