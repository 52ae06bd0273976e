// The day-bar download on the test desktop against the simulated history
// server, through the real history client and day stores: the number of
// days to ask for, the merging of a stock's consecutive entries, downloads
// of checked categories with their texts, the server's refusals, 取消, the
// tab switch refused while downloading, and the deletion of the stores.
#include "shell/download_dialog.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/board_config.h"
#include "foundation/server_directory.h"
#include "marketdata/day_store.h"
#include "marketdata/history_client.h"
#include "marketdata/quote_engine.h"
#include "platform/gdi/drawn_text_log.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/tests/dialogs/dialog_test_support.h"
#include "shell/tests/login_test_support.h"
#include "tools/simbroker/history_server.h"
#include "tools/simbroker/http/sim_http_content.h"
#include "tools/simbroker/stock_dataset.h"

namespace download_dialog_test {

using namespace dialogtest;
using namespace download_ids;

namespace {

uint32_t Packed(int date) {
  const uint32_t y = static_cast<uint32_t>(date / 10000), m = static_cast<uint32_t>(date / 100 % 100),
                 d = static_cast<uint32_t>(date % 100);
  return y << 20 | m << 16 | d << 11 | 15u << 6;
}

DayBar Bar(int date, float close) {
  DayBar b{};
  b.time = Packed(date);
  b.open = b.high = b.low = b.close = close;
  b.volume = 100;
  return b;
}

StockKey Key(const char* code, int market) {
  StockKey k{};
  std::snprintf(k.code, sizeof k.code, "%s", code);
  k.market = static_cast<uint8_t>(market);
  k.decimals = 2;
  return k;
}

simbroker::BarStock Served(const std::string& code, int market) {
  simbroker::BarStock s;
  s.code = code;
  s.name = "股票" + code;
  s.market = market;
  s.kind = 2;
  return s;
}

// The dates of a stock's stored bars.
std::vector<int> StoredDates(HistoryClient* client, const char* code, int market) {
  std::vector<DayBar> bars;
  ReadDayStoreBars(HistoryStoreFor(client, market), code, market, &bars);
  std::vector<int> dates;
  for (const DayBar& b : bars) dates.push_back(static_cast<int>(b.time >> 20) * 10000 +
                                               static_cast<int>((b.time >> 16) & 0xF) * 100 +
                                               static_cast<int>((b.time >> 11) & 0x1F));
  return dates;
}

class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders.Ok());
    orvtest::UseProgramFonts();
    client = CreateHistoryClient();
    ASSERT_NE(client, nullptr);
    engine = CreateQuoteEngine();
    ASSERT_NE(engine, nullptr);
    SetTradeDate(1, 20240315);
    SetTradeDate(2, 20240315);
    folders.WriteData("res/boardconfig.json", simhttp::BuildBoardConfig("", simhttp::SimHttpScenario{}));
    LoadBoardConfig();
    ASSERT_NE(FindBoard(1104), nullptr);
    ASSERT_TRUE(owner.Make());
  }
  void TearDown() override {
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    if (server) server->Stop();
    FreeHistoryClient(client);
    FreeQuoteEngine(engine);
    FreeBoardConfig();
  }
  void SetTradeDate(int market, int date) {
    MarketStateTable& t = engine->savedMarkets;
    for (int i = 0; i < t.count; ++i)
      if (t.entries[i].id == market) {
        t.entries[i].date = date;
        return;
      }
    t.entries[t.count++] = MarketState{static_cast<uint8_t>(market), date, 0};
  }
  void Store(const char* code, int market, std::vector<DayBar> bars) {
    ASSERT_GT(MergeDayStoreBars(HistoryStoreFor(client, market), code, market, bars.data(),
                                static_cast<int>(bars.size())),
              0);
  }
  // Starts the history server with these categories and points "DownCenter"
  // at it. holdAfter >= 0: each stream stops after that many stocks until 取消.
  void Serve(std::map<int64_t, std::vector<simbroker::BarStock>> categories, int32_t resultCode = -1,
             int holdAfter = -1) {
    simbroker::HistoryServerOptions options;
    options.categories = std::move(categories);
    options.resultCode = resultCode;
    options.holdAfter = holdAfter;
    server = std::make_unique<simbroker::HistoryServer>(options, simbroker::StockDataset{});
    ASSERT_TRUE(server->Start());
    simhttp::SimHttpLayout layout = folders.Server().Layout();
    layout.historyPort = server->Port();
    folders.WriteData("res/server.data", simhttp::BuildServerDirectory(layout, 0));
    LoadServerList();
  }
  void Open() {
    dlg = std::make_unique<CDownLoadDlg>(&owner);
    dlg->SetHistoryClient(client);
    dlg->SetQuoteEngine(engine);
    ASSERT_TRUE(dlg->Create(kTemplate, &owner));
    dlg->ShowWindow(SW_SHOW);
    desk.RunUntilIdle();
  }
  HWND Page(int id) { return ::GetDlgItem(dlg->DayPage().m_hWnd, id); }
  // Checks only the listed categories and asks for the recent days.
  void Choose(std::vector<int> categories, const WCHAR* days) {
    for (int i = 0; i < kDownloadCategoryCount; ++i)
      dlg->DayPage().m_list.SetCheck(i, std::find(categories.begin(), categories.end(), i) != categories.end());
    if (days) {
      ClickItem(desk, dlg->DayPage().m_hWnd, kRecent);
      ::SetWindowTextW(Page(kDaysEdit), days);
    }
  }
  void Click(int id) { ClickItem(desk, dlg->m_hWnd, id); }
  bool Idle() { return !dlg->Downloading() && ::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, kStart)); }
  WString ButtonText(int id) { return GetWindowTextString(::GetDlgItem(dlg->m_hWnd, id)); }
  std::vector<WString> BoxTexts() {
    std::vector<WString> out;
    for (const auto& b : desk.Boxes()) out.push_back(b.text);
    return out;
  }
  void ClickTab(int i) {
    RECT r{};
    dlg->Tabs().GetItemRect(i, &r);
    desk.Click(dlg->Tabs().m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    desk.RunUntilIdle();
  }

  shelltest::BrokerageFolders folders;
  TestApp app;
  TestDesktop desk;
  RecordingWindow owner{WM_APP, WM_APP};
  HistoryClient* client = nullptr;
  QuoteEngine* engine = nullptr;
  std::unique_ptr<simbroker::HistoryServer> server;
  std::unique_ptr<CDownLoadDlg> dlg;
};

TEST_F(DownloadTest, NumberOfDaysFromTheStoredBars) {
  // Stored: a Shanghai main-board stock 14 days behind, a Shenzhen one 24
  // days behind, and a ChiNext stock (Shenzhen) 10 days behind its market's
  // date, while Shanghai's date is later still.
  Store("600000", 1, {Bar(20240229, 10), Bar(20240301, 10)});
  Store("000001", 2, {Bar(20240220, 10)});
  Store("300001", 2, {Bar(20240305, 10)});
  SetTradeDate(1, 20240315);
  SetTradeDate(2, 20240315);
  const BoardRecord* mainBoard = FindBoard(1104);
  const BoardRecord* chiNext = FindBoard(1106);
  const BoardRecord* smallBoard = FindBoard(1105);
  ASSERT_TRUE(mainBoard && chiNext && smallBoard);
  struct Case {
    const char* name;
    const BoardRecord* board;
    bool allDays;
    int recent;
    int trade1;
    int expected;
  } cases[] = {
      {"every day", mainBoard, true, 10, 20240315, 730},
      {"no board", nullptr, false, 10, 20240315, 10},
      {"no stored stock", smallBoard, false, 10, 20240315, 10},
      {"largest lag reaches N", mainBoard, false, 10, 20240315, 24 + 30},
      {"largest lag equals N", mainBoard, false, 24, 20240315, 24 + 30},
      {"largest lag below N", mainBoard, false, 25, 20240315, 25},
      // Measured in the Shenzhen store with Shenzhen's date: 10 days, not
      // the 27 Shanghai's date would give, and found at all.
      {"Shenzhen category", chiNext, false, 5, 20240401, 10 + 30},
      {"nothing asked", smallBoard, false, 0, 20240315, 0},
  };
  for (const Case& c : cases) {
    SetTradeDate(1, c.trade1);
    EXPECT_EQ(ComputeDownloadDays(c.board, c.allDays, c.recent, client, engine), c.expected) << c.name;
  }
  // The index board lists 7-byte entries (code, market digit).
  Store("399006", 2, {Bar(20240215, 10)});
  SetTradeDate(1, 20240315);
  EXPECT_EQ(ComputeDownloadDays(FindBoard(99992008), false, 10, client, engine), 29 + 30);
  EXPECT_EQ(DaysBetween(20231231, 20240301), 61);
  EXPECT_EQ(DaysBetween(0, 20240301), 0);
}

TEST_F(DownloadTest, ConsecutiveEntriesOfAStockAreMergedOnce) {
  // A stored series of ten days; two entries of one stock, day 3 then day
  // 1. Merged together they replace days 1 to 3 (day 2 goes); merged one
  // after the other, day 2 would stay.
  std::vector<DayBar> stored;
  for (int d = 1; d <= 10; ++d) stored.push_back(Bar(20240300 + d, 10));
  Store("600000", 1, stored);
  DayBarCollector collector(client);
  const DayBar first[] = {Bar(20240303, 11)};
  const DayBar second[] = {Bar(20240301, 12)};
  const DayBar other[] = {Bar(20240308, 20)};
  collector.Add(Key("600000", 1), first, 1);
  collector.Add(Key("600000", 1), second, 1);
  EXPECT_EQ(StoredDates(client, "600000", 1).size(), 10u);  // nothing merged yet
  collector.Add(Key("000001", 2), other, 1);  // another stock: the first is merged
  EXPECT_EQ(StoredDates(client, "600000", 1),
            (std::vector<int>{20240301, 20240303, 20240304, 20240305, 20240306, 20240307, 20240308, 20240309,
                              20240310}));
  ReadDayStoreBars(HistoryStoreFor(client, 1), "600000", 1, &stored);
  EXPECT_EQ(stored[0].close, 12);
  EXPECT_EQ(stored[1].close, 11);
  EXPECT_EQ(stored[2].close, 10);
  EXPECT_EQ(StoredDates(client, "000001", 2).size(), 0u);
  // The end merges the last stock into the Shenzhen store and records its
  // last bar's time there.
  collector.Finish();
  EXPECT_EQ(StoredDates(client, "000001", 2), std::vector<int>{20240308});
  EXPECT_EQ(client->szStore->header.lastBarTime, Packed(20240308));
  EXPECT_EQ(client->shStore->header.lastBarTime, 0u);
  // Cleared entries are never merged.
  collector.Add(Key("600001", 1), other, 1);
  collector.Clear();
  collector.Finish();
  EXPECT_TRUE(StoredDates(client, "600001", 1).empty());
}

TEST_F(DownloadTest, FirstStateAndTheTimeSpanChoice) {
  Open();
  EXPECT_EQ(dlg->Tabs().GetItemCount(), 2);
  EXPECT_EQ(dlg->Tabs().GetCurSel(), 0);
  EXPECT_TRUE(dlg->DayPage().IsWindowVisible());
  EXPECT_FALSE(dlg->ManagePage().IsWindowVisible());
  EXPECT_EQ(::GetParent(dlg->DayPage().m_hWnd), dlg->Tabs().m_hWnd);
  CRect page, tab;
  dlg->DayPage().GetWindowRect(&page);
  dlg->Tabs().GetWindowRect(&tab);
  EXPECT_EQ(page.left - tab.left, 3);
  EXPECT_EQ(page.top - tab.top, 22);
  EXPECT_EQ(tab.right - page.right, 3);
  EXPECT_EQ(tab.bottom - page.bottom, 4);
  EXPECT_FALSE(dlg->GetStyle() & (WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
  ASSERT_EQ(dlg->DayPage().m_list.GetItemCount(), kDownloadCategoryCount);
  for (int i = 0; i < kDownloadCategoryCount; ++i) {
    EXPECT_EQ(dlg->DayPage().m_list.GetItemText(i, 0), WString(kDownloadCategories[i].name));
    EXPECT_TRUE(dlg->DayPage().IsCategoryChecked(i));
  }
  EXPECT_EQ(GetWindowTextString(Page(kDaysEdit)), u"10");
  EXPECT_FALSE(::IsWindowEnabled(Page(kDaysEdit)));
  EXPECT_TRUE(dlg->DayPage().IsAllDaysChecked());
  EXPECT_EQ(ButtonText(kStart), u"开始下载");
  EXPECT_EQ(ButtonText(kClose), u"关闭");
  desk.SavePng(dlg->m_hWnd, SnapshotFolder() + "download_first.png");
  // The two notes wrap in their width; no line starts with "，" or "。".
  {
    DrawnTextLog log;
    ::RedrawWindow(dlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    desk.RunUntilIdle();
    int lines = 0;
    for (HWND child = ::GetWindow(dlg->DayPage().m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (GetWindowTextString(child).size() < 20) continue;
      for (const DrawnText& line : log.InWindow(child)) {
        ++lines;
        ASSERT_FALSE(line.text.empty());
        EXPECT_NE(line.text.front(), u'，');
        EXPECT_NE(line.text.front(), u'。');
      }
    }
    EXPECT_GE(lines, 4) << "two notes of two lines or more";
  }

  // 下载最近 enables the edit, which takes digits only; 自动同步 again
  // disables it.
  ClickItem(desk, dlg->DayPage().m_hWnd, kRecent);
  EXPECT_FALSE(dlg->DayPage().IsAllDaysChecked());
  EXPECT_EQ(::IsDlgButtonChecked(dlg->DayPage().m_hWnd, kRecent), static_cast<UINT>(BST_CHECKED));
  EXPECT_TRUE(::IsWindowEnabled(Page(kDaysEdit)));
  ::SetFocus(Page(kDaysEdit));
  desk.Key(VK_END);
  desk.Type(u"5x");
  desk.RunUntilIdle();
  EXPECT_EQ(dlg->DayPage().RecentDays(), 105);
  ClickItem(desk, dlg->DayPage().m_hWnd, kAllDays);
  EXPECT_TRUE(dlg->DayPage().IsAllDaysChecked());
  EXPECT_EQ(::IsDlgButtonChecked(dlg->DayPage().m_hWnd, kRecent), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_FALSE(::IsWindowEnabled(Page(kDaysEdit)));

  // The second tab: the deletion page, 执行, no progress bar.
  ClickTab(1);
  EXPECT_FALSE(dlg->DayPage().IsWindowVisible());
  EXPECT_TRUE(dlg->ManagePage().IsWindowVisible());
  EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, kProgress)));
  EXPECT_EQ(ButtonText(kStart), u"执行");
  EXPECT_TRUE(dlg->ManagePage().IsDeleteAllChecked());
  desk.SavePng(dlg->m_hWnd, SnapshotFolder() + "download_delete_page.png");
  ClickTab(0);
  EXPECT_EQ(ButtonText(kStart), u"开始下载");
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, kProgress)));
}

TEST_F(DownloadTest, TwoCategoriesFromTheHistoryServer) {
  // The main board serves one stock twice in a row; the B shares one stock.
  Serve({{1104, {Served("600000", 1), Served("600000", 1), Served("000001", 2)}},
         {1107, {Served("900901", 1)}},
         {1105, {Served("002001", 2)}}});
  Open();
  Choose({0, 1}, u"20");
  Click(kStart);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, kStart)));
  EXPECT_EQ(ButtonText(kClose), u"取消");
  ASSERT_TRUE(desk.RunUntil([&] { return !BoxTexts().empty(); }, 60000));
  desk.RunUntilIdle();
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"下载完成！"});
  EXPECT_EQ(desk.Boxes()[0].caption, u"提示信息");
  EXPECT_TRUE(Idle());
  EXPECT_EQ(ButtonText(kClose), u"关闭");
  EXPECT_EQ(dlg->StatusText(), u"下载完成！") << "not the last category's progress";
  EXPECT_EQ(dlg->ProgressPos(), 1);

  // Summary, then bars, per category, for the days asked.
  std::vector<std::pair<int64_t, int>> asked;
  for (const simbroker::HistoryRequest& r : server->Requests())
    if (r.type == 8) {
      asked.emplace_back(r.listId, r.step);
      EXPECT_EQ(r.count, 20);
      EXPECT_EQ(r.kind, 33);
    }
  EXPECT_EQ(asked, (std::vector<std::pair<int64_t, int>>{{1104, 1}, {1104, 2}, {1107, 1}, {1107, 2}}));

  // The stores hold the served bars, also read again from the files.
  HistoryClient* reopened = CreateHistoryClient();
  for (const auto& [code, market] : std::vector<std::pair<const char*, int>>{{"600000", 1}, {"000001", 2}, {"900901", 1}}) {
    const std::vector<simbroker::WireBar> served =
        simbroker::HistoryBarsFor(Served(code, market), 20, simbroker::HistoryServerOptions{}.lastDate, 1);
    std::vector<DayBar> bars;
    ASSERT_EQ(ReadDayStoreBars(HistoryStoreFor(reopened, market), code, market, &bars), 20) << code;
    EXPECT_EQ(bars.front().time, served.front().time) << code;
    EXPECT_EQ(bars.back().time, served.back().time) << code;
  }
  EXPECT_TRUE(StoredDates(reopened, "002001", 2).empty());  // not checked
  // The newest-bar time is recorded in the store of each category's last stock.
  EXPECT_NE(reopened->shStore->header.lastBarTime, 0u);
  EXPECT_NE(reopened->szStore->header.lastBarTime, 0u);
  FreeHistoryClient(reopened);
}

TEST_F(DownloadTest, RefusalsEmptyChoicesAndSkippedCategories) {
  struct Case {
    int32_t resultCode;
    const WCHAR* text;
  } cases[] = {{-16, u"没有登录！"}, {-14, u"没有登录！"}, {-15, u"没有leve2权限！"}};
  for (const Case& c : cases) {
    Serve({{1104, {Served("600000", 1)}}}, c.resultCode);
    Open();
    const size_t before = desk.Boxes().size();
    Click(kStart);
    ASSERT_TRUE(desk.RunUntil([&] { return desk.Boxes().size() > before; }, kWaitMs)) << WideToUtf8(c.text);
    desk.RunUntilIdle();
    EXPECT_EQ(desk.Boxes().size(), before + 1);
    EXPECT_EQ(desk.Boxes().back().text, c.text);
    EXPECT_EQ(desk.Boxes().back().caption, u"提示");
    EXPECT_TRUE(Idle());
    EXPECT_EQ(ButtonText(kClose), u"关闭");
    dlg->DestroyWindow();
    server->Stop();
  }

  // Nothing checked: asked to choose, no connection made.
  Serve({{1104, {Served("600000", 1)}}});
  Open();
  Choose({}, nullptr);
  size_t before = desk.Boxes().size();
  Click(kStart);
  desk.RunUntilIdle();
  ASSERT_EQ(desk.Boxes().size(), before + 1);
  EXPECT_EQ(desk.Boxes().back().text, u"请选择要下载的品种！");
  EXPECT_EQ(desk.Boxes().back().caption, u"提示信息");
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(server->Requests().empty());

  // A category whose number of days is below 1 is skipped without a
  // request; the download still ends.
  before = desk.Boxes().size();
  Choose({0}, u"0");
  Click(kStart);
  ASSERT_TRUE(desk.RunUntil([&] { return desk.Boxes().size() > before; }, kWaitMs));
  desk.RunUntilIdle();
  EXPECT_EQ(desk.Boxes().back().text, u"下载完成！");
  EXPECT_TRUE(Idle());
  for (const simbroker::HistoryRequest& r : server->Requests()) EXPECT_NE(r.type, 8);
}

TEST_F(DownloadTest, CancelKeepsWhatWasMergedAndTheTabsWaitForIt) {
  // The server stops after 50 of the 3000 stocks, so the download is still
  // running when 取消 comes, however fast the machine.
  std::vector<simbroker::BarStock> many;
  for (int i = 0; i < 3000; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "6%05d", i);
    many.push_back(Served(code, 1));
  }
  Serve({{1104, many}}, -1, 50);
  Open();
  Choose({0}, u"3");
  Click(kStart);
  ASSERT_TRUE(desk.RunUntil([&] { return dlg->Done() >= 3; }, 60000));

  // The deletion tab is refused while downloading.
  ClickTab(1);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"正在下载数据，请先取消!"});
  EXPECT_EQ(dlg->Tabs().GetCurSel(), 0);
  EXPECT_TRUE(dlg->DayPage().IsWindowVisible());
  desk.SavePng(dlg->m_hWnd, SnapshotFolder() + "download_running.png");

  Click(kClose);
  EXPECT_EQ(dlg->StatusText(), u"取消下载！");
  EXPECT_TRUE(Idle());
  EXPECT_EQ(ButtonText(kClose), u"关闭");
  EXPECT_EQ(dlg->ProgressPos(), 0);
  ASSERT_TRUE(desk.RunUntil([&] {
    for (const simbroker::HistoryRequest& r : server->Requests())
      if (r.type == 7) return true;
    return false;
  }, kWaitMs));
  // The first stocks were merged before 取消 and are still there, in the
  // reopened stores and in the files; the download did not finish.
  const int done = dlg->Done();
  EXPECT_LE(done, 50);
  EXPECT_EQ(StoredDates(client, "600000", 1).size(), 3u);
  HistoryClient* reopened = CreateHistoryClient();
  EXPECT_EQ(StoredDates(reopened, "600001", 1).size(), 3u);
  EXPECT_TRUE(StoredDates(reopened, "602999", 1).empty());
  FreeHistoryClient(reopened);
  desk.RunUntilIdle();
  EXPECT_EQ(dlg->StatusText(), u"取消下载！");  // late replies change nothing
  EXPECT_EQ(desk.Boxes().size(), 1u);

  // Idle again: the tabs switch, and 关闭 ends the dialog.
  ClickTab(1);
  EXPECT_EQ(dlg->Tabs().GetCurSel(), 1);
}

TEST_F(DownloadTest, DeletionAsksAndReopensEmptyStores) {
  Store("600000", 1, {Bar(20240301, 10)});
  Store("000001", 2, {Bar(20240301, 10)});
  Open();
  ClickTab(1);
  const std::string sh = client->shStore->path, sz = client->szStore->path;

  // Without 删除全部日线数据 checked, 执行 does nothing.
  ::CheckDlgButton(dlg->ManagePage().m_hWnd, kDeleteAll, BST_UNCHECKED);
  Click(kStart);
  EXPECT_TRUE(desk.Boxes().empty());
  ::CheckDlgButton(dlg->ManagePage().m_hWnd, kDeleteAll, BST_CHECKED);

  // The question answered Cancel keeps everything.
  desk.SetBoxAnswer(IDCANCEL);
  Click(kStart);
  EXPECT_EQ(BoxTexts(), std::vector<WString>{u"是否删除所有日线数据？"});
  EXPECT_EQ(desk.Boxes()[0].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
  EXPECT_EQ(StoredDates(client, "600000", 1).size(), 1u);
  EXPECT_FALSE(dlg->DayDataDeleted());

  // OK: both stores are empty files again, in memory and on disk.
  desk.SetBoxAnswer(IDOK);
  Click(kStart);
  EXPECT_EQ(BoxTexts(), (std::vector<WString>{u"是否删除所有日线数据？", u"是否删除所有日线数据？", u"删除成功!"}));
  EXPECT_TRUE(dlg->DayDataDeleted());
  EXPECT_TRUE(StoredDates(client, "600000", 1).empty());
  EXPECT_TRUE(StoredDates(client, "000001", 2).empty());
  EXPECT_EQ(std::filesystem::file_size(sh), static_cast<uintmax_t>(kDayStoreDataOffset));
  EXPECT_EQ(std::filesystem::file_size(sz), static_cast<uintmax_t>(kDayStoreDataOffset));
  // The stores take new bars afterwards.
  Store("600000", 1, {Bar(20240302, 10)});
  EXPECT_EQ(StoredDates(client, "600000", 1), std::vector<int>{20240302});
}

}  // namespace

}  // namespace download_dialog_test
