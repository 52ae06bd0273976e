// The trade pages' pixels as a user sees them after going from page to
// page: what a page shows after the steps that led to it must be what the
// page paints from scratch. A page that leaves part of its area unpainted
// (under a see-through caption, say) shows there whatever an earlier page
// or window drew; a caption that repaints alone over its old text shows
// both texts.
#include <QImage>

#include <functional>

#include "trading/ui/change_pass_view.h"
#include "trading/ui/tests/trade_window_test_support.h"
#include "trading/ui/trade_deal_view.h"
#include "trading/ui/trade_query_view.h"

namespace trade_pages_paint_test {

namespace {

constexpr DWORD kWait = 20000;
constexpr QRgb kSmear = qRgb(255, 0, 255);

class TradePagesPaint : public trade_ui_test::TradeWindowFixture {
 protected:
  void SetUp() override {
    TradeWindowFixture::SetUp();
    LogIn();
    Settle();
  }
  CTradeQueryView* Query() { return dynamic_cast<CTradeQueryView*>(view->Panel()->QueryPage()); }
  CTradeDealView* Form() { return dynamic_cast<CTradeDealView*>(view->Panel()->OrderPage()); }
  // Until every request of the pages has been answered and handled.
  void Settle() {
    do {
      ASSERT_TRUE(desk->RunUntil(
          [&] { return Query()->RequestsInFlight() == 0 && Form()->InfoRequestsInFlight() == 0; }, kWait));
      desk->RunUntilIdle();
    } while (Query()->RequestsInFlight() > 0);
  }
  void Strip(UINT id) {
    desk->Advance(600);
    desk->Click(view->Panel()->Button(id)->m_hWnd, 10, 10);
    Settle();
  }
  void TypeCode(const WCHAR* code) {
    desk->Advance(600);
    desk->Click(Form()->GetDlgItem(CTradeDealView::kCodeEdit)->m_hWnd, 5, 5);
    desk->Key(VK_END);
    for (int i = 0; i < 6; ++i) desk->Key(VK_BACK);
    desk->Type(code);
    ASSERT_TRUE(desk->RunUntil([&] { return !Form()->GetDlgItem(CTradeDealView::kNameText)->GetWindowText().empty(); },
                               kWait));
    Settle();
  }
  // The trade window's pixels in the main window's picture.
  QImage TradePicture() {
    const CRect r = RectInMain(view.get());
    return desk->Snapshot(main.m_hWnd).copy(r.left, r.top, r.Width(), r.Height());
  }
  // The trade window as it paints itself from scratch: the main window's
  // picture drawn over first in a colour no page uses, then every window of
  // the trade window repainted.
  QImage RepaintedFromScratch() {
    CClientDC dc(&main);
    CRect client;
    main.GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(qRed(kSmear), qGreen(kSmear), qBlue(kSmear)));
    view->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    desk->RunUntilIdle();
    return TradePicture();
  }
  // What the page shows after the steps equals what it paints from scratch,
  // and that leaves nothing unpainted.
  void ExpectShownAsPainted(const char* step) {
    SCOPED_TRACE(step);
    const QImage shown = TradePicture();
    const QImage painted = RepaintedFromScratch();
    ASSERT_EQ(shown.size(), painted.size());
    int unpainted = 0, differing = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb s = shown.pixel(x, y) & 0xFFFFFF, p = painted.pixel(x, y) & 0xFFFFFF;
        if (p == (kSmear & 0xFFFFFF)) ++unpainted;
        if (s != p && differing++ == 0) first = QPoint(x, y);
      }
    EXPECT_EQ(unpainted, 0) << "pixels no window paints";
    EXPECT_EQ(differing, 0) << "pixels left from before, the first at " << first.x() << "," << first.y();
    if (unpainted || differing) {
      const std::string name = std::string("paint_") + step + ".png";
      shown.save(QString::fromStdString(trade_ui_test::SnapshotFolder() + "shown_" + name));
      painted.save(QString::fromStdString(trade_ui_test::SnapshotFolder() + "painted_" + name));
    }
  }
};

TEST_F(TradePagesPaint, EveryPageShowsWhatItPaints) {
  ExpectShownAsPainted("funds-after-login");
  Strip(CTradeInfoView::kBuyButton);
  ExpectShownAsPainted("buy-form");
  TypeCode(u"000001");
  ExpectShownAsPainted("buy-form-with-a-stock");
  TypeCode(u"600005");
  ExpectShownAsPainted("buy-form-with-another-stock");
  Strip(CTradeInfoView::kHoldingsButton);
  ExpectShownAsPainted("funds-after-the-buy-form");
  Strip(CTradeInfoView::kRefreshButton);
  ExpectShownAsPainted("funds-refreshed");
  view->Panel()->ShowBankPage(2);  // the bank list first, then the records page
  ASSERT_TRUE(desk->RunUntil([&] { return Query()->IsWindowVisible() && Query()->Page() == 9; }, kWait));
  Settle();
  ExpectShownAsPainted("transfer-records");
  Strip(CTradeInfoView::kHoldingsButton);
  ExpectShownAsPainted("funds-after-the-transfer-records");
  Strip(CTradeInfoView::kDealsButton);
  ExpectShownAsPainted("deal-history");
  desk->Advance(600);
  desk->Click(Query()->GetDlgItem(CTradeQueryView::kQueryButton)->m_hWnd, 5, 5);
  Settle();
  ExpectShownAsPainted("deal-history-asked");
  Strip(CTradeInfoView::kSellButton);
  ExpectShownAsPainted("sell-form");
  view->Panel()->ShowPasswordPage();
  Settle();
  ExpectShownAsPainted("password");
  Strip(CTradeInfoView::kTransferButton);
  ExpectShownAsPainted("transfer");
  Strip(CTradeInfoView::kCancelButton);
  ExpectShownAsPainted("cancel");
}

// Every page right after every other one, in a main window of the screen's
// size (1920 x 1080 and 1024 x 768), with a picture of each.
TEST_F(TradePagesPaint, EveryPageAfterEveryOtherOnTwoScreens) {
  struct Page {
    const char* name;
    std::function<void()> show;
  } pages[] = {
      {"buy", [&] { Strip(CTradeInfoView::kBuyButton); }},
      {"sell", [&] { Strip(CTradeInfoView::kSellButton); }},
      {"cancel", [&] { Strip(CTradeInfoView::kCancelButton); }},
      {"deal-history", [&] { Strip(CTradeInfoView::kDealsButton); }},
      {"funds", [&] { Strip(CTradeInfoView::kHoldingsButton); }},
      {"today-orders",
       [&] {
         view->Panel()->ShowQueryPage(1);
         Settle();
       }},
      {"transfer",
       [&] {
         Strip(CTradeInfoView::kTransferButton);  // the bank list first, once
         ASSERT_TRUE(desk->RunUntil([&] { return view->Panel()->BankPage()->Window()->IsWindowVisible(); }, kWait));
         Settle();
       }},
      {"transfer-records",
       [&] {
         view->Panel()->ShowBankPage(2);
         ASSERT_TRUE(desk->RunUntil([&] { return Query()->IsWindowVisible() && Query()->Page() == 9; }, kWait));
         Settle();
       }},
      {"password",
       [&] {
         view->Panel()->ShowPasswordPage();
         Settle();
       }},
  };
  for (const CSize screen : {CSize(1920, 1080), CSize(1024, 768)}) {
    main.MoveWindow(0, 0, screen.cx, screen.cy);
    main.SendMessage(WM_SIZE, 0, 0);  // the trade window along the bottom
    desk->RunUntilIdle();
    const std::string folder = trade_ui_test::SnapshotFolder() + "pages_" + std::to_string(screen.cx) + "x" +
                               std::to_string(screen.cy) + "/";
    CreateFolderTree(folder);
    for (const Page& before : pages)
      for (const Page& page : pages) {
        if (&before == &page) continue;
        const std::string name = std::string(page.name) + "_after_" + before.name;
        before.show();
        page.show();
        ASSERT_EQ(RectInMain(view.get()).Width(), screen.cx);
        ExpectShownAsPainted((std::to_string(screen.cx) + "x" + std::to_string(screen.cy) + "_" + name).c_str());
        TradePicture().save(QString::fromStdString(folder + name + ".png"));
      }
  }
}

// A caption whose text changes repaints alone, over the page's picture: a
// quote or a sum that changes shows the new text only.
TEST_F(TradePagesPaint, ACaptionRepaintedAloneShowsOnlyItsNewText) {
  struct Case {
    const char* name;
    std::function<void()> show;
    std::function<CWnd*()> caption;
  } cases[] = {
      {"funds line", [&] { Strip(CTradeInfoView::kHoldingsButton); },
       [&] { return Query()->GetDlgItem(CTradeQueryView::kSummary); }},
      {"date caption", [&] { Strip(CTradeInfoView::kDealsButton); },
       [&] { return Query()->GetDlgItem(CTradeQueryView::kDateCaption); }},
      {"order form's funds",
       [&] {
         Strip(CTradeInfoView::kBuyButton);
         TypeCode(u"600005");
       },
       [&] { return Form()->GetDlgItem(CTradeDealView::kFundsText); }},
      {"a volume of the five levels", [] {}, [&] { return Form()->LevelView().GetDlgItem(5060); }},
      {"a caption of the password page", [&] { view->Panel()->ShowPasswordPage(); },
       [&] { return view->Panel()->PasswordPage()->Window()->GetDlgItem(CChangePassView::kTypeCaption); }},
  };
  for (const Case& c : cases) {
    c.show();
    desk->RunUntilIdle();
    CWnd* caption = c.caption();
    ASSERT_NE(caption, nullptr) << c.name;
    ASSERT_TRUE(caption->IsWindowVisible()) << c.name;
    caption->SetWindowText(u"8");
    desk->RunUntilIdle();
    ExpectShownAsPainted(c.name);
  }
}

}  // namespace

}  // namespace trade_pages_paint_test
