// The fixture of a quote-view page on the test desktop: the tests run in the
// program folder (the skin pictures "res\..."), with the program's fonts, the
// engine on a fresh loopback server, a recording main window and the page
// under it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/config_store.h"
#include "marketdata/tests/loopback_test_support.h"
#include "monitor/tests/monitor_test_support.h"
#include "platform/window/win_desktop.h"
#include "quotes/quote_page.h"

namespace monitor_test {

template <class Page, class Main>
class BoardPageFixture : public engine_test::LoopbackFixture {
 protected:
  void SetUp() override {
    LoopbackFixture::SetUp();
    EnableUiThreadChecks(true);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previousFolder = cwd;
    ASSERT_EQ(chdir(ORV_BINARY_DIR), 0);
    desk = std::make_unique<TestDesktop>();
    UseProgramFonts();
    SetResourceFolder(std::string(ORV_BINARY_DIR) + "/res/");
  }
  void TearDown() override {
    // The connection ends before the page goes, as the quote view orders
    // it: no reply callback can still be running into a destroyed page.
    CloseQuoteConnection(engine);
    page.reset();
    if (main.m_hWnd) main.DestroyWindow();
    app.m_pMainWnd = nullptr;
    LoopbackFixture::TearDown();
    desk.reset();
    SetResourceFolder("");
    EnableUiThreadChecks(false);
    ASSERT_EQ(chdir(previousFolder.c_str()), 0);
  }

  // The page of w x h under the main window, its engine connected to a fresh
  // server of the market and extraStocks more stocks that pushes every
  // pushMs (0: only when the test ticks it), at the user level given.
  // beforeMain runs once the server is up, before any window is made.
  void OpenPage(int w, int h, const char* level, int extraStocks, int pushMs,
                const std::function<void()>& beforeMain = {}) {
    const std::string config = std::string("<level>") + level + "</level>";
    ASSERT_TRUE(WriteDataFile("res\\config.data", config.data(), static_cast<int>(config.size())));
    LoadConfig();
    // The sessions the quote view loads at start (the minute chart needs
    // the chosen stock's market among them).
    engine->tradingHours.count = 2;
    engine->tradingHours.entries[0] = {930, 1130, 1300, 1500, 0, 0, 1, 1130, 242};
    engine->tradingHours.entries[1] = {930, 1130, 1300, 1500, 0, 0, 2, 1130, 242};
    simbroker::MarketServerOptions options;
    options.extraStocks = extraStocks;
    options.pushIntervalMs = pushMs;
    server = std::make_unique<simbroker::MarketDataServer>(options);
    ASSERT_TRUE(server->Start());
    if (beforeMain) beforeMain();
    UseOwner(&owner);
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, w, h), nullptr, 0));
    app.m_pMainWnd = &main;
    page = std::make_unique<Page>();
    page->SetEngine(engine);
    ASSERT_TRUE(page->CreatePage(WS_CHILD | WS_VISIBLE, CRect(0, 0, w, h), &main, 0));
    desk->RunUntilIdle();
    Connect();
    ASSERT_TRUE(owner.WaitFor([&] { return owner.readyEvents > 0; }));
  }
  bool WaitFor(const std::function<bool()>& done) { return desk->RunUntil(done, engine_test::kLoopbackWaitMs); }
  // A child's rectangle in the page's client coordinates.
  CRect RectOf(CWnd* child) {
    CRect rc;
    child->GetWindowRect(&rc);
    page->ScreenToClient(&rc);
    return rc;
  }

  std::string previousFolder;
  std::unique_ptr<TestDesktop> desk;
  engine_test::LoopbackOwner owner;
  CWinApp app;
  Main main;
  std::unique_ptr<Page> page;
};

}  // namespace monitor_test
