#include "home/home_wnd.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "controls/control_messages.h"
#include "controls/grid_ctrl.h"
#include "controls/grid_messages.h"
#include "foundation/config_store.h"
#include "foundation/draw_helpers.h"
#include "foundation/http_request.h"
#include "foundation/number_formats.h"
#include "foundation/system_http.h"
#include "home/blog_clients.h"
#include "home/blog_wnd.h"
#include "home/home_layout.h"
#include "home/home_replies.h"
#include "home/index_list_wnd.h"
#include "home/info_list_wnd.h"
#include "marketdata/f10_alert_decoders.h"
#include "marketdata/minute_decoders.h"
#include "marketdata/own_stocks.h"
#include "marketdata/quote_areas.h"
#include "marketdata/quote_requests.h"
#include "marketdata/request_builders.h"
#include "monitor/alert_kinds.h"
#include "monitor/stock_list_wnd.h"
#include "platform/kernel/kernel_utf.h"
#include "quotes/quote_messages.h"
#include "stockpage/global_market_wnd.h"

namespace {

constexpr COLORREF kCellText = RGB(0x28, 0x28, 0x28);
constexpr COLORREF kRise = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kFall = RGB(0x22, 0x91, 0x00);
constexpr COLORREF kFlat = RGB(0x33, 0x33, 0x33);
constexpr uint32_t kGround = 0xD8E0EB;
constexpr uint32_t kTitleText = 0xECF4FF;
constexpr uint32_t kStrip = 0x2E4C86;
constexpr uint32_t kFrame = 0x586578;
constexpr uint32_t kHover = 0xFFDE00;
// Text on the light tab pictures.
constexpr uint32_t kTabText = 0x00236A;
constexpr UINT kCentred = 0x25;
constexpr UINT kRight = 0x26;
constexpr UINT kCentredEllipsis = 0x8025;
constexpr UINT kRightEllipsis = 0x8026;
constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;

std::u16string Utf8Cell(const char* text, size_t room) {
  return Utf8ToWide(std::string(text, strnlen(text, room)));
}

COLORREF PriceColour(const QuoteRecord& r) {
  if (r.lastPrice > r.previousClose) return kRise;
  if (r.lastPrice < r.previousClose) return kFall;
  return kFlat;
}

std::u16string Text(int (*format)(int64_t, char16_t*, int, CountZero), int64_t value) {
  char16_t buffer[kNumberTextSize];
  format(value, buffer, kNumberTextSize, CountZero::Dash);
  return buffer;
}

void SetScroll(SCROLLINFO* s, int maximum, int position) {
  s->cbSize = sizeof(SCROLLINFO);
  s->fMask = 0x17;
  s->nMin = 0;
  s->nMax = maximum;
  s->nPage = 1;
  s->nPos = position;
}

}  // namespace

std::vector<HomeCell> HomeQuoteCells(const QuoteRecord& r, bool sector) {
  char16_t price[kNumberTextSize], percent[kNumberTextSize];
  FormatPrice(r.lastPrice, r.key.decimals, price, kNumberTextSize);
  FormatPercent(r.changePercent, percent, kNumberTextSize);
  const COLORREF colour = PriceColour(r);
  const UINT number = sector ? kRight : kRightEllipsis;
  std::vector<HomeCell> cells;
  cells.push_back({u" " + Utf8Cell(r.key.code, sizeof r.key.code), kCellText, kCentredEllipsis});
  cells.push_back({Utf8Cell(r.key.name, sizeof r.key.name), kCellText, kCentredEllipsis});
  cells.push_back({price, colour, number});
  cells.push_back({percent, colour, number});
  if (!sector) cells.push_back({Text(FormatCount, r.totalVolume), kCellText, number});
  cells.push_back({Text(FormatCount, r.amount), kCellText, number});
  return cells;
}

std::vector<HomeCell> HomeAlertCells(const StockKey& stock, int kind, int hhmmss, const uint8_t (&values)[16]) {
  const AlertKindInfo info = AlertKind(kind);
  const bool known = kind >= kAlertKindFirst && kind <= kAlertKindLast;
  std::vector<HomeCell> cells;
  cells.push_back({HomeAlertTime(hhmmss), kCellText, kCentred});
  cells.push_back({Utf8Cell(stock.code, sizeof stock.code), kCellText, kCentred});
  cells.push_back({Utf8Cell(stock.name, sizeof stock.name), kCellText, kCentred});
  // A kind outside the table shows an empty text in the cell colour.
  cells.push_back({known && info.text ? info.text : u"", known ? info.color : kCellText, kRight});
  cells.push_back({Utf8Cell(reinterpret_cast<const char*>(values), sizeof values), kCellText, kRight});
  return cells;
}

CHomeWnd::CHomeWnd(QuoteEngine* engine, QqWeiboClient* qq, SinaWeiboClient* sina, SohuStatusList* sohu)
    : engine_(engine),
      qq_(qq),
      sina_(sina),
      sohu_(sohu),
      indexList_(std::make_unique<CIndexListWnd>()),
      globalMarket_(std::make_unique<CGlobalMarketWnd>()),
      subscribed_(std::make_unique<CInfoListWnd>()),
      ownStocks_(std::make_unique<CStockListWnd>()),
      alerts_(std::make_unique<CStockListWnd>()),
      sectors_(std::make_unique<CStockListWnd>()),
      latest_(std::make_unique<CInfoListWnd>()),
      blog_(std::make_unique<CBlogWnd>()) {}

CHomeWnd::~CHomeWnd() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

CWnd* CHomeWnd::Slot(int slot) {
  CWnd* slots[8] = {indexList_.get(), globalMarket_.get(), subscribed_.get(), ownStocks_.get(),
                    alerts_.get(),    sectors_.get(),      latest_.get(),     blog_.get()};
  return slot >= 0 && slot < 8 ? slots[slot] : nullptr;
}

// ---- creation and layout ----

void CHomeWnd::ConfigureStockList(CStockListWnd* list) {
  list->SetBorderColor(kFrame);
  list->SetTitleBackColor(kFrame);
  list->SetTitleColors(ColorFromRgb(kTitleText), kStrip);
  CGridCtrl* grid = list->GetGrid();
  grid->LoadHeaderImage(u"res\\grid_head_bg.png");
  grid->SetGridLineColor(RGB(0xD8, 0xE0, 0xEB));
  grid->SetRowColors(RGB(0xEC, 0xF4, 0xFF), RGB(0xEC, 0xF4, 0xFF));
  grid->SetSelectedRowColor(RGB(0xCA, 0xDC, 0xF3));
  grid->EnableTextMeasure(1);
  list->ShowScrollBar(FALSE);
}

int CHomeWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  ownStocks_->SetListId(800, 154);
  alerts_->SetListId(804, 154);
  sectors_->SetListId(802, 154);
  subscribed_->SetListId(806);
  latest_->SetListId(807);
  blog_->SetControlId(7);

  const CRect all(0, 0, cs->cx, cs->cy);
  for (int slot = 0; slot < 8; ++slot) Slot(slot)->Create(nullptr, u"", kChildStyle, all, this, 0);

  subscribed_->SetTitle("订阅资讯", kTitleText);
  subscribed_->SetTitleFillColor(kStrip);
  subscribed_->AddTitleButton(u"res\\btn_moreright.png", u"res\\btn_moreright.png", u"订阅管理", 1003, FALSE);
  subscribed_->AddTitleButton(u"res\\btn_moreleft.png", u"res\\btn_moreleft.png", u"查看全部", 1002, FALSE);

  ownStocks_->SetLayoutMargin(10);
  ownStocks_->SetTitle(u"自选股");
  if (FooButton* more =
          ownStocks_->AddTitleButton(u"res\\btn_more.png", u"res\\btn_more.png", u"查看全部>>", 1004, FALSE, kTitleText))
    more->SetHoverTextColor(TRUE, ColorFromRgb(kHover));
  ownStocks_->AddTitleButton(u"res\\btn_import.png", u"res\\btn_import.png", u"导入自选股", 1005, FALSE, 0);
  ConfigureStockList(ownStocks_.get());
  alerts_->SetTitle(u"异动股");
  alerts_->AddTitleButton(u"res\\btn_dhnow.png", u"res\\btn_dhright.png", u"自选", 1007, FALSE, kTabText);
  alerts_->AddTitleButton(u"res\\btn_dhnow.png", u"res\\btn_dhleft.png", u"全部市场", 1006, TRUE, kTabText);
  ConfigureStockList(alerts_.get());
  sectors_->SetTitle(u"板块指数");
  sectors_->AddTitleButton(u"res\\btn_dhnow.png", u"res\\btn_dhright.png", u"概念", 1008, FALSE, kTabText);
  sectors_->AddTitleButton(u"res\\btn_dhnow.png", u"res\\btn_dhmid.png", u"地区", 1009, FALSE, kTabText);
  sectors_->AddTitleButton(u"res\\btn_dhnow.png", u"res\\btn_dhleft.png", u"板块", 1010, TRUE, kTabText);
  ConfigureStockList(sectors_.get());

  latest_->SetTitle("盘中直击", kTitleText);
  latest_->SetTitleFillColor(kStrip);
  latest_->AddTitleButton(u"res\\btn_more.png", u"res\\btn_more.png", u"查看全部>>", 1011, FALSE);

  blog_->AddTabButton(u"res\\btn_dhnow.png", u"res\\btn_dhright.png", u"我的微博", 1012, FALSE);
  blog_->AddTabButton(u"res\\btn_dhnow.png", u"res\\btn_dhmid.png", u"搜狐", 1015, FALSE);
  blog_->AddTabButton(u"res\\btn_dhnow.png", u"res\\btn_dhleft.png", u"腾讯", 1013, FALSE);
  blog_->AddTabButton(u"res\\btn_dhnow.png", u"res\\btn_dhmid.png", u"新浪", 1014, TRUE);
  return 0;
}

void CHomeWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  {
    std::lock_guard<CriticalSection> guard(lock_);
    picture_.Rebuild(m_hWnd, cx, cy);
    const RECT client{0, 0, cx, cy};
    if (picture_.Made()) FillRectColor(picture_.Dc(), &client, kGround);

    const std::vector<RECT> rects = HomeSlotRects(0, 0, cx, cy);
    for (int slot = 0; slot < 8; ++slot)
      if (CWnd* child = Slot(slot); child->GetSafeHwnd() != nullptr) child->MoveWindow(&rects[slot], TRUE);

    const HomeUnits units = HomeColumnUnits(cx);
    ownUnit_ = units.ownStock;
    alertUnit_ = units.alert;
    infoUnit_ = units.info;
    CGridCtrl* own = ownStocks_->GetGrid();
    for (int c = 0; c < 6; ++c) own->SetColumnWidth(c, ownUnit_);
    for (CStockListWnd* list : {alerts_.get(), sectors_.get()})
      for (int c = 0; c < 5; ++c) list->GetGrid()->SetColumnWidth(c, alertUnit_);
    for (CInfoListWnd* list : {subscribed_.get(), latest_.get()}) {
      if (list->Grid() == nullptr) continue;
      list->Grid()->SetColumnWidth(0, 2 * infoUnit_);
      list->Grid()->SetColumnWidth(1, infoUnit_);
      list->Grid()->SetColumnWidth(2, 0);
    }
    for (CStockListWnd* list : {ownStocks_.get(), alerts_.get(), sectors_.get()})
      if (list->GetGrid()->GetSafeHwnd() != nullptr) list->GetGrid()->Invalidate(FALSE);
    for (CInfoListWnd* list : {subscribed_.get(), latest_.get()})
      if (list->Grid() != nullptr && list->Grid()->GetSafeHwnd() != nullptr) list->Grid()->Invalidate(FALSE);
  }
  Invalidate(FALSE);
}

BOOL CHomeWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CHomeWnd::OnPaint() {
  CPaintDC dc(this);
  std::lock_guard<CriticalSection> guard(lock_);
  picture_.CopyTo(dc.m_hDC);
}

void CHomeWnd::OnDestroy() {
  StopRequests();
  for (int slot = 0; slot < 8; ++slot)
    if (CWnd* child = Slot(slot); child->GetSafeHwnd() != nullptr) child->DestroyWindow();
  CWnd::OnDestroy();
}

// ---- requests ----

void CHomeWnd::StartRequests() {
  if (engine_ != nullptr) {
    ownHandle_ = RequestOwnStockQuotes(engine_, &HomeQuoteReplyCallback, this, 0, 20, 0, 1, kHomeOwnStockSlot);
    sectorHandle_ = RequestQuoteList(engine_, &HomeQuoteReplyCallback, this, 42, kHomeSectorCategory, 0, 0, 34, 0, 0,
                                     1, kHomeSectorRows, kHomeSectorSlot);
    alertHandle_ = RequestAlertRecords(engine_, &HomeQuoteReplyCallback, this, kHomeAlertCount, 2, "\x01\x02", 0, 1,
                                       kHomeAlertSlot);
    const struct {
      const char* code;
      int market;
    } indexes[3] = {{"1A0001", 1}, {"399001", 2}, {"1A0300", 1}};
    for (int row = 0; row < 3; ++row)
      indexHandles_[row] = RequestMinuteData(engine_, &HomeQuoteReplyCallback, this, 48, indexes[row].code,
                                             indexes[row].market, 0, 1, 0xFFFF, 0, 0, kHomeMinuteSlots[row]);
  }
  SetTimer(1, kHomeRefreshMs);
  Refresh();
}

void CHomeWnd::StopRequests() {
  if (GetSafeHwnd() != nullptr) KillTimer(1);
  int ids[4];
  {
    std::lock_guard<CriticalSection> guard(idLock_);
    ids[0] = subscribedId_;
    ids[1] = latestId_;
    ids[2] = globalId_;
    ids[3] = microBlogId_;
    subscribedId_ = latestId_ = globalId_ = microBlogId_ = 0;
  }
  for (int id : ids)
    if (id > 0) AbandonHttpRequest(id);
  if (engine_ != nullptr) {
    for (std::atomic<int>* handle : {&ownHandle_, &alertHandle_, &sectorHandle_, &indexHandles_[0],
                                     &indexHandles_[1], &indexHandles_[2]}) {
      const int h = handle->exchange(0);
      if (h != 0) CancelQuoteRequest(engine_, h);
    }
    // A reply callback that began before the cancels has finished (the
    // window may go next); later ones find no handle.
    WaitForQuoteCallbacks(engine_, this);
  }
  blog_->StopDownloads();
}

void CHomeWnd::AbandonInfoRequests() {
  int ids[3];
  {
    std::lock_guard<CriticalSection> guard(idLock_);
    ids[0] = subscribedId_;
    ids[1] = latestId_;
    ids[2] = globalId_;
    subscribedId_ = latestId_ = globalId_ = 0;
  }
  for (int id : ids)
    if (id > 0) AbandonHttpRequest(id);
}

void CHomeWnd::Refresh() {
  AbandonInfoRequests();
  const std::string subscribed = HomeServiceAddress("PCSubscribeInfo");
  const std::string latest = HomeServiceAddress("PCLastedNews");
  const std::string global = HomeServiceAddress("PCGlobalIndex");
  {
    // Held across each start so that a fast reply finds its id stored.
    std::lock_guard<CriticalSection> guard(idLock_);
    if (!subscribed.empty())
      subscribedId_ = StartHttpRequest(subscribed.c_str(), "", 0, MakeProxyString(), HomeInfoReplyCallback, this);
    if (!latest.empty())
      latestId_ = StartHttpRequest(latest.c_str(), "", 0, MakeProxyString(), HomeInfoReplyCallback, this);
    if (!global.empty())
      globalId_ = StartHttpRequest(global.c_str(), "", 0, MakeProxyString(), HomeGlobalIndexReplyCallback, this);
  }
  RequestMicroBlog(source_.load());
}

void CHomeWnd::RequestMicroBlog(int source) {
  int running;
  {
    std::lock_guard<CriticalSection> guard(idLock_);
    running = microBlogId_;
    microBlogId_ = 0;
  }
  if (running > 0) AbandonHttpRequest(running);
  blog_->ClearItems(source != source_.load());
  source_ = source;

  std::string address;
  bool system = false;
  if (source >= 1 && source <= 3) {
    const std::string base = HomeServiceAddress("PCMicroBlog");
    if (base.empty()) return;
    address = base + (source == 2 ? "qqWeibo.do" : source == 1 ? "sinaWeibo.do" : "sohuWeibo.do");
  } else if (source == 4 || source == 5) {
    std::u16string wide;
    if (source == 5) {
      qq_->FormatTimelineUrl(&wide);
    } else {
      sina_->FormatTimelineUrl(&wide);
    }
    address = WideToUtf8(wide);
    system = true;
  } else {
    return;  // no address for other sources
  }
  std::lock_guard<CriticalSection> guard(idLock_);
  microBlogId_ = system ? StartWinInetRequest(address.c_str(), "", "", 0, MakeProxyString(),
                                              HomeMicroBlogReplyCallback, this)
                        : StartHttpRequest(address.c_str(), "", 0, MakeProxyString(), HomeMicroBlogReplyCallback, this);
}

void CHomeWnd::OnTimer(UINT_PTR) { Refresh(); }

// ---- HTTP replies ----

void CHomeWnd::HomeInfoReplyCallback(HttpRequest* request, void* user, const char* body, int length, int status) {
  if (status != kHttpCompleted || request == nullptr) return;
  const std::string text = UnpackReplyText(body, length);
  static_cast<CHomeWnd*>(user)->FillInfoList(text.c_str(), request->id);
}

void CHomeWnd::HomeGlobalIndexReplyCallback(HttpRequest*, void* user, const char* body, int length, int status) {
  if (status != kHttpCompleted) return;
  // Unpacked like the two news replies.
  const std::string text = UnpackReplyText(body, length);
  static_cast<CHomeWnd*>(user)->SetGlobalIndexData(text.c_str());
}

void CHomeWnd::HomeMicroBlogReplyCallback(HttpRequest*, void* user, const char* body, int length, int status) {
  if (status != kHttpCompleted) return;
  const std::string text = UnpackReplyText(body, length);
  static_cast<CHomeWnd*>(user)->ShowMicroBlogReply(text.c_str());
}

void CHomeWnd::FillInfoList(const char* text, int requestId) {
  CInfoListWnd* list = nullptr;
  int unit;
  {
    std::lock_guard<CriticalSection> guard(idLock_);
    if (requestId != 0 && requestId == subscribedId_) list = subscribed_.get();
    if (requestId != 0 && requestId == latestId_) list = latest_.get();
  }
  if (list == nullptr) return;
  {
    std::lock_guard<CriticalSection> guard(lock_);
    unit = infoUnit_;
  }
  ::FillInfoList(list->Grid(), text, unit);
}

void CHomeWnd::SetGlobalIndexData(const char* text) { globalMarket_->SetIndexData(text); }

void CHomeWnd::ShowMicroBlogReply(const char* text) {
  const void* holder = nullptr;
  const int source = source_.load();
  {
    std::lock_guard<CriticalSection> guard(lock_);
    if (source == 2 || source == 5) {
      qq_->ParseTimeline(text);
      holder = qq_;
    } else if (source == 1 || source == 4) {
      sina_->ParseTimeline(text);
      holder = sina_;
    } else if (source == 3 || source == 6) {
      sohu_->ParseStatuses(text);
      holder = sohu_;
    }
  }
  if (holder != nullptr) blog_->SetBlogData(holder, source);
}

// ---- engine replies ----

void CHomeWnd::HomeQuoteReplyCallback(void* owner, PendingRequest* entry) {
  static_cast<CHomeWnd*>(owner)->OnQuoteReply(entry);
}

void CHomeWnd::OnQuoteReply(PendingRequest* entry) {
  if (entry == nullptr || entry->sequence == 0 || engine_ == nullptr) return;
  const int handle = entry->sequence;
  if (handle == ownHandle_.load()) {
    const auto* area = static_cast<const QuoteListArea*>(entry->area);
    if (area == nullptr) return;
    const int held = area->list.records == nullptr ? 0 : std::max(0, area->recordsHeld);
    const int room = area->list.capacity > 0 ? area->list.capacity : held;
    FillOwnStocks(area->list.records, std::min(held, room));
  } else if (handle == sectorHandle_.load()) {
    const auto* area = static_cast<const SortedQuoteListArea*>(entry->area);
    if (area == nullptr) return;
    const int held = area->list.records == nullptr ? 0 : std::max(0, area->recordsHeld);
    const int room = area->list.capacity > 0 ? area->list.capacity : held;
    FillSectorIndexes(area->list.records, std::min(held, room));
  } else if (handle == alertHandle_.load()) {
    FillAlerts(static_cast<const AlertRecordArea*>(entry->area));
  } else if (handle == indexHandles_[0].load()) {
    indexList_->SetShanghaiMinuteData(static_cast<const MinuteArea*>(entry->area), &engine_->tradingHours);
  } else if (handle == indexHandles_[1].load()) {
    indexList_->SetShenzhenMinuteData(static_cast<const MinuteArea*>(entry->area), &engine_->tradingHours);
  } else if (handle == indexHandles_[2].load()) {
    indexList_->SetHs300MinuteData(static_cast<const MinuteArea*>(entry->area), &engine_->tradingHours);
  }
}

void CHomeWnd::PostScroll(CStockListWnd* list, SCROLLINFO* scroll) {
  if (GetSafeHwnd() != nullptr)
    ::PostMessageW(GetSafeHwnd(), WM_APPLY_SCROLLINFO, reinterpret_cast<WPARAM>(list->GetScrollBar()),
                   reinterpret_cast<LPARAM>(scroll));
}

void CHomeWnd::FillQuoteList(CStockListWnd* list, SCROLLINFO* scroll, const QuoteRecord* records, int count,
                             bool sector) {
  static const char16_t* const kOwnHeaders[6] = {u"代码", u"名称", u"现价", u"涨跌幅", u"成交量", u"成交额"};
  static const char16_t* const kSectorHeaders[5] = {u"代码", u"名称", u"现价", u"涨跌幅", u"成交额"};
  const int columns = sector ? 5 : 6;
  if (records == nullptr) count = 0;
  {
    std::lock_guard<CriticalSection> guard(lock_);
    CGridCtrl* grid = list->GetGrid();
    grid->SetRowCount(count + 1);
    grid->SetColumnCount(columns);
    SetScroll(scroll, grid->GetScrollableColumnCount() - 1, list->GetHScrollPos());
    PostScroll(list, scroll);
    const int unit = sector ? alertUnit_ : ownUnit_;
    for (int c = 0; c < columns; ++c) {
      grid->SetCell(0, c, sector ? kSectorHeaders[c] : kOwnHeaders[c], kCellText,
                    sector && c >= 2 ? kRight : kCentredEllipsis, 0);
      grid->SetColumnWidth(c, unit);
    }
    std::vector<StockKey> keys;
    std::vector<int64_t> ids;
    for (int r = 0; r < count; ++r) {
      const std::vector<HomeCell> cells = HomeQuoteCells(records[r], sector);
      for (int c = 0; c < columns; ++c)
        grid->SetCell(r + 1, c, cells[static_cast<size_t>(c)].text.c_str(), cells[static_cast<size_t>(c)].color,
                      cells[static_cast<size_t>(c)].format, 0);
      keys.push_back(records[r].key);
      ids.push_back(records[r].field1015);
    }
    if (sector) {
      sectorIds_ = std::move(ids);
    } else {
      ownKeys_ = std::move(keys);
    }
  }
  if (list->GetGrid()->GetSafeHwnd() != nullptr) list->GetGrid()->Invalidate(FALSE);
}

void CHomeWnd::FillOwnStocks(const QuoteRecord* records, int count) {
  FillQuoteList(ownStocks_.get(), &ownScroll_, records, count, false);
}

void CHomeWnd::FillSectorIndexes(const QuoteRecord* records, int count) {
  FillQuoteList(sectors_.get(), &sectorScroll_, records, count, true);
}

void CHomeWnd::FillAlerts(const AlertRecordArea* area) {
  static const char16_t* const kHeaders[5] = {u"时间", u"代码", u"名称", u"指标", u"数值"};
  const int held = area == nullptr ? 0 : std::clamp(area->recordsHeld, 0, kAlertRecordRoom);
  {
    std::lock_guard<CriticalSection> guard(lock_);
    CGridCtrl* grid = alerts_->GetGrid();
    const int visible = std::max(0, grid->GetVisibleRowCount());
    grid->SetRowCount(visible + 1);
    grid->SetColumnCount(5);
    SetScroll(&alertScroll_, grid->GetScrollableColumnCount() - 1, alerts_->GetHScrollPos());
    PostScroll(alerts_.get(), &alertScroll_);
    for (int c = 0; c < 5; ++c) {
      grid->SetCell(0, c, kHeaders[c], kCellText, kCentred, 0);
      grid->SetColumnWidth(c, alertUnit_);
    }
    const bool all = wholeMarket_.load();
    const std::vector<int> rows = PickHomeAlerts(held, visible, [&](int i) {
      const StockKey& s = area->records[i].stock;
      return all || IsOwnStock(engine_, s.code, s.market);
    });
    pickedAlerts_.clear();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) pickedAlerts_.push_back(area->records[*it].stock);
    for (size_t k = 0; k < rows.size(); ++k) {
      const AlertRecord& a = area->records[rows[k]];
      const std::vector<HomeCell> cells = HomeAlertCells(a.stock, a.kind, a.time, a.values);
      for (int c = 0; c < 5; ++c)
        grid->SetCell(static_cast<int>(k) + 1, c, cells[static_cast<size_t>(c)].text.c_str(),
                      cells[static_cast<size_t>(c)].color, cells[static_cast<size_t>(c)].format, 0);
    }
  }
  if (alerts_->GetGrid()->GetSafeHwnd() != nullptr) alerts_->GetGrid()->Invalidate(FALSE);
}

std::vector<StockKey> CHomeWnd::ShownAlerts() const {
  std::lock_guard<CriticalSection> guard(lock_);
  return std::vector<StockKey>(pickedAlerts_.rbegin(), pickedAlerts_.rend());
}

// ---- input ----

LRESULT CHomeWnd::OnGridActivate(int listId, int row) {
  if (row < 0) return 1;
  HWND grandparent = nullptr;
  if (CWnd* parent = GetParent()) grandparent = ::GetParent(parent->GetSafeHwnd());
  switch (listId) {
    case 800: {
      std::vector<StockKey> keys;
      {
        std::lock_guard<CriticalSection> guard(lock_);
        keys = ownKeys_;
      }
      if (row >= static_cast<int>(keys.size())) return 1;
      // Requests are stopped outside the home lock: their callbacks take it.
      StopRequests();
      PostShowStock(grandparent, 0, keys[static_cast<size_t>(row)]);
      if (StockListInfo* info = EngineStockListInfo(engine_)) {
        info->kind = 13;
        info->currentIndex = row;
        info->count = static_cast<int32_t>(keys.size());
        PostStockList(grandparent, info, MakeListPayload(keys.data(), static_cast<int>(keys.size())));
      }
      return 1;
    }
    case 802: {
      int64_t id;
      {
        std::lock_guard<CriticalSection> guard(lock_);
        if (row >= static_cast<int>(sectorIds_.size())) return 1;
        id = sectorIds_[static_cast<size_t>(row)];
      }
      StopRequests();
      ::PostMessageW(grandparent, WM_SHOW_BLOCK_STOCKS, static_cast<WPARAM>(sectors_->GetCheckedButton()),
                     static_cast<LPARAM>(id));
      return 1;
    }
    case 804: {
      std::vector<StockKey> picked;
      {
        std::lock_guard<CriticalSection> guard(lock_);
        picked = pickedAlerts_;
      }
      const int count = static_cast<int>(picked.size());
      if (row >= count) return 1;
      StopRequests();
      PostShowStock(grandparent, 0, picked[static_cast<size_t>(count - 1 - row)]);
      if (StockListInfo* info = EngineStockListInfo(engine_)) {
        info->kind = 12;
        info->currentIndex = row;
        info->count = count;
        PostStockList(grandparent, info, MakeListPayload(picked.data(), count));
      }
      return 1;
    }
    case 806:
    case 807: {
      CInfoListWnd* list = listId == 806 ? subscribed_.get() : latest_.get();
      WCHAR address[512] = {};
      list->Grid()->GetCellText(address, row, 2);
      CWnd* main = AfxGetMainWnd();
      if (address[0] != 0 && main != nullptr && main->GetSafeHwnd() != nullptr)
        ::SendMessageW(main->GetSafeHwnd(), WM_POP_HTML, reinterpret_cast<WPARAM>(address), 0);
      return 1;
    }
    default:
      return 1;
  }
}

void CHomeWnd::OnGridSelect(int listId, int row) {
  subscribed_->SelectRow(-1);
  latest_->SelectRow(-1);
  ownStocks_->SelectRow(-1);
  alerts_->SelectRow(-1);
  sectors_->SelectRow(-1);
  switch (listId) {
    case 7: blog_->SetFocus(); break;
    case 800: ownStocks_->SelectRow(row); break;
    case 802: sectors_->SelectRow(row); break;
    case 804: alerts_->SelectRow(row); break;
    case 806: subscribed_->SelectRow(row); break;
    case 807: latest_->SelectRow(row); break;
    default: break;
  }
  Invalidate(FALSE);
}

void CHomeWnd::OnKeyDown(UINT key, UINT, UINT) {
  if (key == VK_LEFT || key == VK_RIGHT) return;
  CWnd* main = AfxGetMainWnd();
  if (main != nullptr && main->GetSafeHwnd() != nullptr)
    ::PostMessageW(main->GetSafeHwnd(), WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
}

LRESULT CHomeWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GRID_ACTIVATE:
      return OnGridActivate(static_cast<int>(wParam), static_cast<int>(lParam));
    case WM_GRID_SELECT:
      OnGridSelect(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_APPLY_SCROLLINFO: {
      auto* bar = reinterpret_cast<CVexloScrollBar*>(wParam);
      auto* record = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (bar == nullptr || record == nullptr || bar->GetSafeHwnd() == nullptr) return 0;
      SCROLLINFO copy;
      {
        std::lock_guard<CriticalSection> guard(lock_);
        copy = *record;
      }
      bar->SetScrollInfo(&copy, TRUE);
      return 0;
    }
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}
