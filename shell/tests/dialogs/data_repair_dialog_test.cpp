// The dictionary repair on the test desktop against the simulated
// brokerage's repair handler: the steps on the driven clock, the request
// frame, the reply replacing the downloaded rows in one transaction, and
// every failure leaving the rows as they were.
#include "shell/data_repair_dialog.h"

#include <sqlite3.h>

#include <QImage>

#include <atomic>
#include <functional>
#include <mutex>

#include "foundation/http_request.h"
#include "foundation/transport_timing.h"
#include "marketdata/code_dictionary.h"
#include "marketdata/quote_engine.h"
#include "shell/tests/dialogs/dialog_test_support.h"
#include "shell/tests/login_test_support.h"
#include "tools/simbroker/dictionary_service.h"
#include "tools/simbroker/stock_dataset.h"

namespace data_repair_dialog_test {

using namespace dialogtest;
using namespace data_repair_ids;

namespace {

simbroker::StockDataset Dataset() {
  simbroker::StockDataset data;
  std::string error;
  EXPECT_TRUE(simbroker::LoadStockDataset(simbroker::DefaultStockDatasetPath(), &data, &error)) << error;
  return data;
}

// What the /quote service answers: the repair handler, or a reply of the
// test's own.
struct QuoteAnswer {
  std::mutex lock;
  std::function<std::string(const std::string&)> answer;
  std::vector<std::string> bodies;
};

class DataRepairTest : public ::testing::Test {
 protected:
  DataRepairTest()
      : folders([this](simhttp::SimHttpOptions& o) {
          o.quoteHandler = [this](const std::string& body) {
            std::lock_guard<std::mutex> hold(quote.lock);
            quote.bodies.push_back(body);
            return quote.answer(body);
          };
        }) {}
  void SetUp() override {
    ASSERT_TRUE(folders.Ok());
    // The program's own time-outs: other tests of this process shorten them.
    SetTransportTimings(TransportTimings{});
    orvtest::UseProgramFonts();
    quote.answer = simbroker::DictionaryRepairHandler(data);
    ASSERT_EQ(sqlite3_open((folders.Data() + "repair.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, kDictionaryTableSchema, nullptr, nullptr, nullptr), SQLITE_OK);
    // Two rows of the program's own (type 0) and two downloaded ones.
    ASSERT_EQ(sqlite3_exec(db,
                           "insert into qdic values (1, 0, 'A00001', '自定一', 'ZDY');"
                           "insert into qdic values (2, 0, 'A00002', '自定二', 'ZDE');"
                           "insert into qdic values (1, 2, '999999', '旧股票', 'JGP');"
                           "insert into qdic values (2, 2, '888888', '旧股票二', 'JGPE');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_commit_hook(db, [](void* n) { return ++*static_cast<std::atomic<int>*>(n), 0; }, &commits);
    SetDictionaryDatabase(db);
    SaveDictionaryVersion("20240101", 8);
    engine = CreateQuoteEngine();
    ASSERT_NE(engine, nullptr);
    const std::string address = folders.Server().BaseUrl() + "/quote?userid=1";
    std::snprintf(engine->serviceAddress, sizeof(engine->serviceAddress), "%s", address.c_str());
  }
  void TearDown() override {
    SetDictionaryDatabase(nullptr);
    FreeQuoteEngine(engine);
    sqlite3_close(db);
  }
  int Rows(const char* where) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, (std::string("select count(*) from qdic where ") + where).c_str(), -1, &s, nullptr);
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
  }
  std::string Version() { return folders.ReadData("res/qver.data"); }
  // Runs the dialog modally through the steps, then waits for the reply and
  // the final step; the boxes it showed.
  INT_PTR RunToTheEnd(CDataRepairDlg& dlg) {
    desk.Until([&] { return dlg.m_hWnd != nullptr; });
    desk.Then([&] { desk.Advance(400); });
    desk.Then([&] { desk.Advance(400); });
    desk.Then([&] { desk.Advance(400); });
    desk.Until([&] { return dlg.RepairRequest() == 0 || !::IsWindow(dlg.m_hWnd); }, kWaitMs);
    desk.Then([&] { desk.Advance(400); });
    return dlg.DoModal();
  }

  QuoteAnswer quote;
  shelltest::BrokerageFolders folders;
  simbroker::StockDataset data = Dataset();
  TestApp app;
  TestDesktop desk;
  sqlite3* db = nullptr;
  std::atomic<int> commits{0};
  QuoteEngine* engine = nullptr;
};

TEST_F(DataRepairTest, StepsRequestAndReplyReplaceTheDownloadedRows) {
  CDataRepairDlg dlg;
  dlg.SetDatabase(db);
  dlg.SetQuoteEngine(engine);
  struct Seen {
    WString status;
    int step, progress;
  };
  std::vector<Seen> seen;
  auto look = [&] { seen.push_back({dlg.StatusText(), dlg.Step(), dlg.Progress()}); };
  desk.Until([&] { return dlg.m_hWnd != nullptr; });
  desk.Then([&] {
    look();
    EXPECT_TRUE(desk.SavePng(dlg.m_hWnd, SnapshotFolder() + "data_repair_start.png"));
    EXPECT_EQ(dlg.GetStyle() & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
    desk.Advance(399);
  });
  desk.Then([&] {
    EXPECT_EQ(dlg.Step(), 0) << "not before 400 ms";
    desk.Advance(1);
  });
  desk.Then([&] {
    look();
    EXPECT_EQ(Version(), "0");
    desk.Key(VK_RETURN);  // Enter does nothing
    desk.Advance(400);
  });
  desk.Then([&] {
    look();
    EXPECT_EQ(Rows("type != 0"), 2) << "the downloaded rows stay until the reply";
    folders.Scenario([](simhttp::SimHttpScenario& s) { s.silent = {"quote"}; });
    desk.Advance(400);
  });
  desk.Until([&] { return folders.Server().Requests("quote").size() == 1; }, kWaitMs);
  desk.Then([&] {
    look();
    EXPECT_TRUE(desk.SavePng(dlg.m_hWnd, SnapshotFolder() + "data_repair_requesting.png"));
    // Progress reports move the bar within 15..90.
    for (int p : {20, 60, 100}) {
      ::SendMessageW(dlg.m_hWnd, WM_REPAIR_REPLY, kRepairProgress, p);
      seen.push_back({u"", -1, dlg.Progress()});
    }
    desk.Key(VK_ESCAPE);  // abandons the held request
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(desk.StepsTimedOut());
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].status, u"删除本地版本信息文件...");
  EXPECT_EQ(seen[0].progress, 0);
  EXPECT_EQ(seen[1].status, u"清除本地数据库数据...");
  EXPECT_EQ(seen[1].progress, 5);
  EXPECT_EQ(seen[2].status, u"重新请求数据字典数据...");
  EXPECT_EQ(seen[2].progress, 10);
  EXPECT_EQ(seen[3].status, u"更新数据字典数据中...");
  EXPECT_EQ(seen[3].step, 3);
  // 15, then the request's own reports of what it sent (the reply is held).
  EXPECT_GE(seen[3].progress, 15);
  EXPECT_LE(seen[3].progress, 30);
  EXPECT_EQ(seen[4].progress, 30);
  EXPECT_EQ(seen[5].progress, 60);
  EXPECT_EQ(seen[6].progress, 90);
  // The request: the frame prefix, header type 1 and the version "0".
  const std::string body = folders.Server().Requests("quote").at(0).body;
  ASSERT_EQ(body.size(), 17u);
  EXPECT_EQ(body.substr(0, 6), std::string("\0\0\0\x0C\x01\x02", 6));
  EXPECT_EQ(body[9], 5);
  EXPECT_EQ(body[10], 1) << "request type 1";
  EXPECT_EQ(body.substr(14), std::string("\0\x01" "0", 3));
  // Abandoned: no reply reaches the dialog when the server lets it go, and
  // every row stays.
  EXPECT_EQ(dlg.RepairRequest(), 0);
  folders.Server().Stop();
  desk.RunUntil([] { return CountHttpRequestsForTesting() == 0; }, kWaitMs);
  desk.RunUntilIdle();
  EXPECT_TRUE(desk.Boxes().empty());
  EXPECT_EQ(Rows("1"), 4);
  EXPECT_EQ(commits, 0);
}

TEST_F(DataRepairTest, ARealReplyCompletesTheRepair) {
  CDataRepairDlg dlg;
  dlg.SetDatabase(db);
  dlg.SetQuoteEngine(engine);
  EXPECT_EQ(RunToTheEnd(dlg), IDCANCEL);
  EXPECT_FALSE(desk.StepsTimedOut());
  ASSERT_EQ(desk.Boxes().size(), 1u);
  EXPECT_EQ(desk.Boxes()[0].text, u"数据字典修复完成!");
  EXPECT_EQ(desk.Boxes()[0].caption, u"提示信息");
  EXPECT_EQ(Rows("type = 0 and code in ('A00001', 'A00002')"), 2) << "the program's own rows stay";
  EXPECT_EQ(Rows("code in ('999999', '888888')"), 0) << "the old downloaded rows are gone";
  EXPECT_GT(Rows("type != 0"), 10);
  EXPECT_EQ(commits, 1) << "one transaction";
  EXPECT_NE(Version(), "0");
  EXPECT_FALSE(Version().empty());
}

// Bad replies and a refused request: each shows its text, ends
// the dialog, and leaves every row as it was (nothing is committed).
TEST_F(DataRepairTest, FailedRepliesKeepEveryRow) {
  const auto real = simbroker::DictionaryRepairHandler(data);
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> answer;  // null: the server is gone
    const char16_t* text;
  };
  const Case cases[] = {
      {"marker byte other than 2",
       [&](const std::string& body) {
         std::string reply = real(body);
         reply.at(5) = 3;
         return reply;
       },
       u"数据字典修复失败!"},
      {"length longer than the body",
       [&](const std::string& body) {
         std::string reply = real(body);
         reply[0] = 0x7F;  // far beyond what follows
         return reply;
       },
       u"数据字典修复失败!"},
      {"length shorter than the body",
       [&](const std::string& body) {
         std::string reply = real(body);
         reply[3] = static_cast<char>(static_cast<unsigned char>(reply[3]) - 1);
         return reply;
       },
       u"数据字典修复失败!"},
      {"three bytes", [](const std::string&) { return std::string("\x00\x00\x00", 3); }, u"数据字典修复失败!"},
      {"refused", nullptr, u"连接服务器失败，请检查网络连接！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    if (c.answer) {
      std::lock_guard<std::mutex> hold(quote.lock);
      quote.answer = c.answer;
    } else {
      folders.Server().Stop();
    }
    const size_t boxes = desk.Boxes().size();
    CDataRepairDlg dlg;
    dlg.SetDatabase(db);
    dlg.SetQuoteEngine(engine);
    // The three steps on the driven clock; the reply (or its failure) then
    // ends the dialog by itself.
    desk.Until([&] { return dlg.m_hWnd != nullptr; });
    desk.Then([&] { desk.Advance(400); });
    desk.Then([&] { desk.Advance(400); });
    desk.Then([&] { desk.Advance(400); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(desk.StepsTimedOut());
    EXPECT_EQ(desk.PendingSteps(), 0u);
    ASSERT_EQ(desk.Boxes().size(), boxes + 1);
    EXPECT_EQ(desk.Boxes().back().text, c.text);
    EXPECT_EQ(desk.Boxes().back().caption, u"提示信息");
    EXPECT_EQ(Rows("1"), 4);
    EXPECT_EQ(Rows("code in ('999999', '888888')"), 2);
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(Version(), "0");
  }
}

// The server holds the request: the dialog waits the whole HTTP time-out
// (15 s on the driven clock, counted from the request), then shows the
// time-out text and ends; every row stays.
TEST_F(DataRepairTest, AHeldRequestTimesOutAfterTheHttpTimeOut) {
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.silent = {"quote"}; });
  CDataRepairDlg dlg;
  dlg.SetDatabase(db);
  dlg.SetQuoteEngine(engine);
  bool waiting = false;
  desk.Until([&] { return dlg.m_hWnd != nullptr; });
  desk.Then([&] { desk.Advance(400); });
  desk.Then([&] { desk.Advance(400); });
  desk.Then([&] { desk.Advance(400); });  // step 2 sends the request
  desk.Until([&] { return folders.Server().Requests("quote").size() == 1; }, kWaitMs);
  desk.Then([&] { desk.Advance(TransportTimings{}.httpTimeoutMs - 1); });
  desk.Then([&] {
    waiting = ::IsWindow(dlg.m_hWnd) && dlg.RepairRequest() != 0 && desk.Boxes().empty();
    desk.Advance(1);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(desk.StepsTimedOut());
  EXPECT_TRUE(waiting) << "still waiting a millisecond before the time-out";
  ASSERT_EQ(desk.Boxes().size(), 1u);
  EXPECT_EQ(desk.Boxes()[0].text, u"连接服务器超时，请检查网络连接！");
  EXPECT_EQ(desk.Boxes()[0].caption, u"提示信息");
  EXPECT_EQ(Rows("1"), 4);
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(Version(), "0");
}

TEST_F(DataRepairTest, WithoutADatabaseTheDeleteCannotBePrepared) {
  CDataRepairDlg dlg;
  dlg.SetQuoteEngine(engine);
  desk.Until([&] { return dlg.m_hWnd != nullptr; });
  desk.Then([&] { desk.Advance(400); });
  desk.Then([&] { desk.Advance(400); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(desk.Boxes().size(), 1u);
  EXPECT_EQ(desk.Boxes()[0].text, u"清除数据库失败!");
  EXPECT_EQ(Version(), "0");
  EXPECT_TRUE(folders.Server().Requests("quote").empty());
}

}  // namespace

}  // namespace data_repair_dialog_test
