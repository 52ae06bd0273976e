#include "stockpage/pop_quote.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "charts/kline_chart_indicators.h"
#include "charts/kline_painter.h"
#include "charts/minute_chart_indicators.h"
#include "charts/minute_chart_paint.h"
#include "controls/control_messages.h"
#include "controls/grid_messages.h"
#include "foundation/config_store.h"
#include "foundation/draw_helpers.h"
#include "foundation/gzip_inflate.h"
#include "foundation/http_request.h"
#include "foundation/json_reader.h"
#include "foundation/server_directory.h"
#include "marketdata/code_dictionary.h"
#include "marketdata/indicator_workspace.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "platform/kernel/kernel_utf.h"
#include "quotes/chart_copies.h"
#include "quotes/quote_messages.h"

namespace {

// A pop-up of the main window beside the page that opened it, with a
// caption and a system menu (its close box, Enter and Esc hide it).
const DialogTemplate kPopQuoteTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 206, 400, u"", 9, u"宋体", {},
};

constexpr int kFieldsSlot = 2;
constexpr int kChartSlot = 8;
constexpr int kDayPeriod = '!';

// Posted to the window itself: the field record changed (retitle), and a
// news reply waits.
constexpr UINT kMsgRetitle = WM_USER + 0x162;
constexpr UINT kMsgNews = WM_USER + 0x163;

// An unpacked news body beyond this is not a news list.
constexpr int kNewsBodyLimit = 8 << 20;

constexpr uint32_t kGround = 0xECF4FF;
constexpr uint32_t kStripFill = 0x2E4C86;
constexpr uint32_t kBarFill = 0xA1BBDD;
constexpr uint32_t kBarText = 0x133779;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRise = 0xFF3232;
constexpr uint32_t kFall = 0x00E600;
constexpr COLORREF kNewsText = 0x282828;

const WCHAR* const kBarTitles[3] = {u"分时", u"K线", u"资讯"};

// The day of a news item's "pubdate" ("2024-03-28 09:30" gives
// "2024-03-28"): the time does not fit the list's date column.
std::string NewsDay(const std::string& pubdate) { return pubdate.substr(0, pubdate.find(' ')); }

void DrawLine16(HDC dc, const CRect& rc, const std::u16string& text, uint32_t color) {
  DrawTextAligned(dc, &rc, text.c_str(), color, 0);
}

}  // namespace

CPopQuote::CPopQuote() : CDialog(IDD_POP_QUOTE, nullptr) {
  if (!FindDialogTemplate(IDD_POP_QUOTE)) RegisterDialogTemplate(IDD_POP_QUOTE, &kPopQuoteTemplate);
  titleFont_ = CreateUiFont(GetUiFontFace(), 18);
  minute_ = CreateMinuteChart(ChartRect{0, 24, 300, 224}, this);
  if (minute_) {
    SetMinuteChartLayout(minute_, kMinuteLayoutCompact);
    minute_->BackColor = 0xECF4FF;
    minute_->GridColor = 0xA4A4A4;
    minute_->UpColor = 0xDD0000;
    minute_->DownColor = 0x22FF22;
    minute_->PriceColor = 0x154F9F;
    minute_->AverageColor = 0xFF3569;
    minute_->VolumeColor = 0x154F9F;
    minute_->PriceLineCount = 5;
    minute_->VolumeLineCount = 3;
  }
  kline_ = CreateKLineChart(ChartRect{0, 224, 300, 424}, this);
  if (kline_) {
    const int32_t colors[12] = {0xECF4FF, 0x505050, 0x505050, 0xFF1313, 0x1FBCC6, 0x2CA7B4,
                                0x4251A2, 0xE2007F, 0x000000, 0x000000, 0x505050, 0x505050};
    int32_t* fields[12] = {&kline_->backColor, &kline_->frameColor, &kline_->gridColor, &kline_->upColor,
                           &kline_->downColor, &kline_->ma1Color,   &kline_->ma2Color,  &kline_->ma3Color,
                           &kline_->periodColor, &kline_->dateColor, &kline_->axisColor, &kline_->labelColor};
    for (int i = 0; i < 12; ++i) *fields[i] = colors[i];
    kline_->paneLayout = 0;
  }
  grid_ = std::make_unique<CGridCtrl>();
  for (auto& view : titleViews_) view.SetLock(&lock_);
  minuteCopy_ = std::make_unique<MinuteArea>();
  barsCopy_ = std::make_unique<KLineArea>();
  workspace_ = CreateIndicatorWorkspace();
}

CPopQuote::~CPopQuote() {
  Shutdown();
  if (m_hWnd) DestroyWindow();
  if (grid_ && grid_->m_hWnd) grid_->DestroyWindow();
  grid_.reset();
  {
    std::lock_guard<CriticalSection> hold(lock_);
    picture_.Free();
    chartPicture_.Free();
  }
  if (titleFont_) DeleteGdiObject(titleFont_);
  FreeMinuteChart(minute_);
  FreeKLineChart(kline_);
  FreeIndicatorWorkspace(workspace_);
}

BOOL CPopQuote::CreatePopQuote(CWnd* parent) {
  frame_ = parent;
  m_pParentWnd = parent;
  return Create(IDD_POP_QUOTE, parent);
}

BOOL CPopQuote::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!grid_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, IDC_POP_QUOTE_NEWS)) return FALSE;
  grid_->LoadHeaderImage(u"res\\grid_head_bg.png");
  grid_->LoadTagImage(u"res\\Tag.png");
  grid_->SetRowLines(1);
  grid_->SetSelectedRowStyle(1, 0x8F4B24);
  grid_->SetGridLineColor(0xEBE0D8);
  grid_->SetRowColors(0xFFF4EC, 0xFFF4EC);
  grid_->SetSelectedRowColor(0xF3DCCA);
  grid_->SetHeaderHeight(0);
  grid_->SetRowHeight(26);
  for (auto& view : titleViews_)
    if (!view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0)) return FALSE;
  return TRUE;
}

// ---------------------------------------------------------------------------
// The stock and its requests.

void CPopQuote::ShowStock(const StockKey& given) {
  CancelRequests();
  Clear();
  // A key built from a code and a market alone (a web page's link) has no
  // decimals: its name and kind come from the code dictionary here, its
  // decimals with the stock's own fields (see Reply).
  StockKey key = given;
  if (key.decimals == 0) LookUpDictionaryStock(key.code, key.market, &key);
  {
    std::lock_guard<CriticalSection> hold(lock_);
    key_ = key;
  }
  if (engine_ && gate_->IsOpen()) {
    // Under the lock, so a fast reply finds its handle stored.
    std::lock_guard<CriticalSection> hold(lock_);
    handles_[0] = RequestStockFields(engine_, &CPopQuote::OnReply, this, key.code, key.market, 0, 1, kFieldsSlot);
    handles_[1] = RequestMinuteData(engine_, &CPopQuote::OnReply, this, '0', key.code, key.market, 0, 1, -1, 0, 0,
                                    kChartSlot);
    handles_[2] = RequestLatestBars(engine_, &CPopQuote::OnReply, this, kDayPeriod, key.code, key.market, -1, 0,
                                    kBarCount, 0, 1, kChartSlot);
  }
  char* base = ChooseServer("JsonNewsList", 0);
  if (base && base[0]) {
    char address[1200];
    std::snprintf(address, sizeof address, "%s?stockcode=%s&marketid=%d", base, key.code, key.market);
    newsId_ = StartHttpRequest(address, "", 0, MakeProxyString(), &CPopQuote::NewsCallback, this);
  }
  std::free(base);
  if (m_hWnd) SetWindowText(Utf8ToWide(std::string(key.code, strnlen(key.code, sizeof key.code))).c_str());
}

void CPopQuote::CancelRequests() {
  {
    std::lock_guard<CriticalSection> hold(lock_);
    for (int& handle : handles_) {
      if (handle && engine_) CancelQuoteRequest(engine_, handle);
      handle = 0;
    }
  }
  // Waits for a running callback by itself; no lock of ours is held.
  if (newsId_) AbandonHttpRequest(newsId_);
  newsId_ = 0;
  std::lock_guard<std::mutex> hold(newsLock_);
  news_.clear();
}

void CPopQuote::Clear() {
  {
    std::lock_guard<CriticalSection> hold(lock_);
    hasFields_ = hasMinute_ = hasBars_ = false;
    fields_ = QuoteRecord{};
    // An update must not land on the previous stock's copy.
    minuteCopy_->key = StockKey{};
    minuteCopy_->pointsHeld = 0;
    barsCopy_->key = StockKey{};
    barsCopy_->barCount = 0;
    if (minute_) ResetMinuteChart(minute_);
    if (kline_) ResetKLineChart(kline_);
    key_ = StockKey{};
  }
  if (grid_ && grid_->m_hWnd) {
    grid_->SetRowCount(0);
    grid_->SetColumnCount(0);
    grid_->Invalidate();
  }
  if (m_hWnd) Invalidate(FALSE);
}

void CPopQuote::Hide() {
  CancelRequests();
  Clear();
  if (m_hWnd) ShowWindow(SW_HIDE);
}

void CPopQuote::OnOK() { Hide(); }
void CPopQuote::OnCancel() { Hide(); }

void CPopQuote::Shutdown() {
  gate_->Close();
  CancelRequests();
  // No callback of ours begins after the cancels; one under way on the
  // connection's thread is waited for before the window's members go.
  WaitForQuoteCallbacks(engine_, this);
}

void CPopQuote::OnDestroy() {
  Shutdown();
  Clear();
  CDialog::OnDestroy();
}

// ---------------------------------------------------------------------------
// Replies.

void CPopQuote::OnReply(void* owner, PendingRequest* entry) {
  auto* self = static_cast<CPopQuote*>(owner);
  if (!self || !entry || !self->gate_->Enter()) return;
  self->Reply(entry);
  self->gate_->Leave();
}

void CPopQuote::Reply(PendingRequest* entry) {
  int which = -1;
  CRect dirty;
  {
    std::lock_guard<CriticalSection> hold(lock_);
    for (int i = 0; i < 3; ++i)
      if (handles_[i] && handles_[i] == entry->sequence) which = i;
    if (which < 0 || !entry->area || !engine_) return;
    if (which == 0) {
      fields_ = static_cast<const StockFieldsArea*>(entry->area)->record;
      hasFields_ = true;
      // A key without decimals prints its prices by the server's key.
      if (key_.decimals == 0) key_.decimals = fields_.key.decimals;
      if (key_.kind == 0) key_.kind = fields_.key.kind;
    } else if (which == 1) {
      // The slot is shared: an update was decoded over whatever it held.
      MergeMinuteReply(minuteCopy_.get(), static_cast<const MinuteArea*>(entry->area), engine_->replyMode);
      hours_ = engine_->tradingHours;
      hasMinute_ = minuteCopy_->key.code[0] != 0;
      if (minute_ && hasMinute_) {
        ResetMinuteChart(minute_);
        SetMinuteChartStock(minute_, minuteCopy_.get(), &hours_);
      }
    } else {
      MergeLatestBarsReply(barsCopy_.get(), static_cast<const KLineArea*>(entry->area), engine_->replyMode,
                           kBarCount);
      hasBars_ = barsCopy_->key.code[0] != 0;
      if (kline_ && hasBars_) {
        ResetKLineChart(kline_);
        SetKLineChartData(kline_, barsCopy_.get(), workspace_);
      }
    }
    const int T = kTitleHeight;
    if (which == 0) {
      dirty = strip_;
    } else if (which == 1) {
      dirty = CRect(0, 2 * T, clientWidth_ + 4, 2 * T + kChartHeight + 4);
    } else {
      dirty = CRect(0, 3 * T + kChartHeight, clientWidth_ + 4, 3 * T + 2 * kChartHeight + 12);
    }
  }
  if (!m_hWnd) return;
  ::InvalidateRect(m_hWnd, &dirty, FALSE);
  if (which == 0) ::PostMessageW(m_hWnd, kMsgRetitle, 0, 0);
}

void CPopQuote::SetTitleFromFields() {
  std::string name, code;
  {
    std::lock_guard<CriticalSection> hold(lock_);
    if (!hasFields_) return;
    name.assign(fields_.key.name, strnlen(fields_.key.name, sizeof fields_.key.name));
    code.assign(fields_.key.code, strnlen(fields_.key.code, sizeof fields_.key.code));
  }
  SetWindowText(Utf8ToWide(name + " (" + code + ")").c_str());
}

// HTTP worker thread: unpacks and hands the body to the UI thread.
void CPopQuote::NewsCallback(HttpRequest* request, void* user, const char* body, int length, int status) {
  if (status != kHttpCompleted || !request || !user) return;
  auto* self = static_cast<CPopQuote*>(user);
  NewsReply reply;
  reply.id = request->id;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(body);
  const int size = body && length > 0 ? GzipUnpackedSize(bytes, length) : 0;
  if (size > 0 && size <= kNewsBodyLimit) {
    std::string buffer(static_cast<size_t>(size) + 8, '\0');
    const int n = GzipInflateBounded(bytes, length, reinterpret_cast<BYTE*>(buffer.data()), size);
    reply.usable = n == size;
    reply.text.assign(buffer.c_str());
  } else if (size != 0) {
    reply.usable = false;  // a stated size we will not unpack
  } else if (body && length > 0) {
    reply.text.assign(body, static_cast<size_t>(length));
  }
  {
    std::lock_guard<std::mutex> hold(self->newsLock_);
    self->news_.push_back(std::move(reply));
  }
  ::PostMessageW(self->m_hWnd, kMsgNews, 0, 0);
}

void CPopQuote::TakeNewsReplies() {
  std::deque<NewsReply> replies;
  {
    std::lock_guard<std::mutex> hold(newsLock_);
    replies.swap(news_);
  }
  for (const NewsReply& reply : replies)
    if (reply.id != 0 && reply.id == newsId_) FillNews(reply);
}

void CPopQuote::FillNews(const NewsReply& reply) {
  CGridCtrl* grid = grid_.get();
  if (!grid || !grid->m_hWnd) return;
  CRect client;
  grid->GetClientRect(&client);
  const int u = (client.Width() - 3) / 3;
  grid->SetRowCount(1);
  grid->SetColumnCount(0);
  JsonNode* root = nullptr;
  if (!reply.usable || ParseJsonText(&root, reply.text.c_str()) != 1 || !root) {
    FreeJsonTree(&root);
    grid->Invalidate();
    return;
  }
  const JsonNode* data = JsonMember(root, "data");
  int count = 0;
  if (data && data->type == kJsonArray)
    for (const JsonNode* n = data->firstChild; n; n = n->next) ++count;
  grid->SetRowCount(count + 1);
  grid->SetColumnCount(3);
  // Two units for the title and one for the date fill the list's width.
  grid->SetColumnWidth(0, 2 * u);
  grid->SetColumnWidth(1, u);
  grid->SetColumnWidth(2, 0);
  grid->SetCell(0, 0, u"新闻", kNewsText, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0);
  grid->SetCell(0, 1, u"时间", kNewsText, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0);
  grid->SetCell(0, 2, u"地址", kNewsText, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, 0);
  int row = 1;
  if (count > 0)
    for (const JsonNode* item = data->firstChild; item; item = item->next, ++row) {
      grid->SetCell(row, 0, Utf8ToWide(JsonMemberText(item, "title")).c_str(), kNewsText,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, 10);
      grid->SetCell(row, 1, Utf8ToWide(NewsDay(JsonMemberText(item, "pubdate"))).c_str(), kNewsText,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0);
      grid->SetCell(row, 2, Utf8ToWide(JsonMemberText(item, "url")).c_str(), kNewsText,
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, 0);
    }
  FreeJsonTree(&root);
  grid->Invalidate();
}

// ---------------------------------------------------------------------------
// Layout and paint.

CRect CPopQuote::MinuteChartRect() const {
  CRect client;
  GetClientRect(&client);
  const int y = 2 * kTitleHeight + 1;
  return CRect(0, y, client.Width() + 2, y + kChartHeight);
}

CRect CPopQuote::KLineChartRect() const {
  CRect client;
  GetClientRect(&client);
  const int y = 3 * kTitleHeight + kChartHeight + 1;
  return CRect(0, y, client.Width() + 2 - 10, y + kChartHeight);
}

void CPopQuote::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  {
    std::lock_guard<CriticalSection> hold(lock_);
    Layout(cx, cy);
  }
  const int T = kTitleHeight, W = cx + 2;
  if (grid_ && grid_->m_hWnd)
    grid_->MoveWindow(0, 4 * T + 2 * kChartHeight, W, std::max(cy - (4 * T + 2 * kChartHeight) - 5, 0));
  // The title views over the K-line chart's pane titles.
  ChartRect main{}, second{};
  if (kline_) {
    std::lock_guard<CriticalSection> hold(lock_);
    main = GetKLineMainTitleStrip(kline_);
    second = GetKLineVolumeTitleStrip(kline_);
  }
  const int top = 3 * T + kChartHeight + 1;
  if (titleViews_[0].m_hWnd) {
    titleViews_[0].MoveWindow(main.left, main.top + top, main.right - main.left, main.bottom - main.top);
    titleViews_[1].MoveWindow(second.left, second.top + top, second.right - second.left, second.bottom - second.top);
    titleViews_[2].MoveWindow(0, 0, 0, 0);
  }
  Invalidate(FALSE);
}

void CPopQuote::Layout(int cx, int cy) {
  if (m_hWnd) {
    picture_.Rebuild(m_hWnd, cx, cy);
    chartPicture_.Rebuild(m_hWnd, cx + 2, cy);
    if (picture_.Made() && titleFont_) SelectObject(picture_.Dc(), titleFont_);
  }
  const int W = cx + 2, T = kTitleHeight;
  clientWidth_ = cx;
  strip_ = CRect(0, 0, W + 2, T);
  bars_[0] = CRect(0, T, W + 2, 2 * T);
  bars_[1] = CRect(0, 2 * T + kChartHeight, W, 3 * T + kChartHeight);
  bars_[2] = CRect(0, 3 * T + 2 * kChartHeight, W, 4 * T + 2 * kChartHeight);
  if (engine_) hours_ = engine_->tradingHours;
  if (minute_) {
    minute_->Bounds = ChartRect{0, 0, W, kChartHeight};
    ResetMinuteChart(minute_);
    // The last data goes back to the chart at once.
    if (hasMinute_) SetMinuteChartStock(minute_, minuteCopy_.get(), &hours_);
    LayoutMinuteChart(minute_);
  }
  if (kline_) {
    kline_->rect = ChartRect{0, 0, W - 10, kChartHeight};
    ResetKLineChart(kline_);
    if (hasBars_) SetKLineChartData(kline_, barsCopy_.get(), workspace_);
    LayoutKLineChart(kline_);
  }
}

void CPopQuote::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  std::lock_guard<CriticalSection> hold(lock_);
  if (!picture_.Made()) {
    FillRectColor(paint.m_hDC, &client, kGround);
    return;
  }
  HDC dc = picture_.Dc();
  FillRectColor(dc, &client, kGround);
  PaintStrip(dc);
  for (int i = 0; i < 3; ++i) {
    CRect fill = bars_[i];
    fill.DeflateRect(1, 1);
    FillRectColor(dc, &fill, kBarFill);
    CRect text = bars_[i];
    text.left = 21;
    DrawLine16(dc, text, kBarTitles[i], kBarText);
  }
  PaintCharts(dc);
  picture_.CopyTo(paint.m_hDC);
}

std::u16string CPopQuote::PriceText(float price, int decimals) {
  if (price == 0) return u"-";
  char text[64];
  std::snprintf(text, sizeof text, decimals == 2 ? "%.2f" : "%.3f", static_cast<double>(price));
  return Utf8ToWide(text);
}

std::u16string CPopQuote::ChangeText(int32_t hundredths) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%%", hundredths / 100.0);
  return Utf8ToWide(text);
}

uint32_t CPopQuote::CompareColor(double value, double reference) {
  if (value > reference) return kRise;
  if (value < reference) return kFall;
  return kWhite;
}

void CPopQuote::PaintStrip(HDC dc) {
  FillRectColor(dc, &strip_, kStripFill);
  const int mid = strip_.Width() / 2;
  CRect left(21, strip_.top, mid, strip_.bottom);
  DrawLine16(dc, left, u"现价", kWhite);
  CRect right(mid + 1, strip_.top, strip_.right, strip_.bottom);
  DrawLine16(dc, right, u"涨幅", kWhite);
  if (!hasFields_) return;
  CRect price(61, strip_.top, mid, strip_.bottom);
  DrawLine16(dc, price, PriceText(fields_.lastPrice, key_.decimals),
             CompareColor(fields_.lastPrice, fields_.previousClose));
  CRect change(mid + 41, strip_.top, strip_.right, strip_.bottom);
  DrawLine16(dc, change, ChangeText(fields_.changePercent), CompareColor(fields_.changePercent, 0));
}

void CPopQuote::PaintCharts(HDC dc) {
  if (!chartPicture_.Made()) return;
  HDC chart = chartPicture_.Dc();
  const int T = kTitleHeight;
  if (minute_) {
    CalcMinuteIndicators(minute_);
    DrawMinuteChart(minute_, chart);
    const ChartRect& b = minute_->Bounds;
    BitBlt(dc, 0, 2 * T + 1, b.right - b.left, b.bottom - b.top, chart, 0, 0, SRCCOPY);
  }
  if (kline_) {
    CalcKLineIndicators(kline_);
    CRect all(0, 0, chartPicture_.Width(), chartPicture_.Height());
    FillRectColor(chart, &all, kGround);
    DrawKLineChart(kline_, chart);
    HDC views[3] = {titleViews_[0].GetMemoryDC(), titleViews_[1].GetMemoryDC(), titleViews_[2].GetMemoryDC()};
    if (views[0] && views[1] && views[2]) DrawKLineTitles(kline_, views[2], views[0], views[1]);
    const ChartRect& r = kline_->rect;
    BitBlt(dc, 0, 3 * T + kChartHeight + 1, r.right - r.left, r.bottom - r.top, chart, 0, 0, SRCCOPY);
    for (auto& view : titleViews_)
      if (view.m_hWnd) ::InvalidateRect(view.m_hWnd, nullptr, FALSE);
  }
}

// ---------------------------------------------------------------------------
// Mouse and messages.

void CPopQuote::DoubleClickAt(CPoint p) {
  const CRect minute = MinuteChartRect(), kline = KLineChartRect();
  WPARAM mode = 0;
  if (p.x > minute.left && p.x < minute.right && p.y > minute.top && p.y < minute.bottom) {
    mode = 1;
  } else if (p.x > kline.left && p.x < kline.right && p.y > kline.top && p.y < kline.bottom) {
    mode = 2;
  }
  if (!mode) return;
  const StockKey key = Key();
  CWnd* to = frame_ ? frame_ : AfxGetMainWnd();
  if (to && to->m_hWnd) PostShowStock(to->m_hWnd, mode, key);
}

void CPopQuote::OnLButtonDblClk(UINT flags, CPoint point) {
  DoubleClickAt(point);
  CDialog::OnLButtonDblClk(flags, point);
}

void CPopQuote::ActivateNews(LPARAM row) {
  if (!grid_) return;
  WCHAR address[1025] = {};
  grid_->GetCellText(address, 1025, static_cast<int>(row), 2);
  CWnd* to = frame_ ? frame_ : AfxGetMainWnd();
  // The frame reads the address during the call.
  if (to && to->m_hWnd) to->SendMessage(WM_POP_HTML, reinterpret_cast<WPARAM>(address), 0);
}

LRESULT CPopQuote::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgRetitle:
      SetTitleFromFields();
      return 0;
    case kMsgNews:
      TakeNewsReplies();
      return 0;
    case WM_GRID_ACTIVATE:
      if (lParam < 0) return 1;
      ActivateNews(lParam);
      return 0;
    case WM_LBUTTONDBLCLK:
      // A double click on a title view counts where it lies in the window.
      for (auto& view : titleViews_)
        if (wParam == reinterpret_cast<WPARAM>(&view) && view.m_hWnd) {
          POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
          ::MapWindowPoints(view.m_hWnd, m_hWnd, &p, 1);
          DoubleClickAt(CPoint(p.x, p.y));
          return 0;
        }
      break;
    case WM_LBUTTONDOWN:
      for (auto& view : titleViews_)
        if (wParam == reinterpret_cast<WPARAM>(&view)) return 0;
      break;
    default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Views for tests.

StockKey CPopQuote::Key() {
  std::lock_guard<CriticalSection> hold(lock_);
  return key_;
}

int CPopQuote::Handle(int which) const { return which >= 0 && which < 3 ? handles_[which] : 0; }

bool CPopQuote::HasFields() {
  std::lock_guard<CriticalSection> hold(lock_);
  return hasFields_;
}

bool CPopQuote::MinuteChartHasData() {
  std::lock_guard<CriticalSection> hold(lock_);
  return minute_ && minute_->Data && minute_->Data->pointsHeld > 0;
}

bool CPopQuote::KLineChartHasData() {
  std::lock_guard<CriticalSection> hold(lock_);
  return kline_ && KLineBarCount(kline_) > 0;
}

std::string CPopQuote::MinuteCopyCode() {
  std::lock_guard<CriticalSection> hold(lock_);
  if (!hasMinute_) return std::string();
  return std::string(minuteCopy_->key.code, strnlen(minuteCopy_->key.code, sizeof minuteCopy_->key.code));
}
