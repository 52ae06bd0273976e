#include "shell/download_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/board_config.h"
#include "foundation/number_codecs.h"
#include "foundation/server_directory.h"
#include "marketdata/day_store.h"
#include "marketdata/history_client.h"
#include "marketdata/market_states.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_utf.h"

using namespace download_ids;

const DownloadCategory kDownloadCategories[kDownloadCategoryCount] = {
    {u"主板A股", 1104}, {u"主板B股", 1107}, {u"中小企业板", 1105}, {u"创业板", 1106}, {u"指数", 99992008},
};

namespace {

constexpr WCHAR kInfoCaption[] = u"提示信息";
constexpr int kNoId = -1;  // statics and the group box
constexpr int kAllDaysSpan = 730;
constexpr int kMostStoredStocks = 4096;
constexpr int kDefaultHistoryPort = 8110;
constexpr const char* kShanghaiStore = "data\\shDay.data";
constexpr const char* kShenzhenStore = "data\\szDay.data";

const DialogTemplate kDownloadTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 303, 200, u"数据管理中心", 8,
    u"MS Shell Dlg",
    {
        {kTab, WC_TABCONTROL, u"", WS_VISIBLE | WS_TABSTOP, 7, 12, 289, 150},
        {kStatus, WC_STATIC, u"", WS_VISIBLE | SS_LEFT, 11, 167, 180, 8},
        {kProgress, PROGRESS_CLASS, u"", WS_VISIBLE | WS_BORDER, 7, 180, 188, 14},
        {kStart, WC_BUTTON, u"开始下载", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 205, 176, 40, 18},
        {kClose, WC_BUTTON, u"关闭", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 257, 176, 40, 18},
    },
};

const DialogTemplate kDayPageTemplate = {
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 283, 124, u"", 8, u"MS Shell Dlg",
    {
        {kCategoryList, WC_LISTVIEW, u"",
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 174,
         7, 107, 112},
        {kAllDays, WC_BUTTON, u"自动同步", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 9, 22, 112, 13},
        {kRecent, WC_BUTTON, u"下载最近", WS_VISIBLE | BS_AUTORADIOBUTTON, 9, 37, 46, 14},
        {kDaysEdit, WC_EDIT, u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER | ES_AUTOHSCROLL, 57, 38,
         22, 12},
        {kNoId, WC_STATIC, u"天的数据", WS_VISIBLE | SS_LEFT, 83, 40, 60, 8},
        {kNoId, WC_STATIC, u"下载数据覆盖盘上原有数据，在选股，脱机分析等功能中需要使用这些数据，请及时下载补充。",
         WS_VISIBLE | SS_LEFT, 9, 62, 158, 26},
        {kNoId, WC_STATIC, u"由于下载的数据量较大，下载可能消耗时间较长，请酌情选择较少的品种和较短的时间段。",
         WS_VISIBLE | SS_LEFT, 9, 92, 158, 26},
    },
};

const DialogTemplate kManagePageTemplate = {
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 283, 124, u"", 8, u"MS Shell Dlg",
    {
        {kNoId, WC_BUTTON, u"删除下列股票的数据", WS_VISIBLE | BS_GROUPBOX, 9, 7, 264, 48},
        {kDeleteAll, WC_BUTTON, u"删除全部日线数据", WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 21, 25,
         110, 12},
    },
};

void RegisterTemplates() {
  if (!FindDialogTemplate(kTemplate)) RegisterDialogTemplate(kTemplate, &kDownloadTemplate);
  if (!FindDialogTemplate(kDayTemplate)) RegisterDialogTemplate(kDayTemplate, &kDayPageTemplate);
  if (!FindDialogTemplate(kManageTemplate)) RegisterDialogTemplate(kManageTemplate, &kManagePageTemplate);
}

WString Format(const char* format, const WString& name, int a = 0, int b = 0) {
  char text[256];
  std::snprintf(text, sizeof text, format, WideToUtf8(name).c_str(), a, b);
  return Utf8ToWide(text);
}

// Day number of a yyyymmdd date (days from civil), -1 when it is not one.
long long DayNumber(int64_t date) {
  const int64_t y0 = date / 10000, m = date / 100 % 100, d = date % 100;
  if (y0 < 1900 || y0 > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return -1;
  const int64_t y = m <= 2 ? y0 - 1 : y0;
  const int64_t era = y / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

struct StoredStock {
  std::string code;
  int market;
};

// A market byte of a list entry: the digit's value for a digit, else the
// byte itself.
int MarketOf(unsigned char byte) { return byte >= '0' && byte <= '9' ? byte - '0' : byte; }

bool IsListRule(const CodeRule& rule) {
  std::string type(rule.type, strnlen(rule.type, sizeof rule.type));
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type.find("list") != std::string::npos;
}

long ParseCode(const char* text, size_t size) {
  long v = 0;
  size_t n = strnlen(text, size);
  if (n == 0) return -1;
  for (size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// The board's stocks that have stored bars, at most kMostStoredStocks.
std::vector<StoredStock> StoredStocksOf(const BoardRecord* board, HistoryClient* client) {
  std::vector<StoredStock> out;
  auto look = [&](const std::string& code, int market) {
    if (static_cast<int>(out.size()) >= kMostStoredStocks) return;
    uint32_t oldest = 0, newest = 0;
    if (StoredDayBarSpan(client, code.c_str(), market, &oldest, &newest) > 0) out.push_back({code, market});
  };
  for (int r = 0; r < board->ruleCount && static_cast<int>(out.size()) < kMostStoredStocks; ++r) {
    const CodeRule& rule = board->rules[r];
    if (IsListRule(rule)) {
      if (!rule.value) continue;
      const size_t length = std::strlen(rule.value);
      for (size_t at = 0; at + 7 <= length; at += 7)
        look(std::string(rule.value + at, 6), MarketOf(static_cast<unsigned char>(rule.value[at + 6])));
      continue;
    }
    const long start = ParseCode(rule.start, sizeof rule.start), end = ParseCode(rule.end, sizeof rule.end);
    if (start < 0 || end < start || end > 999999) continue;
    for (long code = start; code <= end && static_cast<int>(out.size()) < kMostStoredStocks; ++code) {
      char text[24];
      std::snprintf(text, sizeof text, "%06ld", code);
      look(text, rule.market);
    }
  }
  return out;
}

}  // namespace

int DaysBetween(int64_t a, int64_t b) {
  const long long x = DayNumber(a), y = DayNumber(b);
  if (x < 0 || y < 0) return 0;
  return static_cast<int>(y - x);
}

int ComputeDownloadDays(const BoardRecord* board, bool allDays, int recentDays, HistoryClient* client,
                        QuoteEngine* engine) {
  if (allDays) return kAllDaysSpan;
  if (!board || !client) return recentDays;
  const std::vector<StoredStock> stored = StoredStocksOf(board, client);
  if (stored.empty()) return recentDays;
  int largest = 0;
  for (const StoredStock& s : stored) {
    uint32_t oldest = 0, newest = 0;
    if (StoredDayBarSpan(client, s.code.c_str(), s.market, &oldest, &newest) <= 0) continue;
    const int64_t tradeDate = engine ? GetMarketTradeDate(engine, s.market) : 0;
    largest = std::max(largest, DaysBetween(DecodePackedDateTime(newest) / 1000000, tradeDate));
  }
  return largest >= recentDays ? largest + 30 : recentDays;
}

// ---------------------------------------------------------------------------

void DayBarCollector::Add(const StockKey& key, const DayBar* bars, int count) {
  const bool same = std::strncmp(key.code, key_.code, sizeof key.code) == 0 && key.market == key_.market;
  if (!same) {
    Merge();
    bars_.clear();
    key_ = key;
  }
  if (bars && count > 0) bars_.insert(bars_.end(), bars, bars + count);
}

void DayBarCollector::Merge() {
  if (!client_ || bars_.empty() || key_.code[0] == 0) return;
  MergeDayStoreBars(HistoryStoreFor(client_, key_.market), key_.code, key_.market, bars_.data(),
                    static_cast<int>(bars_.size()));
}

void DayBarCollector::Finish() {
  Merge();
  if (client_ && !bars_.empty()) SetDayStoreLastBarTime(HistoryStoreFor(client_, key_.market), bars_.back().time);
  Clear();
}

void DayBarCollector::Clear() {
  bars_.clear();
  bars_.shrink_to_fit();
  key_ = StockKey{};
}

// ---------------------------------------------------------------------------

CHSDayDialog::CHSDayDialog() : CDialog(static_cast<UINT>(kDayTemplate), nullptr) { RegisterTemplates(); }

BOOL CHSDayDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_list.SubclassWindow(::GetDlgItem(m_hWnd, kCategoryList));
  m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  m_list.InsertColumn(0, u"", LVCFMT_LEFT, 107);
  for (int i = 0; i < kDownloadCategoryCount; ++i) {
    m_list.InsertItem(i, kDownloadCategories[i].name);
    m_list.SetCheck(i, TRUE);
  }
  ::SetDlgItemTextW(m_hWnd, kDaysEdit, u"10");
  ::EnableWindow(::GetDlgItem(m_hWnd, kDaysEdit), FALSE);
  ::CheckDlgButton(m_hWnd, kAllDays, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, kRecent, BST_UNCHECKED);
  return TRUE;
}

BOOL CHSDayDialog::OnCmdMsg(UINT id, int code) {
  if (code == BN_CLICKED && (id == kAllDays || id == kRecent)) {
    const bool all = id == kAllDays;
    ::CheckDlgButton(m_hWnd, kAllDays, all ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kRecent, all ? BST_UNCHECKED : BST_CHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, kDaysEdit), all ? FALSE : TRUE);
    return TRUE;
  }
  return CDialog::OnCmdMsg(id, code);
}

BOOL CHSDayDialog::IsAllDaysChecked() const { return ::IsDlgButtonChecked(m_hWnd, kAllDays) == BST_CHECKED; }

int CHSDayDialog::RecentDays() const {
  const WString text = GetWindowTextString(::GetDlgItem(m_hWnd, kDaysEdit));
  long long n = 0;
  for (WCHAR c : text) {
    if (c < u'0' || c > u'9') break;
    n = std::min<long long>(n * 10 + (c - u'0'), 1000000);
  }
  return static_cast<int>(n);
}

bool CHSDayDialog::IsCategoryChecked(int index) const {
  return m_list.m_hWnd && const_cast<CListCtrl&>(m_list).GetCheck(index);
}

CDataMangerDlg::CDataMangerDlg() : CDialog(static_cast<UINT>(kManageTemplate), nullptr) { RegisterTemplates(); }

BOOL CDataMangerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::CheckDlgButton(m_hWnd, kDeleteAll, BST_CHECKED);
  return TRUE;
}

bool CDataMangerDlg::IsDeleteAllChecked() const { return ::IsDlgButtonChecked(m_hWnd, kDeleteAll) == BST_CHECKED; }

// ---------------------------------------------------------------------------

CDownLoadDlg::CDownLoadDlg(CWnd* parent) : CDialog(static_cast<UINT>(kTemplate), parent) { RegisterTemplates(); }

CDownLoadDlg::~CDownLoadDlg() { Detach(); }

void CDownLoadDlg::Detach() {
  if (!target_.exchange(nullptr)) return;
  if (!history_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    takingBars_ = false;
  }
  // Closing returns once the connection's callbacks have: none reaches the
  // dialog afterwards, and the handler is given back with no thread reading
  // it.
  if (downloading_) CloseHistoryConnection(history_);
  downloading_ = false;
  SetHistoryEventHandler(history_, previousHandler_, previousOwner_);
}

BOOL CDownLoadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ModifyStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU, 0);
  m_tab.SubclassWindow(::GetDlgItem(m_hWnd, kTab));
  m_start.SubclassWindow(::GetDlgItem(m_hWnd, kStart));
  m_close.SubclassWindow(::GetDlgItem(m_hWnd, kClose));
  m_progress.SubclassWindow(::GetDlgItem(m_hWnd, kProgress));

  m_tab.InsertItem(0, u"深沪日线数据");
  m_tab.InsertItem(1, u"数据整理");
  m_dayPage.Create(kDayTemplate, &m_tab);
  m_managePage.Create(kManageTemplate, &m_tab);
  CRect area;
  m_tab.GetClientRect(&area);
  area.left += 3;
  area.top += 22;
  area.right -= 3;
  area.bottom -= 4;
  m_dayPage.MoveWindow(&area);
  m_managePage.MoveWindow(&area);
  m_tab.SetCurSel(0);
  m_dayPage.ShowWindow(SW_SHOW);
  m_managePage.ShowWindow(SW_HIDE);

  m_progress.SetPos(0);
  target_ = m_hWnd;
  if (history_) {
    previousHandler_ = history_->eventHandler;
    previousOwner_ = history_->ownerWindow;
    SetHistoryEventHandler(history_, &CDownLoadDlg::OnHistoryEvent, this);
  }
  return TRUE;
}

WString CDownLoadDlg::StatusText() const { return GetWindowTextString(::GetDlgItem(m_hWnd, kStatus)); }

void CDownLoadDlg::SetStatus(const WString& text) { ::SetDlgItemTextW(m_hWnd, kStatus, text.c_str()); }

BOOL CDownLoadDlg::OnCmdMsg(UINT id, int code) {
  if (code == BN_CLICKED && id == kStart) {
    StartOrDelete();
    return TRUE;
  }
  if (code == BN_CLICKED && id == kClose) {
    CancelOrClose();
    return TRUE;
  }
  return CDialog::OnCmdMsg(id, code);
}

void CDownLoadDlg::OnCancel() {
  // Escape: a running download is stopped first, then the dialog closes.
  if (downloading_) CancelOrClose();
  CancelOrClose();
}

void CDownLoadDlg::OnDestroy() {
  Detach();
  CDialog::OnDestroy();
}

void CDownLoadDlg::OnTabChanged() {
  if (downloading_ || !m_start.IsWindowEnabled()) {
    MessageBox(u"正在下载数据，请先取消!", kInfoCaption, MB_OK);
    m_tab.SetCurSel(0);
    return;
  }
  const bool download = m_tab.GetCurSel() == 0;
  m_progress.ShowWindow(download ? SW_SHOW : SW_HIDE);
  m_dayPage.ShowWindow(download ? SW_SHOW : SW_HIDE);
  m_managePage.ShowWindow(download ? SW_HIDE : SW_SHOW);
  m_start.SetWindowText(download ? u"开始下载" : u"执行");
  SetStatus(u"");
}

void CDownLoadDlg::StartOrDelete() {
  if (m_tab.GetCurSel() == 1) {
    DeleteDayData();
    return;
  }
  if (!history_ || downloading_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = 0;
    total_ = 0;
    collector_ = DayBarCollector(history_);
    takingBars_ = false;
  }
  period_ = 33;
  category_ = 0;
  m_progress.SetPos(0);
  bool any = false;
  for (int i = 0; i < kDownloadCategoryCount; ++i) any |= checked_[i] = m_dayPage.IsCategoryChecked(i);
  if (!any) {
    MessageBox(u"请选择要下载的品种！", kInfoCaption, MB_OK);
    return;
  }
  CloseHistoryConnection(history_);
  m_close.SetWindowText(u"取消");
  m_start.EnableWindow(FALSE);
  downloading_ = true;

  char* address = ChooseServer("DownCenter", 0);
  std::string text = address ? address : "";
  std::free(address);
  std::string host = text;
  int port = kDefaultHistoryPort;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    port = std::atoi(text.c_str() + colon + 1);
  }
  ConnectHistoryServer(history_, host.c_str(), port);
}

void CDownLoadDlg::OnHistoryEvent(void* owner, const void*, int event) {
  auto* dialog = static_cast<CDownLoadDlg*>(owner);
  const HWND target = dialog->target_;
  if (target) ::PostMessageW(target, WM_DOWNLOAD_EVENT, static_cast<WPARAM>(event), 0);
}

bool CDownLoadDlg::NextCategory() {
  for (; category_ < kDownloadCategoryCount; ++category_) {
    if (!checked_[category_]) continue;
    categoryName_ = kDownloadCategories[category_].name;
    const BoardRecord* board = FindBoard(kDownloadCategories[category_].boardId);
    days_ = ComputeDays(board);
    if (days_ < 1) continue;
    SetStatus(Format("请求%s概要中...", categoryName_));
    m_progress.SetPos(done_);
    const uint64_t id = static_cast<uint64_t>(kDownloadCategories[category_].boardId);
    RequestHistoryBars(history_, static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), period_, days_, 0, 0,
                       0, 1, &CDownLoadDlg::OnCategorySummary, this);
    return true;
  }
  return false;
}

int CDownLoadDlg::ComputeDays(const BoardRecord* board) {
  return ComputeDownloadDays(board, m_dayPage.IsAllDaysChecked(), m_dayPage.RecentDays(), history_, engine_);
}

void CDownLoadDlg::OnCategorySummary(void* owner, HistoryReply* reply) {
  auto* dialog = static_cast<CDownLoadDlg*>(owner);
  if (reply->subKind != 1) return;
  const HWND target = dialog->target_;
  if (target) ::PostMessageW(target, WM_DOWNLOAD_SUMMARY, static_cast<WPARAM>(std::max(0, reply->total)), 0);
}

void CDownLoadDlg::OnCategoryBars(void* owner, HistoryReply* reply) {
  auto* dialog = static_cast<CDownLoadDlg*>(owner);
  if (reply->subKind != 2) return;
  WPARAM notice = 0;
  {
    std::lock_guard<std::mutex> hold(dialog->lock_);
    if (!dialog->takingBars_) return;
    if (reply->status < 0 || reply->position < 0) {
      dialog->done_ = dialog->total_.load();
      dialog->collector_.Finish();
      dialog->takingBars_ = false;
      notice = 1;
    } else {
      for (int i = 0; i < reply->stockCount; ++i)
        dialog->collector_.Add(reply->stocks[i].key, reply->stocks[i].bars, reply->stocks[i].barCount);
      ++dialog->done_;
    }
  }
  const HWND target = dialog->target_;
  if (target) ::PostMessageW(target, WM_DOWNLOAD_NOTICE, notice, 0);
}

void CDownLoadDlg::ShowProgress() {
  m_progress.SetPos(done_);
  SetStatus(Format("%s正在下载....        %d/%d", categoryName_, done_, total_));
}

void CDownLoadDlg::Complete() {
  WriteDayStoreDirectory(history_->shStore);
  WriteDayStoreDirectory(history_->szStore);
  // The last category's progress is over: the status line says so too.
  SetStatus(u"下载完成！");
  MessageBox(u"下载完成！", kInfoCaption, MB_OK);
  EndDownload();
}

void CDownLoadDlg::EndDownload() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    takingBars_ = false;
  }
  downloading_ = false;
  if (history_) CloseHistoryConnection(history_);
  m_close.SetWindowText(u"关闭");
  m_start.EnableWindow(TRUE);
}

LRESULT CDownLoadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->idFrom == static_cast<UINT_PTR>(kTab) && hdr->code == TCN_SELCHANGE) {
        OnTabChanged();
        return 0;
      }
      break;
    }
    case WM_DOWNLOAD_EVENT: {
      if (!downloading_) return 0;
      const int event = static_cast<int>(wParam);
      if (event == 0) {
        if (!NextCategory()) Complete();
        return 0;
      }
      // Any other event ends the download.
      if (event == 4 || event == 6) MessageBox(u"没有登录！", u"提示", MB_OK);
      else if (event == 5) MessageBox(u"没有leve2权限！", u"提示", MB_OK);
      EndDownload();
      return 0;
    }
    case WM_DOWNLOAD_SUMMARY: {
      if (!downloading_) return 0;
      total_ = static_cast<int>(wParam);
      m_progress.SetRange32(0, total_);
      ShowProgress();
      {
        std::lock_guard<std::mutex> hold(lock_);
        takingBars_ = true;
      }
      const uint64_t id = static_cast<uint64_t>(kDownloadCategories[category_].boardId);
      RequestHistoryBars(history_, static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32), period_, days_, 0, 0,
                         0, 2, &CDownLoadDlg::OnCategoryBars, this);
      return 0;
    }
    case WM_DOWNLOAD_NOTICE: {
      if (!downloading_) return 0;
      ShowProgress();
      if (wParam != 1) return 0;
      ++category_;
      if (!NextCategory()) Complete();
      return 0;
    }
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CDownLoadDlg::CancelOrClose() {
  if (!downloading_) {
    if (history_) CloseHistoryConnection(history_);
    EndDialog(IDCANCEL);
    return;
  }
  {
    // No reply is merged from here on; what was merged stays, and the
    // stores are read again from their files.
    std::lock_guard<std::mutex> hold(lock_);
    takingBars_ = false;
    CancelHistoryRequest(history_);
    CloseDayStore(history_->shStore);
    CloseDayStore(history_->szStore);
    OpenOrRecreateDayStore(history_->shStore, kShanghaiStore);
    OpenOrRecreateDayStore(history_->szStore, kShenzhenStore);
    collector_.Clear();
  }
  SetStatus(u"取消下载！");
  // Outside the lock: closing waits for the connection's callbacks.
  CloseHistoryConnection(history_);
  downloading_ = false;
  m_progress.SetPos(0);
  m_close.SetWindowText(u"关闭");
  m_start.EnableWindow(TRUE);
  Invalidate();
}

void CDownLoadDlg::DeleteDayData() {
  if (!m_managePage.IsDeleteAllChecked()) return;
  if (MessageBox(u"是否删除所有日线数据？", kInfoCaption, MB_OKCANCEL) != IDOK) return;
  if (history_) {
    for (DayStore* store : {history_->shStore, history_->szStore}) {
      if (!store) continue;
      LockDayStore(store);
      const std::string path = store->path;
      CloseDayStore(store);
      if (!path.empty()) {
        DeleteFileAt(path);
        DeleteFileAt(path + ".journal");
      }
      OpenOrRecreateDayStore(store, store == history_->shStore ? kShanghaiStore : kShenzhenStore);
      UnlockDayStore(store);
    }
  }
  MessageBox(u"删除成功!", kInfoCaption, MB_OK);
  dayDataDeleted_ = true;
}
