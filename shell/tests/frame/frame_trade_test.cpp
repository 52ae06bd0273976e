// The real trade window inside the main frame, signed in to the simulated
// trade service: an order request from the stock page asks for the trade
// login, then shows the order form along the frame's bottom with the quote
// view shortened above it; a flash order opens the quick order dialog.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>

#include "platform/kernel/kernel_utf.h"
#include "shell/tests/frame/frame_fixture.h"
#include "tools/simbroker/trade/trade_service.h"
#include "trading/trade_requests.h"
#include "trading/trade_session.h"
#include "trading/ui/trade_deal_view.h"
#include "trading/ui/trade_info_view.h"
#include "trading/ui/trade_kj_deal_dlg.h"
#include "trading/ui/trade_login.h"
#include "trading/ui/trade_view.h"

namespace frametest {
namespace {

// The active window when it has the control id, else null.
HWND ActiveWith(UINT id) {
  HWND active = GetActiveWindow();
  return active && GetDlgItem(active, id) ? active : nullptr;
}

std::u16string ItemText(HWND dlg, UINT id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(dlg, id, text, 64);
  return text;
}

class FrameTradeTest : public FrameTest {
 protected:
  // A reply of the loopback trade service reaching the login dialog.
  static constexpr DWORD kWaitMs = 20000;

  void SetUp() override {
    FrameTest::SetUp();
    simtrade::TradeServiceOptions options;
    service_ = simtrade::RunTradeService(options);
    ASSERT_NE(service_, nullptr);
    const std::string line = simtrade::TradeServiceServerDataLine(options, simtrade::TradeServicePort(service_));
    ASSERT_TRUE(WriteDataFile("res\\server.data", line.data(), static_cast<int>(line.size())));
    LoadServerList();
  }
  void TearDown() override {
    FrameTest::TearDown();
    if (service_) simtrade::StopTradeService(service_);
  }

  void MakeTradeFrame() {
    FrameFactories f = RecordingFactories(&made_);
    f.tradeView = [this] {
      auto p = std::make_unique<CTradeView>();
      trade_ = p.get();
      return std::unique_ptr<ITradeView>(std::move(p));
    };
    MakeFrameWith(std::move(f));
    ASSERT_NE(trade_, nullptr);
    made_.quote->stockPageVisible = true;
    made_.quote->stockPageKey = Key("600001", 1, 2);  // a stock the trade service knows
  }

  // Queues the trade login through its dialog once it waits for input with
  // its code shown; meanwhile runs first in the step that signs in. The code
  // typed is the one on the dialog, as the user reads it: the service's last
  // code may be another request's (the cancelled login's, which can reach
  // the service after the next login's on a loaded machine).
  void QueueLogin(std::function<void()> meanwhile = nullptr) {
    desk_->Until([] {
      HWND dlg = ActiveWith(CTradeLogin::kCodeButton);
      return dlg && IsWindowEnabled(GetDlgItem(dlg, CTradeLogin::kCodeButton)) &&
             ItemText(dlg, CTradeLogin::kCodeButton).size() == 4;
    }, kWaitMs);
    desk_->Then([this, meanwhile] {
      if (meanwhile) meanwhile();
      HWND dlg = ActiveWith(CTradeLogin::kCodeButton);
      SetDlgItemTextW(dlg, CTradeLogin::kAccountEdit, u"880001");
      SetDlgItemTextW(dlg, CTradeLogin::kPasswordEdit, u"135790");
      SetDlgItemTextW(dlg, CTradeLogin::kCodeEdit, ItemText(dlg, CTradeLogin::kCodeButton).c_str());
      desk_->Key(VK_RETURN);
    });
  }

  // The service issues a code to a request no dialog waits on, as it does to
  // a cancelled login's request that reaches it after the next login's on a
  // loaded machine: another client of the service asks for one.
  void IssueAnotherCode() {
    struct Reply {
      std::mutex lock;
      std::condition_variable came;
      bool done = false;
    } reply;
    TradeSession* other = CreateTradeSession();
    ASSERT_EQ(LoadTradeAddressFromServerList(other), 1);
    TradeNotify notify = [](void* user, int, TradeReply* answer) {
      FreeTradeReply(answer);
      auto* r = static_cast<Reply*>(user);
      std::lock_guard<std::mutex> hold(r->lock);
      r->done = true;
      r->came.notify_all();
    };
    EXPECT_GT(RequestTradeCaptcha(other, notify, &reply, 0, 4, 0), 0);
    {
      std::unique_lock<std::mutex> hold(reply.lock);
      EXPECT_TRUE(reply.came.wait_for(hold, std::chrono::milliseconds(kWaitMs), [&] { return reply.done; }));
    }
    DestroyTradeSession(other);
  }

  // The message boxes asked for so far, for a failure's message.
  std::string BoxesSeen() const {
    std::string seen = "boxes:";
    for (const TestDesktop::Box& box : desk_->Boxes()) seen += " \"" + WideToUtf8(box.text) + "\"";
    return seen;
  }

  CTradeView* trade_ = nullptr;
  simtrade::TradeService* service_ = nullptr;
};

TEST_F(FrameTradeTest, OrdersFromTheStockPageReachTheRealTradeWindow) {
  MakeTradeFrame();

  // A flash order before the trade login is refused by the trade window.
  frame_->SendMessage(WM_QUICK_TRADE, kQuickFlashBuy);
  ASSERT_EQ(desk_->Boxes().size(), 1u);
  EXPECT_EQ(desk_->Boxes().back().text, u"只有登录交易才能进行闪电买入卖出！");
  EXPECT_FALSE(trade_->IsTradeShown());

  // A normal buy asks for the login, then shows the buy form for the stock
  // page's code along the bottom; the quote view ends one pixel into it.
  QueueLogin();
  frame_->SendMessage(WM_QUICK_TRADE, kQuickNormalBuy);
  ASSERT_FALSE(desk_->StepsTimedOut()) << BoxesSeen();
  desk_->RunUntilIdle();
  ASSERT_TRUE(trade_->IsTradeShown());
  EXPECT_EQ(trade_->GetPanelHeight(), CTradeView::kStartHeight);
  const int top = 71 + 1004 - 72 - CTradeView::kStartHeight;
  EXPECT_EQ(ChildRect(trade_), CRect(0, top, 1280, top + CTradeView::kStartHeight));
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, top + 1));
  EXPECT_EQ(trade_->Panel()->Button(CTradeInfoView::kBuyButton)->GetCheck(), 1);
  CWnd* order = trade_->Panel()->OrderPage()->Window();
  ASSERT_TRUE(order->IsWindowVisible());
  EXPECT_EQ(ItemText(order->m_hWnd, CTradeDealView::kCodeEdit), u"600001");
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(desk_->SavePng(frame_->m_hWnd, folder + "frame_trade_order.png"));

  // Signed in, a flash sell opens the quick order dialog for the stock.
  HWND quick = nullptr;
  desk_->Until([&] { return (quick = ActiveWith(CTradeKJDealDlg::kOrderButton)) != nullptr; });
  desk_->Then([&] {
    EXPECT_EQ(ItemText(quick, CTradeKJDealDlg::kCodeText), u"600001");
    EXPECT_EQ(ItemText(quick, CTradeKJDealDlg::kOrderButton), u"卖出");
    desk_->Key(VK_ESCAPE);
  });
  frame_->SendMessage(WM_QUICK_TRADE, kQuickFlashSell);
  EXPECT_FALSE(desk_->StepsTimedOut());
  EXPECT_EQ(desk_->Boxes().size(), 1u);

  // Hidden again, the quote view takes the whole page.
  trade_->HideTrade();
  desk_->RunUntilIdle();
  EXPECT_FALSE(trade_->IsWindowVisible());
  EXPECT_EQ(ChildRect(made_.quote), CRect(0, 71, 1280, 1004));
}

// The login takes the code its dialog shows, whatever the service issued
// since to requests no dialog waits on.
TEST_F(FrameTradeTest, TheTradeLoginTakesTheCodeItsDialogShows) {
  MakeTradeFrame();
  QueueLogin([this] { IssueAnotherCode(); });
  frame_->SendMessage(WM_QUICK_TRADE, kQuickNormalBuy);
  ASSERT_FALSE(desk_->StepsTimedOut()) << BoxesSeen();
  EXPECT_TRUE(trade_->IsTradeShown());
  EXPECT_TRUE(desk_->Boxes().empty()) << BoxesSeen();
}

// No host trading terminal beside the program: 交易, F12 and a page's buy or
// sell reach the built-in trade window (login first) instead of a box.
TEST_F(FrameTradeTest, TradeCommandsOpenTheBuiltInTradeWindowWithoutAHostTerminal) {
  WriteMenu(R"({"menus":[{"resourceName":"交易","resourceCode":"100011","url":"goto::trade"}]})");
  MakeTradeFrame();
  ASSERT_FALSE(std::filesystem::exists(TradeProgramFolder()));
  made_.quote->stockPageVisible = false;

  // The login cancelled: nothing shown.
  desk_->Until([] { return ActiveWith(CTradeLogin::kCodeButton) != nullptr; });
  desk_->Then([this] { desk_->Key(VK_ESCAPE); });
  frame_->SendMessage(WM_MENU_COMMAND, 100011);
  ASSERT_FALSE(desk_->StepsTimedOut());
  EXPECT_FALSE(trade_->IsTradeShown());

  // Signed in: funds and holdings.
  QueueLogin();
  frame_->SendMessage(WM_MENU_COMMAND, 100011);
  ASSERT_FALSE(desk_->StepsTimedOut()) << BoxesSeen();
  desk_->RunUntilIdle();
  ASSERT_TRUE(trade_->IsTradeShown());
  EXPECT_EQ(trade_->Panel()->Button(CTradeInfoView::kHoldingsButton)->GetCheck(), 1);
  EXPECT_TRUE(trade_->Panel()->QueryPage()->Window()->IsWindowVisible());

  // 交易 again hides it; F12 brings it back without a login, F12 hides it.
  frame_->SendMessage(WM_MENU_COMMAND, 100011);
  EXPECT_FALSE(trade_->IsTradeShown());
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  EXPECT_TRUE(trade_->IsTradeShown());
  frame_->SendMessage(WM_KEY_COMMAND, 0, kKeyF12);
  EXPECT_FALSE(trade_->IsTradeShown());

  // A page's sell: the sell form for that stock, waiting for the user.
  const std::string text = "goto::trade::sell,600001,1";
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  frame_->SendMessage(WM_WEB_COMMAND, reinterpret_cast<WPARAM>(copy));
  desk_->RunUntilIdle();
  ASSERT_TRUE(trade_->IsTradeShown());
  EXPECT_EQ(trade_->Panel()->Button(CTradeInfoView::kSellButton)->GetCheck(), 1);
  CWnd* order = trade_->Panel()->OrderPage()->Window();
  ASSERT_TRUE(order->IsWindowVisible());
  EXPECT_EQ(ItemText(order->m_hWnd, CTradeDealView::kCodeEdit), u"600001");
  EXPECT_TRUE(desk_->Boxes().empty());
}

}  // namespace
}  // namespace frametest
