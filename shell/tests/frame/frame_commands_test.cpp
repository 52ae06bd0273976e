// The main frame's commands: menu entries, the fixed commands and their
// questions, web commands, pop-up pages with their companions, the trading
// program.
#include <algorithm>
#include <cstring>

#include "controls/dialog_base.h"
#include "shell/about_box.h"
#include "shell/tests/frame/frame_fixture.h"

namespace frametest {
namespace {

// A program the frame starts getting as far as its first file.
constexpr DWORD kProgramStartMs = 60000;

// ---------------------------------------------------------------------------
// Commands.

TEST_F(FrameTest, MenuEntriesCarryOutTheirUrls) {
  WriteMenu(kFrameMenus);
  MakeFrame();
  frame_->SendMessage(WM_MENU_COMMAND, 100002);  // goto::quote::main under "行情"
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "行情");

  frame_->SendMessage(WM_MENU_COMMAND, 100010);  // the first of two entries with this code
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "重复一");
  EXPECT_EQ(made_.helpers.back()->calls.at(2), "Navigate(http://127.0.0.1:1/first.html)");

  frame_->SendMessage(WM_MENU_COMMAND, 100003001);  // parameters appended, starting the query
  desk_->RunUntilIdle();
  const std::string navigate = made_.helpers.back()->calls.at(2);
  EXPECT_NE(navigate.find("n1.html?userid="), std::string::npos) << navigate;
  EXPECT_NE(navigate.find("&sessionid="), std::string::npos) << navigate;

  frame_->SendMessage(WM_MENU_COMMAND, 100009);  // "战术" is no market title: the form's own
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "战术看盘");

  made_.log.clear();
  frame_->SendMessage(WM_MENU_COMMAND, 100012);
  desk_->RunUntilIdle();
  EXPECT_EQ(SelectedTab(), "大盘分析");
  EXPECT_EQ(CountInLog("行情.ClearPendingIndexCode"), 1u);
  EXPECT_EQ(CountInLog("行情.message(20006,0,0)"), 1u);

  // goto::trade: the panel hides when shown; else, with no host terminal
  // beside the program, the built-in trade window opens without a stock.
  made_.trade->ShowTrade(Key("600000", 1, 2), 0);
  frame_->SendMessage(WM_MENU_COMMAND, 100011);
  EXPECT_FALSE(made_.trade->IsTradeShown());
  made_.trade->calls.clear();
  frame_->SendMessage(WM_MENU_COMMAND, 100011);
  EXPECT_TRUE(made_.trade->IsTradeShown());
  EXPECT_EQ(made_.trade->calls, (std::vector<std::string>{"ShowTrade(,0,0,0)"}));
  EXPECT_TRUE(desk_->Boxes().empty());
}

TEST_F(FrameTest, LongInfoAddressesAreCutWithoutOverrun) {
  const std::string address = "http://127.0.0.1:1/" + std::string(3000, 'a');
  WriteMenu(R"({"menus":[{"resourceName":"长","resourceCode":"300001","url":"goto::info::)" + address +
            R"(::userid,sessionid"}]})");
  MakeFrame();
  frame_->SendMessage(WM_MENU_COMMAND, 300001);
  desk_->RunUntilIdle();
  const std::string navigate = made_.helpers.back()->calls.at(2);
  EXPECT_EQ(navigate.size(), std::string("Navigate()").size() + 1023);
}

TEST_F(FrameTest, FixedCommandsAskTheirQuestions) {
  MakeFrame();
  struct Case {
    UINT id;
    int answer;
    const char16_t* text;
    const char16_t* dialog;  // the title of the dialog the command opens, or null
  };
  const Case cases[] = {{5002, IDCANCEL, u"是否修复数据字典?", nullptr},
                        {5002, IDOK, u"是否修复数据字典?", u"数据修正"},
                        {5003, IDOK, nullptr, u"导入自选股"},
                        {5004, IDOK, nullptr, u"数据管理中心"},
                        {5010, IDCANCEL, u"是否退出系统？", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const size_t boxes = desk_->Boxes().size();
    desk_->SetBoxAnswer(c.answer);
    // The dialogs run modally: closed with Escape.
    if (c.dialog) {
      desk_->Until([&c] { return ::FindWindowW(nullptr, c.dialog) != nullptr; });
      desk_->Then([&] { desk_->Key(VK_ESCAPE); });
    }
    OpenedWindows opened;
    frame_->SendMessage(WM_MENU_COMMAND, c.id);
    if (c.text != nullptr) {
      ASSERT_EQ(desk_->Boxes().size(), boxes + 1);
      EXPECT_EQ(desk_->Boxes().back().text, c.text);
    }
    EXPECT_EQ(opened.Titles(), c.dialog ? std::vector<std::u16string>{c.dialog} : std::vector<std::u16string>{});
    EXPECT_FALSE(desk_->StepsTimedOut());
  }
  // 5009: the about box, closed with Enter.
  {
    desk_->Then([&] { desk_->Key(VK_RETURN); });
    OpenedWindows opened;
    frame_->SendMessage(WM_MENU_COMMAND, 5009);
    EXPECT_EQ(opened.Titles(), std::vector<std::u16string>{AboutBoxCaption()});
  }
  // 5006 and 5012 to 5019 do nothing.
  {
    OpenedWindows opened;
    for (UINT id : {5006u, 5012u, 5015u, 5019u}) frame_->SendMessage(WM_MENU_COMMAND, id);
    desk_->RunUntilIdle();
    EXPECT_TRUE(opened.Titles().empty());
  }
  EXPECT_EQ(frame_->Tabs().size(), 1u);

  // 5010 with OK: WM_CLOSE ends the loop.
  desk_->SetBoxAnswer(IDOK);
  frame_->SendMessage(WM_MENU_COMMAND, 5010);
  MSG m{};
  bool quit = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) quit = quit || m.message == WM_QUIT;
  EXPECT_TRUE(quit);
  EXPECT_TRUE(::IsWindow(frame_->GetSafeHwnd()));
}

// 5004 runs the day-bar download dialog; deleting the day stores there has
// the stock page reload its data once the dialog is closed.
TEST_F(FrameTest, DayBarDialogDeletionRefreshesTheStockPage) {
  MakeFrame();
  auto dialog = [] { return ::FindWindowW(nullptr, u"数据管理中心"); };
  auto clickIn = [&](HWND window, int x, int y) { desk_->Click(window, x, y); };
  auto clickItem = [&](int id) {
    HWND item = ::GetDlgItem(dialog(), id);
    RECT r{};
    ::GetClientRect(item, &r);
    clickIn(item, r.right / 2, r.bottom / 2);
  };
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    desk_->SetBoxAnswer(IDOK);
    const size_t boxes = desk_->Boxes().size();
    desk_->Until([&] { return dialog() != nullptr; });
    if (remove) {
      desk_->Then([&] {
        HWND tabs = ::GetDlgItem(dialog(), 1087);
        RECT r{};
        ::SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        clickIn(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
      });
      desk_->Then([&] { clickItem(1081); });
    }
    desk_->Then([&] { clickItem(1094); });
    OpenedWindows opened;
    frame_->SendMessage(WM_MENU_COMMAND, 5004);
    EXPECT_EQ(opened.Titles().at(0), u"数据管理中心");
    EXPECT_EQ(desk_->PendingSteps(), 0u);
    const auto& calls = made_.quote->calls;
    const bool refreshed = std::find(calls.begin(), calls.end(), "RefreshStockPage") != calls.end();
    EXPECT_EQ(refreshed, remove);
    if (remove) {
      ASSERT_EQ(desk_->Boxes().size(), boxes + 2);
      EXPECT_EQ(desk_->Boxes().back().text, u"删除成功!");
    } else {
      EXPECT_EQ(desk_->Boxes().size(), boxes);
    }
  }
}

TEST_F(FrameTest, WebCommandsAndMalformedOnes) {
  MakeFrame();
  const size_t tabs = frame_->Tabs().size();
  {
    OpenedWindows opened;
    for (const char* text : {"goto::quote", "goto::quote::min", "goto::quote::min,600000", "goto::popwindow::a::b",
                             "http://x", "", "goto::", "goto::trade::hold,600000,1", "::::::", "goto::quote::x,1,1"}) {
      SCOPED_TRACE(text);
      frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText(text)));
    }
    desk_->RunUntilIdle();
    EXPECT_TRUE(opened.Titles().empty());
  }
  EXPECT_EQ(frame_->Tabs().size(), tabs);
  EXPECT_EQ(frame_->Popups().Find("a"), nullptr);
  EXPECT_TRUE(desk_->Boxes().empty());
  EXPECT_TRUE(made_.quote->received.empty());

  // min while the home page is in front: the quote view first, then the stock.
  made_.log.clear();
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::min,600000,1")));
  desk_->RunUntilIdle();
  EXPECT_TRUE(made_.quote->IsWindowVisible());
  ASSERT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(made_.quote->received[0].wParam, 1u);
  EXPECT_EQ(made_.quote->received[0].code, "600000");
  EXPECT_EQ(made_.quote->received[0].market, 1);

  // market 0: a command code ("600000" is none: nothing reaches the view).
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::kline,61,0")));
  desk_->RunUntilIdle();
  EXPECT_EQ(made_.quote->received.size(), 1u);
  EXPECT_EQ(CountInLog("行情.PostTableCommand(1001,1)"), 1u);

  // Pop-up pages and the buy notice.
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::popwindow::a::T1::http://p/")));
  CPopHtmlDlg* popup = frame_->Popups().Find("a");
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsWindowVisible());
  EXPECT_EQ(::GetWindowTextString(popup->GetSafeHwnd()), u"T1");
  EXPECT_EQ(popup->Helper().LastAddress(), u"http://p/");
  // Buy and sell from a page: the order page of the trade window for that
  // stock, no box.
  made_.trade->calls.clear();
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::trade::buy,600036,1")));
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::trade::sell,000001,2")));
  EXPECT_EQ(made_.trade->calls, (std::vector<std::string>{"ShowTrade(600036,1,0,0)", "ShowTrade(000001,2,0,1)"}));
  EXPECT_TRUE(desk_->Boxes().empty());
}

TEST_F(FrameTest, RelationOpensOnePopQuoteBesideAWindowOrCentred) {
  MakeFrame();
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,600000,1")));
  ASSERT_EQ(made_.popQuotes.size(), 1u);
  CRect rc;
  made_.popQuotes[0]->GetWindowRect(&rc);
  const int x = (GetSystemMetrics(SM_CXFULLSCREEN) - 310) / 2;
  const int y = (GetSystemMetrics(SM_CYFULLSCREEN) - 600) / 2;
  EXPECT_EQ(rc, CRect(x, y, x + 310, y + 600));
  EXPECT_EQ(made_.popQuotes[0]->calls.back(), "ShowStock(600000,1,0)");
  EXPECT_EQ(made_.popQuotes[0]->engine, made_.quote->Engine());

  CWnd page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0));
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,000001,2")),
                      reinterpret_cast<LPARAM>(page.GetSafeHwnd()));
  ASSERT_EQ(made_.popQuotes.size(), 2u);
  EXPECT_EQ(frame_->PopQuote(), static_cast<IPopQuote*>(made_.popQuotes[1]));  // the first was replaced
  CRect pageRc, quoteRc;
  page.GetWindowRect(&pageRc);
  made_.popQuotes[1]->GetWindowRect(&quoteRc);
  EXPECT_EQ(quoteRc.left, pageRc.right);
  EXPECT_EQ(quoteRc.top, pageRc.top);
  EXPECT_EQ(quoteRc.Height(), pageRc.Height());
  EXPECT_EQ(pageRc.left + (pageRc.Width() + 310) / 2, GetSystemMetrics(SM_CXSCREEN) / 2);
  page.DestroyWindow();
}

// A pop-up page docks its companion on every move, as the pop-up page does.
class DockingPage : public VexloDialog {
 public:
  DockingPage() : VexloDialog(0, nullptr) {}

 protected:
  void OnMove(int x, int y) override {
    VexloDialog::OnMove(x, y);
    DockCompanion();
  }
};

TEST_F(FrameTest, APopQuoteBesideAPopUpPageFollowsItAndClosesWithIt) {
  MakeFrame();
  DockingPage page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"page", WS_POPUP | WS_VISIBLE, CRect(100, 100, 900, 700), nullptr, 0));
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(HeapText("goto::quote::relation,600000,1")),
                      reinterpret_cast<LPARAM>(page.GetSafeHwnd()));
  ASSERT_EQ(made_.popQuotes.size(), 1u);
  CWnd* quote = made_.popQuotes[0];
  EXPECT_EQ(page.GetCompanion(), quote);

  // Dragged: the quote keeps to the page's right edge, its own width kept.
  page.MoveWindow(40, 30, 700, 500, TRUE);
  desk_->RunUntilIdle();
  CRect quoteRc;
  quote->GetWindowRect(&quoteRc);
  EXPECT_EQ(quoteRc, CRect(740, 30, 740 + 310, 530));

  // Closed: the quote goes with it.
  const HWND quoteWindow = quote->GetSafeHwnd();
  page.SendMessage(WM_CLOSE);
  desk_->RunUntilIdle();
  EXPECT_FALSE(::IsWindow(quoteWindow));
  if (page.GetSafeHwnd()) page.DestroyWindow();
}

TEST_F(FrameTest, PasswordPageOpensSmallAndLaterPopupsAtFullSize) {
  MakeFrame();
  frame_->SendMessage(WM_MENU_COMMAND, 5011);
  CPopHtmlDlg* popup = frame_->Popups().Find(PopupPages::kFramePopupName);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsWindowVisible());
  CRect rc;
  popup->GetWindowRect(&rc);
  EXPECT_EQ(rc.Size(), CSize(350, 250));
  frame_->OnPopHtml(u"http://x/", nullptr);
  EXPECT_EQ(frame_->Popups().Find(PopupPages::kFramePopupName), popup);
  popup->GetWindowRect(&rc);
  EXPECT_EQ(rc.Size(), CSize(800, 600));
  EXPECT_EQ(popup->Helper().LastAddress(), u"http://x/");
  EXPECT_EQ(popup->Helper().LastNewsHtml(), u"");
}

TEST_F(FrameTest, TradingTerminalStartsWhenPresent) {
  MakeFrame();
  const std::string folder = TradeProgramFolder();
  ASSERT_EQ(folder.rfind(top_, 0), 0u) << "the test's own folder, never the program folder";
  const std::string marker = top_ + "qarn-started";
  std::filesystem::create_directories(folder);
  const std::string program = folder + "Qarn";
  ASSERT_TRUE(WriteWholeFile(program, "", 0));
  const std::string script = "#!/bin/sh\ntouch '" + marker + "'\n";
  ASSERT_TRUE(WriteWholeFile(program, script.data(), script.size()));
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // Present: started, and the built-in trade window stays away (F12 too).
  frame_->StartTradeProgram();
  EXPECT_TRUE(desk_->Boxes().empty());
  desk_->RunUntil([&] { return std::filesystem::exists(marker); }, kProgramStartMs);
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove(marker);
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  desk_->RunUntil([&] { return std::filesystem::exists(marker); }, kProgramStartMs);
  EXPECT_TRUE(std::filesystem::exists(marker));
  EXPECT_TRUE(made_.trade->calls.empty());
  EXPECT_FALSE(made_.trade->IsTradeShown());
  // Present but not a program that starts: the box.
  std::filesystem::permissions(program, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  frame_->StartTradeProgram();
  ASSERT_EQ(desk_->Boxes().size(), 1u);
  EXPECT_EQ(desk_->Boxes()[0].text, u"未找到交易模块！");
  EXPECT_EQ(desk_->Boxes()[0].caption, u"调用交易程序失败");
  // Missing: the built-in trade window instead of the box; again, away.
  std::filesystem::remove_all(folder);
  frame_->StartTradeProgram();
  EXPECT_EQ(desk_->Boxes().size(), 1u);
  EXPECT_EQ(made_.trade->calls, (std::vector<std::string>{"ShowTrade(,0,0,0)"}));
  EXPECT_TRUE(made_.trade->IsTradeShown());
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  EXPECT_FALSE(made_.trade->IsTradeShown());
  EXPECT_EQ(made_.trade->calls.back(), "HideTrade");
}

}  // namespace
}  // namespace frametest
