// CPopQuote: the small quote window of one stock that the main frame opens
// beside a web page asking for the stock's related quote (template 162).
// From the top: the quote strip (现价, 涨幅), then the title bars "分时",
// "K线" and "资讯", each followed by today's minute chart, a chart of the
// latest 452 day bars and the stock's news list.
//
// Requests for a stock (all pushing): fields in slot 2, minute data and day
// bars in slot 8, and a GET of the "JsonNewsList" service with
// "?stockcode=<code>&marketid=<market>". A double click on the minute chart
// posts WM_SHOW_STOCK (1, heap key) to the window given at creation (the
// main frame), on the K-line chart WM_SHOW_STOCK (2, heap key); activating a
// news row sends WM_POP_HTML (the row's address lent for the call, 0).
// Enter, Esc and the close box cancel everything, clear the window and hide
// it; the object stays until the frame replaces it.
//
// Threads: the engine callback runs on the connection thread. It enters
// the window's CallbackGate and, under the window's lock (shared with the
// three title views, which paint under it), copies its slot's area into
// the window's own copy and binds the chart to it with the window's own
// indicator workspace; slot 8 is shared with other windows, so nothing is
// drawn from the engine's area itself. The field reply's title is set on the
// UI thread through a message the callback posts. The news callback (an
// HTTP worker) unpacks the body and hands it to the UI thread, which fills
// the grid only when the reply's id is the stored one. Hiding and
// destruction cancel the requests, abandon the news request, and (on
// destruction) close the gate and wait for running callbacks.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "charts/kline_chart.h"
#include "charts/minute_chart.h"
#include "controls/grid_ctrl.h"
#include "controls/pop_view.h"
#include "foundation/callback_gate.h"
#include "marketdata/quote_engine.h"
#include "platform/kernel/kernel_sync.h"
#include "platform/mfc/afx_controls.h"
#include "controls/memory_picture.h"
#include "stockpage/pop_quote_interface.h"

struct PendingRequest;
struct IndicatorWorkspace;
struct HttpRequest;

constexpr UINT IDD_POP_QUOTE = 162;
constexpr int IDC_POP_QUOTE_NEWS = 1001;

class CPopQuote : public CDialog, public IPopQuote {
 public:
  static constexpr int kTitleHeight = 24;
  static constexpr int kChartHeight = 180;
  static constexpr int kBarCount = 452;

  CPopQuote();
  ~CPopQuote() override;

  CWnd* Window() override { return this; }
  BOOL CreatePopQuote(CWnd* parent) override;
  void SetEngine(QuoteEngine* engine) override { engine_ = engine; }
  void ShowStock(const StockKey& key) override;

  // Cancels the three engine requests and abandons the news request.
  void CancelRequests();
  // No fields, empty charts, key zeroed, the news list 0 x 0.
  void Clear();

  // The news request's reply callback (an HTTP worker thread): unpacks the
  // body and hands it to the UI thread.
  static void NewsCallback(HttpRequest* request, void* user, const char* body, int length, int status);

  // Read-only views for tests.
  CGridCtrl* NewsGrid() { return grid_.get(); }
  StockKey Key();
  int NewsRequest() const { return newsId_; }
  int Handle(int which) const;  // 0 fields, 1 minute data, 2 bars
  bool HasFields();
  bool MinuteChartHasData();
  bool KLineChartHasData();
  // The stock code the minute chart's copy holds ("" when none).
  std::string MinuteCopyCode();
  // Where the charts are drawn in the client area.
  CRect MinuteChartRect() const;
  CRect KLineChartRect() const;
  CRect StripRect() const { return strip_; }
  CRect TitleBarRect(int i) const { return bars_[i]; }
  CVexloPopView& TitleView(int i) { return titleViews_[i]; }
  // The strip's texts as painted (for a field record).
  static std::u16string PriceText(float price, int decimals);
  static std::u16string ChangeText(int32_t hundredths);
  // 0xRRGGBB of a value against its reference: red above, green below,
  // white equal.
  static uint32_t CompareColor(double value, double reference);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override { OnCancel(); }
  void OnDestroy() override;
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnSize(UINT type, int cx, int cy) override;
  void OnPaint() override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct NewsReply {
    int id = 0;
    std::string text;
    bool usable = true;  // false: a gzip body that did not unpack whole
  };

  static void OnReply(void* owner, PendingRequest* entry);
  void Reply(PendingRequest* entry);
  void TakeNewsReplies();
  void FillNews(const NewsReply& reply);
  void SetTitleFromFields();
  void DoubleClickAt(CPoint point);
  void ActivateNews(LPARAM row);
  void Hide();
  void Shutdown();
  void Layout(int cx, int cy);  // lock held
  void PaintStrip(HDC dc);      // lock held
  void PaintCharts(HDC dc);     // lock held

  QuoteEngine* engine_ = nullptr;
  CWnd* frame_ = nullptr;
  StockKey key_{};
  MinuteChart* minute_ = nullptr;
  KLineChart* kline_ = nullptr;
  std::unique_ptr<CGridCtrl> grid_;
  CVexloPopView titleViews_[3];
  HFONT titleFont_ = nullptr;
  MemoryPicture picture_;
  MemoryPicture chartPicture_;
  int clientWidth_ = 0;  // under the lock
  CRect strip_;          // under the lock, as the title bars
  CRect bars_[3];
  int handles_[3] = {};
  int newsId_ = 0;  // UI thread
  CriticalSection lock_;
  std::shared_ptr<CallbackGate> gate_ = std::make_shared<CallbackGate>();

  // The window's own copies (the charts and the strip draw from these).
  bool hasFields_ = false;
  QuoteRecord fields_{};
  bool hasMinute_ = false;
  std::unique_ptr<MinuteArea> minuteCopy_;
  TradingHoursTable hours_{};
  bool hasBars_ = false;
  std::unique_ptr<KLineArea> barsCopy_;
  IndicatorWorkspace* workspace_ = nullptr;

  // News replies waiting for the UI thread (guarded by newsLock_).
  std::mutex newsLock_;
  std::deque<NewsReply> news_;
};
