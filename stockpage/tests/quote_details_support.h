// The stock page against simbroker's market-data server through the real
// engine: a top-level host window with the page as its child at 1,280 x 800,
// the engine connected on a loopback port (pushes only on Tick()), a history
// client on the temporary user folders, and simbroker's trading hours.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_messages.h"
#include "marketdata/history_client.h"
#include "marketdata/trading_hours.h"
#include "marketdata/tests/loopback_test_support.h"
#include "stockpage/quote_details_view.h"
#include "stockpage/tests/panels_test_support.h"
#include "tools/simbroker/http/sim_http_content.h"

namespace page_test {



// The parent the page reports to: records what reaches it.
class HostWindow : public CWnd {
 public:
  std::vector<std::pair<UINT, LPARAM>> got;

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_KEY_COMMAND || msg == WM_SAVE_OWN_STOCKS) {
      got.push_back({msg, l});
      if (msg == WM_SAVE_OWN_STOCKS) delete reinterpret_cast<StockKey*>(l);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// A browser helper that records what the page asks of it.
class RecordingHelper : public CWnd, public IBriselHelper {
 public:
  std::vector<std::string>* log;
  std::u16string started;
  RECT startRect{}, moved{};
  std::u16string navigated;
  int shows = -1, hostFlag = -1, backs = 0;
  bool terminated = false;

  explicit RecordingHelper(std::vector<std::string>* shared) : log(shared) {}
  CWnd* Window() override { return this; }
  void SetOwner(HWND) override {}
  void SetHost(CWnd*) override {}
  void StartBrowser(const WCHAR* address, CWnd*, const RECT& rect) override {
    started = address;
    startRect = rect;
  }
  void StartBrowserSized(const WCHAR* address, CWnd*, int width, int height) override {
    started = address;
    startRect = RECT{0, 0, width, height};
  }
  BOOL TerminateBrowser() override {
    terminated = true;
    return TRUE;
  }
  void Navigate(const WCHAR* address) override { navigated = address; }
  void SetCookies(const WCHAR*) override {}
  void SetNewsHtml(const WCHAR*) override {}
  void MoveBrowser(const RECT& rect) override { moved = rect; }
  int CallScript(const WCHAR*) override { return 0; }
  void BackToFirstPage() override { ++backs; }
  void SetHostFlag(int flag) override { hostFlag = flag; }
  void ShowBrowser(int command) override { shows = command; }
};

// The trading hours of simbroker's server list, read as the terminal reads
// res\v2bin.data: Shanghai and Shenzhen, Hong Kong and the futures markets.
inline TradingHoursTable ServedHours() {
  TradingHoursTable t{};
  LoadTradingHours(simhttp::TradingHoursMarkets().c_str(), &t);
  return t;
}

class PageFixture : public engine_test::LoopbackFixture {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 800;

  void SetUp() override {
    engine_test::LoopbackFixture::SetUp();
    if (transport) SetQuoteTransportForTesting(engine, transport);
    ASSERT_TRUE(StartServer());
    UseOwner(&owner);
    Connect();
    ASSERT_TRUE(owner.WaitFor([&] { return owner.readyEvents > 0; }));
    engine->tradingHours = ServedHours();
    history = CreateHistoryClient();
    ASSERT_NE(history, nullptr);
    // The page's pictures are "res\\..." paths of the program folder.
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(ORV_BINARY_DIR);
    desk = std::make_unique<TestDesktop>();
    board_test::UseProgramFonts();
    panel_test::UseProgramResources();
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                              CRect(0, 0, kWidth, kHeight), nullptr, 0));
    ASSERT_TRUE(middle.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 1));
    ASSERT_TRUE(quoteView.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &middle, 1));
    SetStockPageBrowserFactory([this] {
      auto helper = std::make_unique<RecordingHelper>(&browserLog);
      helpers.push_back(helper.get());
      return std::unique_ptr<IBriselHelper>(helper.release());
    });
    page = std::make_unique<CQuoteDetailsView>();
    SetStockPageBrowserFactory(nullptr);
    page->SetEngine(engine, history);
    ASSERT_TRUE(page->CreatePage(WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &quoteView, 1));
    // The first tab selection (the F10 text view is visible until one).
    page->SelectMainTab(1);
    desk->RunUntilIdle();
  }
  void TearDown() override {
    if (page && page->m_hWnd) page->DestroyWindow();
    CloseQuoteConnection(engine);
    if (server) server->Stop();
    page.reset();
    if (host.m_hWnd) host.DestroyWindow();
    helpers.clear();
    desk.reset();
    FreeHistoryClient(history);
    history = nullptr;
    std::filesystem::current_path(previousFolder_);
    engine_test::LoopbackFixture::TearDown();
  }

  // Steps simbroker's market n times (each step pushes every subscription)
  // and lets the UI thread run.
  void Advance(int n) {
    for (int i = 0; i < n; ++i) {
      server->Tick();
      if (i % 10 == 9) desk->RunUntilIdle();
    }
  }

  static StockKey Key(const char* code, const char* name, int market, int kind) {
    return panel_test::Key(code, name, market, 2, kind);
  }

  // Runs the UI thread until done() holds under the page lock, or timeoutMs
  // of real time pass.
  bool RunUntil(const std::function<bool()>& done, DWORD timeoutMs = engine_test::kLoopbackWaitMs) {
    return desk->RunUntil(
        [&] {
          std::lock_guard<CriticalSection> hold(page->PageLock());
          return done();
        },
        timeoutMs);
  }

  // The page has the K-line bars, the quote and the minute points.
  bool Served() {
    return RunUntil([&] {
      return page->KLineCopy()->barCount > 0 && page->Summary().CurrentRows().cells[0][0].value[0] != u'-';
    });
  }

  // 招商银行 on the page with the server's first 512 day bars, its K-line
  // chart shown (the main bar's first tab).
  void ShowKLineOf600036() {
    page->ShowStock(Key("600036", "招商银行", 1, 2), 0);
    ASSERT_TRUE(RunUntil([&] {
      return std::string(page->KLineCopy()->key.code) == "600036" && page->KLineCopy()->barCount == 512;
    }));
    page->SendMessage(WM_TABLEBAR_SELECT, reinterpret_cast<WPARAM>(&page->MainBar()), 0);
    desk->RunUntilIdle();
    ASSERT_TRUE(page->KLineChart().IsWindowVisible());
  }

  // The requests the server saw after mark (type 17 cancels left out unless
  // asked).
  std::vector<simbroker::JournalEntry> RequestsSince(size_t mark, bool cancels = false) {
    std::vector<simbroker::JournalEntry> out;
    const auto all = server->Journal();
    for (size_t i = mark; i < all.size(); ++i)
      if (cancels || all[i].type != 17) out.push_back(all[i]);
    return out;
  }

  void SaveSnapshot(const std::string& name) {
    const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/stockpage_snapshots";
    std::filesystem::create_directories(folder);
    host.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    desk->RunUntilIdle();
    EXPECT_TRUE(desk->SavePng(host.m_hWnd, folder + "/" + name + ".png"));
  }

  std::filesystem::path previousFolder_;
  // Put in place of the framed transport before connecting, when set before
  // SetUp (it forwards to the framed one).
  QuoteTransport* transport = nullptr;
  engine_test::LoopbackOwner owner;
  HistoryClient* history = nullptr;
  std::unique_ptr<TestDesktop> desk;
  HostWindow host;       // the main frame (three parents above the page)
  HostWindow middle;
  HostWindow quoteView;  // the page's parent
  std::vector<std::string> browserLog;
  std::vector<RecordingHelper*> helpers;  // F10, news, research
  std::unique_ptr<CQuoteDetailsView> page;
};

// A main window that keeps a copy of each WM_POP_HTML address it is lent
// (the page's lists and charts send their addresses for the call).
class PageRecorder : public CWnd {
 public:
  std::vector<std::u16string> pages;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_POP_HTML) {
      const auto* text = reinterpret_cast<const WCHAR*>(w);
      pages.push_back(text ? text : u"");
      return 1;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

}  // namespace page_test
