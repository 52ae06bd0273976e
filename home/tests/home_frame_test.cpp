// The native home page in the main frame's home tab: the frame makes it
// through its home-page factory, shows it below the tab bar, and it fills
// from simbroker's market-data server (through the frame's engine) and HTTP
// side; leaving the tab stops its requests, coming back starts them again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "controls/grid_ctrl.h"
#include "controls/grid_messages.h"
#include "home/blog_wnd.h"
#include "home/home_page_host.h"
#include "home/home_wnd.h"
#include "home/info_list_wnd.h"
#include "home/tests/home_test_support.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_engine.h"
#include "marketdata/tests/loopback_test_support.h"
#include "marketdata/trading_hours.h"
#include "monitor/stock_list_wnd.h"
#include "shell/tests/frame/frame_fixture.h"
#include "stockpage/global_market_wnd.h"
#include "tools/simbroker/http/sim_http_services.h"
#include "tools/simbroker/market_server.h"

namespace {

class HomeFrameTest : public frametest::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    simhttp::SimHttpOptions options;
    options.port = 0;
    options.holdMs = 1000;
    site_ = std::make_unique<simhttp::SimHttpServer>(options);
    ASSERT_EQ(site_->Start(), 1);
    const std::string directory = simhttp::BuildServerDirectory(site_->Layout(), 0);
    ASSERT_TRUE(WriteDataFile("res\\server.data", directory.c_str(), static_cast<int>(directory.size())));
    LoadServerList();
    WriteMenu(simhttp::BuildMenusJson(site_->BaseUrl()));
    market_ = std::make_unique<simbroker::MarketDataServer>(simbroker::MarketServerOptions{});
    ASSERT_TRUE(market_->Start());
    for (int i = 0; i < 60; ++i) market_->Tick();  // an hour of trading

    FrameFactories factories = frametest::RecordingFactories(&made_);
    factories.homePage = [](QuoteEngine* engine) {
      return std::unique_ptr<IBriselHelper>(new CHomePageHost(engine));
    };
    MakeFrameWith(std::move(factories), 1280, 800);
    host_ = dynamic_cast<CHomePageHost*>(frame_->HomeHelper());
    ASSERT_NE(host_, nullptr);
    ASSERT_NE(host_->Page(), nullptr);

    // The frame's engine on simbroker, with a watch list and the trading hours.
    engine_ = made_.quote->Engine();
    simhttp::SimHttpLayout layout;
    layout.sites = simhttp::SimHttpOptions{}.sites;
    const std::string list = simhttp::BuildServerList(layout, 0, simhttp::SimHttpScenario{});
    const size_t from = list.find("<TradingHours>"), to = list.find("</TradingHours>");
    ASSERT_NE(from, std::string::npos);
    LoadTradingHours(list.substr(from + 14, to - from - 14).c_str(), &engine_->tradingHours);
    int own = 0;
    for (const simbroker::SimStock& s : market_->Data().All())
      if (s.kind == 2 && own < 3 && AddOwnStock(engine_, s.code.c_str(), s.market) == 0) ++own;
    ASSERT_EQ(own, 3);
    owner_.engine = engine_;
    SetQuoteEventHandler(engine_, engine_test::LoopbackOwner::OnEvent, &owner_);
    SetQuoteCredentials(engine_, "10086", "00112233445566778899aabbccddeeff");
    ConnectQuoteServer(engine_, "127.0.0.1", market_->Port(), "http://127.0.0.1/q");
    ASSERT_TRUE(owner_.WaitFor([&] { return owner_.readyEvents > 0; }));
  }
  void TearDown() override {
    if (engine_ != nullptr) CloseQuoteConnection(engine_);
    app_.m_pMainWnd = nullptr;
    frame_.reset();  // the page stops its requests before the servers go
    if (market_) market_->Stop();
    if (site_) site_->Stop();
    FrameTest::TearDown();
  }
  bool FillUntil(const std::function<bool()>& done) {
    for (int round = 0; round < 80; ++round) {
      if (desk_->RunUntil(done, 250)) return true;
      market_->Tick();
    }
    return done();
  }

  std::unique_ptr<simhttp::SimHttpServer> site_;
  std::unique_ptr<simbroker::MarketDataServer> market_;
  engine_test::LoopbackOwner owner_;
  QuoteEngine* engine_ = nullptr;
  CHomePageHost* host_ = nullptr;
};

TEST_F(HomeFrameTest, TheHomeTabShowsTheFilledPageAndRequestsOnlyWhileShown) {
  CHomeWnd* page = host_->Page();
  // the home tab is the first page shown; its requests began before the
  // test's watch list was complete, so it is left and shown again
  EXPECT_TRUE(page->IsWindowVisible());
  frame_->SendMessage(WM_VIEW_SWITCH, 0, 1);
  EXPECT_FALSE(page->IsWindowVisible());
  frame_->SendMessage(WM_VIEW_SWITCH, 0, 0);
  auto ownCount = [&] {
    const auto snapshot = GetOwnStockSnapshot(engine_);
    return snapshot ? static_cast<int>(snapshot->bytes.size() / kOwnStockEntrySize) : -1;
  };
  ASSERT_TRUE(FillUntil([&] {
    return page->OwnStocks()->GetGrid()->GetRowCount() == ownCount() + 1 && page->Sectors()->GetGrid()->GetRowCount() > 1 &&
           !page->ShownAlerts().empty() && page->SubscribedInfo()->Grid()->GetRowCount() > 1 &&
           page->LatestNews()->Grid()->GetRowCount() > 1 && !page->GlobalMarket()->Rows().empty() &&
           page->Timeline()->ItemCount() > 0 && page->Timeline()->DownloadsIdle();
  })) << page->OwnStocks()->GetGrid()->GetRowCount() << " " << page->Sectors()->GetGrid()->GetRowCount() << " "
      << page->ShownAlerts().size() << " " << page->SubscribedInfo()->Grid()->GetRowCount() << " "
      << page->LatestNews()->Grid()->GetRowCount() << " " << page->GlobalMarket()->Rows().size() << " "
      << page->Timeline()->ItemCount() << " " << page->Timeline()->DownloadsIdle() << " own " << ownCount();
  EXPECT_TRUE(page->IsWindowVisible());
  EXPECT_FALSE(made_.quote->IsWindowVisible());
  // the page fills the page area below the tab bar, above the status bar
  CRect client, placed;
  frame_->GetClientRect(&client);
  page->GetWindowRect(&placed);
  frame_->ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(0, 71, client.Width(), client.Height() - 20));
  desk_->RunUntilIdle();
  EXPECT_TRUE(desk_->SavePng(frame_->GetSafeHwnd(), home_test::SnapshotFolder() + "/home_in_frame.png"));

  // a sector row opens its block (kind 2, "板块") in the quote view: the page
  // hides and stops
  ASSERT_EQ(page->SendMessage(WM_GRID_ACTIVATE, 802, 0), 1);
  auto opened = [&] {
    return std::any_of(made_.log.begin(), made_.log.end(),
                       [](const std::string& e) {
                         return e.find(".ShowBlockStocks(") != std::string::npos && e.size() > 3 && e.substr(e.size() - 3) == ",2)";
                       });
  };
  ASSERT_TRUE(desk_->RunUntil(opened, 5000));
  EXPECT_FALSE(page->IsWindowVisible());
  EXPECT_TRUE(made_.quote->IsWindowVisible());
  site_->ClearRequests();
  desk_->Advance(kHomeRefreshMs + 1000);
  desk_->RunUntilIdle();
  EXPECT_TRUE(site_->Requests("lastednews").empty());
  EXPECT_TRUE(site_->Requests("microblog").empty());

  // back on the home tab: asked again at once
  frame_->SendMessage(WM_VIEW_SWITCH, 0, 0);
  ASSERT_TRUE(desk_->RunUntil([&] { return !site_->Requests("lastednews").empty(); }, 10000));
  EXPECT_TRUE(page->IsWindowVisible());
}

}  // namespace
