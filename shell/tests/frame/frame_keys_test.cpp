// The main frame's keys and command codes, and stocks shown from them, from
// the keyboard search or from a page.
#include <sqlite3.h>

#include <cstring>

#include "shell/command_codes.h"
#include "shell/tests/frame/frame_fixture.h"
#include "stockpage/find_stock_view.h"

namespace frametest {
namespace {

// ---------------------------------------------------------------------------
// Keys and command codes.

TEST_F(FrameTest, LettersAndDigitsOpenTheWizardAtTheBottomRight) {
  MakeFrame();
  // A letter or digit key is typed into the new search as the keys after it
  // are (the loop's translation makes its character, A without Shift as a);
  // a key value without a key of its own (z) is given as the first text.
  struct Case {
    int key;
    char16_t shown;
  } const cases[] = {{'6', u'6'}, {96 + 6, u'6'}, {'A', u'a'}, {'z', u'z'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    frame_->SendMessage(WM_KEY_COMMAND, 0, c.key);
    desk_->RunUntilIdle();
    PlaceholderFindStockView* wizard = made_.wizards.back();
    EXPECT_EQ(frame_->Wizard(), static_cast<IFindStockView*>(wizard));
    EXPECT_EQ(wizard->searchText, std::u16string(1, c.shown));
    EXPECT_EQ(wizard->ownerFrame, frame_.get());
    EXPECT_EQ(wizard->database, frame_->Database());
    CRect frameRc, wizardRc;
    frame_->GetWindowRect(&frameRc);
    wizard->GetWindowRect(&wizardRc);
    EXPECT_EQ(wizardRc, CRect(frameRc.right - 240, frameRc.bottom - 240, frameRc.right, frameRc.bottom));
    EXPECT_TRUE(wizard->IsWindowVisible());
    wizard->ShowWindow(SW_HIDE);  // closed: the next key opens a new one
  }
  EXPECT_EQ(made_.wizards.size(), 4u);  // each key replaced the closed wizard
}

// A page of another process keeps the keyboard after its first key opened
// the search: the keys after it still come as commands, and each reaches
// the open search as typed there instead of opening a new one.
TEST_F(FrameTest, KeysThatComeAsCommandsWhileTheSearchIsOpenAreTypedIntoIt) {
  FrameFactories factories = RecordingFactories(&made_);
  std::vector<CFindStockView*> searches;
  factories.findStockView = [&searches] {
    auto search = std::make_unique<CFindStockView>();
    searches.push_back(search.get());
    return std::unique_ptr<IFindStockView>(std::move(search));
  };
  MakeFrameWith(std::move(factories));
  // The page sends each key once, letters as their virtual keys: each shows
  // once, whatever follows it (pinyin initials, digits, both).
  struct Case {
    const char* keys;
    std::u16string shown;
  } const cases[] = {{"PFYH", u"pfyh"}, {"601318", u"601318"}, {"GZMT", u"gzmt"}, {"ABCDEF", u"abcdef"},
                     {"Z0Y1", u"z0y1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const size_t made = searches.size();
    for (char key : std::string(c.keys)) frame_->PostMessage(WM_KEY_COMMAND, 0, key);
    desk_->RunUntilIdle();
    ASSERT_EQ(searches.size(), made + 1);
    EXPECT_EQ(searches.back()->Edit()->GetWindowText(), c.shown);
    EXPECT_TRUE(searches.back()->IsWindowVisible());
    // Once the search is closed, the next key opens a new one.
    searches.back()->ShowWindow(SW_HIDE);
  }
  frame_->SendMessage(WM_KEY_COMMAND, 0, 'B');
  desk_->RunUntilIdle();
  ASSERT_EQ(searches.size(), std::size(cases) + 1);
  EXPECT_EQ(searches.back()->Edit()->GetWindowText(), u"b");
}

TEST_F(FrameTest, FunctionKeysAndEscape) {
  MakeFrame();
  // F12 away from the stock page: trading (here the built-in trade window).
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  EXPECT_TRUE(made_.trade->IsTradeShown());
  made_.trade->HideTrade();
  // F6 from the home page: "行情" first, then the key to the view.
  made_.log.clear();
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF6);
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "行情");
  EXPECT_EQ(CountInLog("行情.message(4600,0,40117)"), 1u);
  // F12 on the stock page goes to the quote view.
  made_.quote->stockPageVisible = true;
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  desk_->RunUntilIdle();
  EXPECT_FALSE(made_.trade->IsTradeShown());
  EXPECT_TRUE(desk_->Boxes().empty());
  EXPECT_EQ(CountInLog("行情.message(4600,0,40123)"), 1u);
  // Esc only while the quote view is visible.
  frame_->SendMessage(WM_KEY_COMMAND, 0, VK_ESCAPE);
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.message(4600,0,27)"), 1u);
  frame_->ShowHomePage();
  frame_->SendMessage(WM_KEY_COMMAND, 0, VK_ESCAPE);
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.message(4600,0,27)"), 1u);
}

TEST_F(FrameTest, MainViewPostsFunctionKeysAndReplacesTheInputMethodKey) {
  MakeFrame();
  made_.quote->SetFocus();
  desk_->Key(VK_F1 + 2);  // F3
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.message(4600,0,40114)"), 1u);
  // 229 is replaced by the input method's key (0 here: nothing is typed).
  MSG msg{made_.quote->GetSafeHwnd(), WM_KEYDOWN, VK_PROCESSKEY, 0, 0, {}};
  EXPECT_FALSE(frame_->MainView().PreTranslateMessage(&msg));
  EXPECT_EQ(msg.wParam, 0u);
  // Message 4001 is re-posted to the frame as a view switch.
  frame_->MainView().SendMessage(WM_TABLEBAR_SELECT, 0, 1);
  desk_->RunUntilIdle();
  EXPECT_TRUE(made_.quote->IsWindowVisible());
}

TEST_F(FrameTest, CommandCodes) {
  MakeFrame();
  struct Case {
    const char* code;
    const char* call;  // expected quote-view call, or a posted key
  };
  const Case cases[] = {{"60", "行情.PostTableCommand(1000,1)"},  {"3", "行情.PostTableCommand(1002,0)"},
                        {"03", "行情.message(4600,0,40114)"},
                        {"61", "行情.PostTableCommand(1001,1)"},  {"1", "行情.PostTableCommand(1001,0)"},
                        {"0", "行情.PostTableCommand(1003,0)"},   {"612", "行情.PostTableCommand(1004,1)"},
                        {"80", "行情.ShowRankPage(1101,0)"},      {"85", "行情.ShowRankPage(160103,0)"},
                        {"90", "行情.ShowRankPage(1106,0)"},      {"91", "行情.ShowKLinePeriod(34)"},
                        {"96", "行情.ShowKLinePeriod(33)"},       {"98", "行情.ShowKLinePeriod(40)"},
                        {"09", "frame:40120"},                    {"05", "frame:40124"}};
  made_.quote->stockPageVisible = true;  // the posted function keys reach the view
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    made_.log.clear();
    frame_->RunCodeCommand(c.code);
    desk_->RunUntilIdle();
    made_.quote->stockPageVisible = true;
    const std::string expected =
        std::string(c.call).rfind("frame:", 0) == 0 ? "行情.message(4600,0," + std::string(c.call + 6) + ")" : c.call;
    EXPECT_EQ(CountInLog(expected), 1u);
  }
  // Every code the wizard offers from the dictionary does something.
  for (const command_codes::Named& command : command_codes::AllCommandCodes()) {
    if (command.code == "21" || command.code == "23") continue;  // FlashAndQuickTradeRefusals
    SCOPED_TRACE(command.code);
    made_.log.clear();
    frame_->RunCodeCommand(command.code.c_str());
    desk_->RunUntilIdle();
    made_.quote->stockPageVisible = true;
    EXPECT_FALSE(made_.log.empty());
  }
  for (const char* code : {"99", "5", "abc", "", "6x", "99999999999999", "-1"}) {
    SCOPED_TRACE(code);
    made_.log.clear();
    frame_->RunCodeCommand(code);
    desk_->RunUntilIdle();
    EXPECT_TRUE(made_.log.empty());
  }
}

// A period code switches the stock page in front and keeps its stock, under
// any market tab, and over the quote table opens the row in front without
// reloading the table (a reload puts the table on its default board); from
// another page it opens 行情 and the table's chosen row.
TEST_F(FrameTest, PeriodCodeKeepsTheStockPageInFront) {
  MakeFrame();
  struct Case {
    const char* name;
    const char* tab;     // the tab in front before the code; null: 首页
    bool stockPage;      // the quote view shows its stock page
    const char* code;
    const char* selectedAfter;
    bool tableShownAgain;  // 行情 opened first, which shows the quote table
  };
  const Case cases[] = {
      {"stock page under 行情", "行情", true, "91", "行情", false},
      {"stock page under the tactical board", "战术看盘", true, "95", "战术看盘", false},
      {"stock page under the stock pool", "股票池", true, "98", "股票池", false},
      {"quote table under 行情", "行情", false, "92", "行情", false},
      {"quote table under 行情, code 95", "行情", false, "95", "行情", false},
      {"the tactical board", "战术看盘", false, "95", "行情", true},
      {"a web tab", "网页", false, "94", "行情", true},
      {"home page", nullptr, false, "93", "行情", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tab == nullptr) {
      frame_->TabBar().AddTab(0, "首页");
    } else if (std::string(c.tab) == "网页") {
      frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/w"), c.tab);
    } else {
      frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), c.tab);
    }
    desk_->RunUntilIdle();
    made_.quote->stockPageVisible = c.stockPage;
    const size_t tabs = frame_->Tabs().size();
    made_.log.clear();
    frame_->RunCodeCommand(c.code);
    desk_->RunUntilIdle();
    EXPECT_EQ(SelectedTab(), c.selectedAfter);
    EXPECT_EQ(CountInLog("行情.ShowQuoteTableReload(1)"), c.tableShownAgain ? 1u : 0u);
    ASSERT_FALSE(made_.log.empty());
    EXPECT_EQ(made_.log.back().rfind("行情.ShowKLinePeriod(", 0), 0u) << made_.log.back();
    if (!c.tableShownAgain) {
      EXPECT_EQ(frame_->Tabs().size(), tabs);
    }
  }
}

TEST_F(FrameTest, FlashAndQuickTradeRefusals) {
  MakeFrame();
  struct Case {
    WPARAM request;  // 0: the command code
    const char* code;
    bool pageVisible;
    StockKey key;
    const char16_t* box;   // refusal, or null
    const char* tradeCall;
  };
  const Case cases[] = {
      {0, "21", false, Key("600000", 1, 2), u"当前界面不能操作闪电买入！", nullptr},
      {0, "23", false, Key("600000", 1, 2), u"当前界面不能操作闪电卖出！", nullptr},
      {0, "21", true, Key("600000", 1, 3), u"暂时不支持此类闪电买入！", nullptr},
      {0, "23", true, Key("600000", 5, 2), u"暂时不支持此类闪电卖出！", nullptr},
      {0, "21", true, Key("600000", 1, 2), nullptr, "QuickBuySell(0,600000,1,2)"},
      {0, "23", true, Key("000001", 2, 2), nullptr, "QuickBuySell(1,000001,2,2)"},
      {kQuickNormalBuy, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作普通买入！", nullptr},
      {kQuickNormalSell, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作普通卖出！", nullptr},
      {kQuickFlashBuy, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作闪电买入！", nullptr},
      {kQuickFlashSell, nullptr, false, Key("600000", 1, 2), u"当前界面不能操作闪电卖出！", nullptr},
      {kQuickNormalBuy, nullptr, true, Key("600000", 1, 1), u"暂时不支持此类普通买入！", nullptr},
      {kQuickNormalSell, nullptr, true, Key("600000", 3, 2), u"暂时不支持此类普通卖出！", nullptr},
      {kQuickFlashBuy, nullptr, true, Key("600000", 1, 0), u"暂时不支持此类闪电买入！", nullptr},
      {kQuickFlashSell, nullptr, true, Key("600000", 0, 2), u"暂时不支持此类闪电卖出！", nullptr},
      {kQuickFlashBuy, nullptr, true, Key("510050", 1, 3), nullptr, "QuickBuySell(0,510050,1,3)"},
      {kQuickFlashSell, nullptr, true, Key("600000", 1, 2), nullptr, "QuickBuySell(1,600000,1,2)"},
      {kQuickNormalBuy, nullptr, true, Key("600000", 1, 2), nullptr, "ShowTrade(600000,1,2,0)"},
      {kQuickNormalSell, nullptr, true, Key("000001", 2, 2), nullptr, "ShowTrade(000001,2,2,1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.request << " " << (c.code ? c.code : ""));
    made_.quote->stockPageVisible = c.pageVisible;
    made_.quote->stockPageKey = c.key;
    const size_t boxes = desk_->Boxes().size();
    const size_t calls = made_.trade->calls.size();
    if (c.code != nullptr)
      frame_->RunCodeCommand(c.code);
    else
      frame_->SendMessage(WM_QUICK_TRADE, c.request);
    if (c.box != nullptr) {
      ASSERT_EQ(desk_->Boxes().size(), boxes + 1);
      EXPECT_EQ(desk_->Boxes().back().text, c.box);
      EXPECT_EQ(desk_->Boxes().back().caption, u"提示");
      EXPECT_EQ(made_.trade->calls.size(), calls);
    } else {
      EXPECT_EQ(desk_->Boxes().size(), boxes);
      ASSERT_EQ(made_.trade->calls.size(), calls + 1);
      EXPECT_EQ(made_.trade->calls.back(), c.tradeCall);
    }
  }
}

// ---------------------------------------------------------------------------
// Stocks.

TEST_F(FrameTest, ShowStockChoosesTheTabAndPostsACopy) {
  MakeFrame();
  // A stock with nothing open: "行情".
  {
    auto* key = new StockKey(Key("600000", 1, 2));
    frame_->PostMessage(WM_SHOW_STOCK, 1, reinterpret_cast<LPARAM>(key));
  }
  desk_->RunUntilIdle();  // the frame frees its copy, the view frees the one it was posted
  EXPECT_EQ(SelectedTab(), "行情");
  ASSERT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(made_.quote->received[0].code, "600000");

  // An index while the tactical board is in front keeps the tab.
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>(made_.quote), "战术看盘");
  desk_->RunUntilIdle();
  frame_->OnShowStock(0, Key("000001", 1, 1));
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "战术看盘");

  // A stock while a web tab is in front: "行情".
  frame_->TabBar().AddTab(reinterpret_cast<std::uintptr_t>("http://127.0.0.1:1/w"), "网页");
  desk_->RunUntilIdle();
  frame_->OnShowStock(0, Key("600036", 1, 2));
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "行情");

  // Market 0, kind 0: a command code.
  made_.log.clear();
  frame_->OnShowStock(0, Key("61", 0, 0));
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.PostTableCommand(1001,1)"), 1u);
  EXPECT_EQ(made_.quote->received.size(), 3u);
}

TEST_F(FrameTest, LookupStockKindUsesBoundParametersAndTheLastMatchingMarket) {
  MakeFrame();
  sqlite3* db = frame_->Database();
  ASSERT_NE(db, nullptr);
  ASSERT_EQ(sqlite3_exec(db,
                         "delete from qdic;"
                         "insert into qdic (marketid, type, code, name, abb) values (1, 2, '600000', 'A', 'PFYH');"
                         "insert into qdic (marketid, type, code, name, abb) values (1, 1, '600001', 'B', 'PFZS');"
                         "insert into qdic (marketid, type, code, name, abb) values (2, 3, '600002', 'C', 'X');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  struct Case {
    const char* name;
    const char* code;
    int market;
    int kind;
    const char* codeAfter;
  };
  const Case cases[] = {{"exact", "600000", 1, 2, "600000"},
                        {"prefix, last row of the market (ordered by type)", "6000", 1, 2, "6000"},
                        {"initials upper-cased", "pfyh", 1, 2, "PFYH"},
                        {"other market", "600002", 2, 3, "600002"},
                        {"no row", "999999", 1, 0, "999999"},
                        {"quote character harmless", "6'--", 1, 0, "6'--"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char code[16];
    std::snprintf(code, sizeof code, "%s", c.code);
    EXPECT_EQ(LookupStockKind(db, code, c.market), c.kind);
    EXPECT_STREQ(code, c.codeAfter);
  }
  char code[] = "600000";
  EXPECT_EQ(LookupStockKind(nullptr, code, 1), 0);
  int rows = 0;
  sqlite3_exec(db, "select count(*) from qdic", [](void* n, int, char** v, char**) {
    *static_cast<int*>(n) = std::atoi(v[0]);
    return 0;
  }, &rows, nullptr);
  EXPECT_EQ(rows, 3);

  // The quote view's look-up: its copy, the kind filled in, posted on.
  auto* key = new StockKey(Key("pfyh", 1, 0));
  frame_->PostMessage(WM_FIND_STOCK_CODE, reinterpret_cast<WPARAM>(key));
  desk_->RunUntilIdle();
  ASSERT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(made_.quote->received[0].code, "PFYH");
  EXPECT_EQ(made_.quote->received[0].kind, 2);
}

TEST_F(FrameTest, RelayedMessagesAndSmallHandlers) {
  MakeFrame();
  EXPECT_EQ(frame_->SendMessage(WM_NAV_BACK, 300), 1);
  EXPECT_EQ(frame_->SendMessage(WM_NAV_FORWARD, 301), 1);
  EXPECT_EQ(frame_->SendMessage(WM_LIST_COMMAND_NOTICE), 1);
  EXPECT_EQ(frame_->SendMessage(WM_SET_STOCK_LIST, 7, 8), 0);
  EXPECT_EQ(frame_->SendMessage(WM_SHOW_INDEX_LIST, 0, 0), 0);
  desk_->RunUntilIdle();
  EXPECT_EQ(made_.quote->calls.back(), "message(20006,0,0)");
  EXPECT_EQ(frame_->SendMessage(WM_SHOW_BLOCK_STOCKS, 2, 88), 1);
  EXPECT_EQ(SelectedTab(), "行情");
  EXPECT_EQ(made_.quote->calls.back(), "ShowBlockStocks(88,2)");
  EXPECT_EQ(frame_->SendMessage(WM_OPEN_ANALYSIS_TAB), 1);
  EXPECT_EQ(SelectedTab(), "大盘分析");
  // F6 on the market analysis shows the main quote table: the tab bar
  // highlights "行情" and nothing is shown again.
  const size_t callsBefore = made_.quote->calls.size();
  EXPECT_EQ(frame_->SendMessage(WM_QUOTE_TABLE_SHOWN), 1);
  EXPECT_EQ(SelectedTab(), "行情");
  ASSERT_GE(frame_->TabBar().GetCurSel(), 0);
  EXPECT_STREQ(frame_->TabBar().GetTabTitle(frame_->TabBar().GetCurSel()), "行情");
  for (int i = 0; i < frame_->TabBar().GetTabCount(); ++i)
    EXPECT_EQ(frame_->TabBar().GetTabButton(i)->selected != 0, i == frame_->TabBar().GetCurSel()) << i;
  EXPECT_EQ(made_.quote->calls.size(), callsBefore) << "the table is not shown again";
  // The status bar's index parts run "03" and "04".
  made_.quote->stockPageVisible = true;
  frame_->SendMessage(WM_STATUS_DBLCLK, 0, 0);
  frame_->SendMessage(WM_STATUS_DBLCLK, 1, 0);
  desk_->RunUntilIdle();
  EXPECT_EQ(made_.quote->calls.back(), "message(4600,0,40115)");
  // Focus goes to the quote view.
  frame_->SendMessage(WM_SETFOCUS);
  EXPECT_EQ(::GetFocus(), made_.quote->GetSafeHwnd());
}

}  // namespace
}  // namespace frametest
