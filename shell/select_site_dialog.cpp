#include "shell/select_site_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/config_store.h"
#include "foundation/http_request.h"
#include "foundation/server_directory.h"
#include "foundation/string_helpers.h"
#include "foundation/system_http.h"
#include "platform/kernel/kernel_clock.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/login_chain.h"

using namespace select_site_ids;

namespace {

constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const DialogTemplate kSelectSiteTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 316, 201, u"选择最优行情主站", 8,
    u"MS Shell Dlg",
    {
        {-1, WC_STATIC, u"全部行情服务器地址列表", WS_VISIBLE | SS_LEFT, 0, 2, 311, 12},
        {kList, WC_LISTVIEW, u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
         0, 19, 313, 142},
        {kStatus, WC_STATIC, u"", WS_VISIBLE | SS_CENTER, 3, 165, 311, 12},
        {kRefresh, WC_BUTTON, u"更新行情服务器列表", kButton, 10, 184, 90, 15},
        {kRetest, WC_BUTTON, u"重新测试", kButton, 111, 184, 56, 15},
        {kSelect, WC_BUTTON, u"选择", kButton, 178, 184, 56, 15},
        {kBack, WC_BUTTON, u"返回", kButton, 250, 184, 56, 15},
    },
};

constexpr WCHAR kTesting[] = u"正在对所有站点测速，请等待一会儿...";
constexpr WCHAR kTested[] = u"测试完毕！";
constexpr WCHAR kConnectFailed[] = u"连接失败|不可用";
constexpr WCHAR kConnectTimedOut[] = u"连接超时|不可用";
constexpr WCHAR kListRunning[] = u"正在更新行情服务器列表，请稍候...";
constexpr WCHAR kListDone[] = u"获取服务器地址列表成功";
constexpr WCHAR kListFailed[] = u"获取服务器地址列表失败，请检查网络连接！";
constexpr WCHAR kListTimedOut[] = u"获取服务器地址列表超时，请检查网络连接！";
constexpr WCHAR kListBroken[] = u"获取服务器地址列表出错，请重试！";
constexpr WCHAR kBusySite[] = u"当前服务器状态是不可用或者繁忙";
constexpr WCHAR kBusyCaption[] = u"提示信息";
constexpr WCHAR kSigningIn[] = u"认证中……";
constexpr WCHAR kSignedIn[] = u"认证成功！";
constexpr WCHAR kConnected[] = u"连接主站成功！";
constexpr WCHAR kSignInFailed[] = u"连接服务器失败，请检查网络连接！";
constexpr WCHAR kSignInTimedOut[] = u"连接服务器超时，请检查网络连接！";
constexpr WCHAR kSignInBroken[] = u"服务认证出错，请重试！";
constexpr WCHAR kFallbackBroken[] = u"连接服务器出错，请重试！";
constexpr WCHAR kSelected[] = u"选中";
constexpr WCHAR kNotSelected[] = u"未选中";

struct Column {
  const WCHAR* title;
  int width;
};
constexpr Column kColumns[] = {{u"序号", 30},  {u"行情主站地址", 120}, {u"网络速度", 80},
                               {u"负载", 70},  {u"状态", 80},          {u"运营商", 80}};

// The text between "http://" and the next ':' of an address.
std::string HostOf(const char* address) {
  if (address == nullptr) return {};
  const char* start = std::strstr(address, "http://");
  if (start == nullptr) return {};
  start += 7;
  const char* end = std::strchr(start, ':');
  return end ? std::string(start, static_cast<size_t>(end - start)) : std::string();
}

// Field index (1-based) of a record; null when it has fewer fields.
const char* Field(const RecordList* record, int index) {
  const StringList* field = record ? record->fields : nullptr;
  for (int i = 1; field && i < index; ++i) field = field->next;
  return field ? field->text : nullptr;
}

struct Records {
  RecordList* head = nullptr;
  Records() = default;
  explicit Records(RecordList* list) : head(list) {}
  ~Records() { FreeRecordList(&head); }
  Records(const Records&) = delete;
  Records& operator=(const Records&) = delete;
};

// The text between open and close in text (empty when either is missing).
std::string Between(const std::string& text, const char* open, const char* close) {
  const size_t start = text.find(open);
  if (start == std::string::npos) return {};
  const size_t from = start + std::strlen(open);
  const size_t end = text.find(close, from);
  return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

// The first record whose field-2 host occurs in the address (-1: none).
int RowOfAddress(const RecordList* records, const std::string& address) {
  int row = 0;
  for (const RecordList* r = records; r; r = r->next, ++row) {
    const std::string host = HostOf(Field(r, 2));
    if (!host.empty() && address.find(host) != std::string::npos) return row;
  }
  return -1;
}

std::string ServerListAddress(const std::string& host) {
  return "http://" + host + ":" + std::to_string(GetLoginChainSettings().serverListPort) + "/v2bin";
}

std::string Choose(const char* service) {
  char* address = ChooseServer(service, 0);
  std::string out = address ? address : "";
  std::free(address);
  return out;
}

}  // namespace

const WCHAR* SiteLoadText(const std::string& code) {
  static const struct {
    const char* contains;
    const WCHAR* text;
  } kLoads[] = {{"-1", u"不可用"}, {"1", u"闲"}, {"2", u"中"}, {"3", u"忙"}, {"4", u"繁忙"}};
  for (const auto& load : kLoads)
    if (code.find(load.contains) != std::string::npos) return load.text;
  return u"";
}

CSelectSiteDialog::CSelectSiteDialog(CWnd* parent) : CDialog(static_cast<UINT>(kTemplate), parent) {
  if (!FindDialogTemplate(kTemplate)) RegisterDialogTemplate(kTemplate, &kSelectSiteTemplate);
}

CSelectSiteDialog::~CSelectSiteDialog() { AbandonAll(); }

void CSelectSiteDialog::SetAccount(const char* account, const char* password) {
  std::snprintf(account_, sizeof account_, "%s", account ? account : "");
  std::snprintf(password_, sizeof password_, "%s", password ? password : "");
}

void CSelectSiteDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kBack, back_);
  DDX_Control(dx, kSelect, select_);
  DDX_Control(dx, kRetest, retest_);
  DDX_Control(dx, kRefresh, refresh_);
  DDX_Text(dx, kStatus, status_);
  DDX_Control(dx, kList, list_);
}

BOOL CSelectSiteDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  {
    std::lock_guard<std::mutex> hold(lock_);
    target_ = m_hWnd;
  }
  for (FooButton* button : {&back_, &select_, &retest_, &refresh_}) {
    button->SetButtonType(1);
    button->SetDefault(TRUE);
  }
  FillSiteList();
  // Header drag and drop is accepted; the list's columns keep their order.
  list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
  return TRUE;
}

void CSelectSiteDialog::OnDestroy() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    target_ = nullptr;
  }
  AbandonAll();
  CDialog::OnDestroy();
}

void CSelectSiteDialog::OnCancel() {
  AbandonAll();
  CDialog::OnCancel();
}

BOOL CSelectSiteDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kBack: OnCancel(); return TRUE;
      case kSelect:
        if (!signingIn_) SelectSite();
        return TRUE;
      case kRetest:
        if (!signingIn_) TestAllSites();
        return TRUE;
      case kRefresh:
        if (!signingIn_) UpdateSiteList();
        return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- requests

void CSelectSiteDialog::Post(Notice notice) {
  HWND target;
  {
    std::lock_guard<std::mutex> hold(lock_);
    target = target_;
    if (target == nullptr) return;
    notices_.push_back(std::move(notice));
  }
  ::PostMessageW(target, WM_SITE_NOTICE, 0, 0);
}

void CSelectSiteDialog::Track(int requestId) {
  std::lock_guard<std::mutex> hold(lock_);
  requests_.push_back(requestId);
}

void CSelectSiteDialog::AbandonAll() {
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ids.swap(requests_);
  }
  for (int id : ids) AbandonHttpRequest(id);
  // No handler of those requests runs any more: what they queued is stale.
  std::lock_guard<std::mutex> hold(lock_);
  notices_.clear();
}

int CSelectSiteDialog::TestedRow(const char* address) {
  const std::string text = address ? address : "";
  std::lock_guard<std::mutex> hold(lock_);
  for (size_t row = 0; row < hosts_.size(); ++row)
    if (!hosts_[row].empty() && text.find(hosts_[row]) != std::string::npos) return static_cast<int>(row);
  return -1;
}

LRESULT CSelectSiteDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_SITE_NOTICE) return CDialog::WindowProc(message, wParam, lParam);
  for (;;) {
    Notice notice;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (notices_.empty()) break;
      notice = std::move(notices_.front());
      notices_.pop_front();
    }
    Apply(notice);
    if (notice.end) break;
  }
  return 0;
}

void CSelectSiteDialog::Apply(const Notice& n) {
  if (n.enableRefresh) refresh_.EnableWindow(TRUE);
  if (n.enableSelect) select_.EnableWindow(TRUE);
  if (n.speed) {
    retest_.EnableWindow(TRUE);
    if (++answered_ == sent_) status_ = kTested;
    const int row = n.code - 1001;
    if (row >= 0 && row < list_.GetItemCount()) {
      list_.SetItemText(row, 2, n.text.c_str());
      list_.SetItemText(row, 3, n.load.c_str());
      list_.SetItemText(row, 5, n.carrier.c_str());
    }
    UpdateData(FALSE);
    return;
  }
  if (!n.text.empty()) status_ = n.text;
  if (n.code == 1000) {
    FillSiteList();
    UpdateData(FALSE);
    if (reloginPending_) {
      reloginPending_ = false;
      Relogin();
    }
    return;
  }
  if (n.fallback) {
    UpdateData(FALSE);
    FallbackRelogin();
    return;
  }
  if (n.end) {
    // Signed in at the chosen site: it becomes the one to use.
    std::snprintf(userId_, sizeof userId_, "%s", n.userId.c_str());
    std::snprintf(sessionId_, sizeof sessionId_, "%s", n.sessionId.c_str());
    SetConfig("host", chosenHost_.c_str());
    SaveConfig();
    signingIn_ = false;
    UpdateData(FALSE);
    CDialog::OnOK();
    return;
  }
  if (signingIn_ && (reloginPending_ || n.enableSelect)) ReloginFailed();
  UpdateData(FALSE);
}

void CSelectSiteDialog::ReloginFailed() {
  reloginPending_ = false;
  signingIn_ = false;
  select_.EnableWindow(TRUE);
}

// ---------------------------------------------------------------- the list

void CSelectSiteDialog::FillSiteList() {
  list_.DeleteAllItems();
  while (list_.DeleteColumn(0)) {
  }
  for (int i = 0; i < static_cast<int>(sizeof kColumns / sizeof kColumns[0]); ++i)
    list_.InsertColumn(i, kColumns[i].title, LVCFMT_LEFT, kColumns[i].width);
  LoadServerList();
  Records records(GetServerRecords("PCQuote"));
  const char* saved = GetConfig("host");
  const std::string host = saved ? saved : "";
  int row = 0;
  for (const RecordList* r = records.head; r; r = r->next, ++row) {
    list_.InsertItem(row, Utf8ToWide(std::to_string(row + 1)).c_str());
    const char* name = Field(r, 1);
    list_.SetItemText(row, 1, Utf8ToWide(name ? name : "").c_str());
    list_.SetItemText(row, 2, u"");
    const char* site = Field(r, 2);
    const char* level2 = Field(r, 3);
    const bool chosen =
        !host.empty() && ((site && std::strstr(site, host.c_str())) || (level2 && std::strstr(level2, host.c_str())));
    list_.SetItemText(row, 4, chosen ? kSelected : kNotSelected);
  }
}

// ---------------------------------------------------------------- speed test

void CSelectSiteDialog::TestAllSites() {
  if (!retest_.IsWindowEnabled() || !refresh_.IsWindowEnabled()) return;
  retest_.EnableWindow(FALSE);
  AbandonAll();
  status_ = kTesting;
  for (int row = 0; row < list_.GetItemCount(); ++row) {
    list_.SetItemText(row, 2, u"");
    list_.SetItemText(row, 3, u"");
  }
  UpdateData(FALSE);
  const std::string body = ServerListForm(GetClientVersion().c_str());
  LoadServerList();
  Records records(GetServerRecords("PCQuote"));
  std::vector<std::string> addresses;
  {
    std::lock_guard<std::mutex> hold(lock_);
    hosts_.clear();
    for (const RecordList* r = records.head; r; r = r->next) {
      const char* site = Field(r, 2);
      hosts_.push_back(HostOf(site));
      if (site) addresses.push_back(ServerListAddress(hosts_.back()));
    }
  }
  sent_ = static_cast<int>(addresses.size());
  answered_ = 0;
  startTick_ = GetTickCount();
  if (sent_ == 0) {
    retest_.EnableWindow(TRUE);
    status_ = kTested;
    UpdateData(FALSE);
    return;
  }
  for (const std::string& address : addresses) {
    Track(StartHttpRequest(address.c_str(), body.c_str(), static_cast<int>(body.size()), MakeProxyString(),
                           &CSelectSiteDialog::OnSiteSpeedReply, this));
  }
}

void CSelectSiteDialog::OnSiteSpeedReply(HttpRequest* request, void* user, const char* body, int length,
                                         int status) {
  if (status == kHttpProgress) return;
  auto* dialog = static_cast<CSelectSiteDialog*>(user);
  const std::string address = request && request->address ? request->address : "";
  Notice n;
  n.speed = true;
  if (status != kHttpCompleted) {
    n.code = 1001 + dialog->TestedRow(address.c_str());
    n.text = status == kHttpTimedOut ? kConnectTimedOut : kConnectFailed;
    dialog->Post(std::move(n));
    return;
  }
  const DWORD elapsed = GetTickCount() - dialog->startTick_.load();
  const std::string text = UnpackServerReply(body, length);
  Records sites(SplitRecords(Between(text, "<PCQuote>", "</PCQuote>").c_str(), ',', '|'));
  n.code = 1001 + RowOfAddress(sites.head, address);
  Records conf(SplitRecords(Between(text, "<SiteConf>", "</SiteConf>").c_str(), ',', '|'));
  int index = 1;
  for (const StringList* f = conf.head ? conf.head->fields : nullptr; f; f = f->next, ++index) {
    if (f->text == nullptr || *f->text == 0 || address.find(f->text) == std::string::npos) continue;
    const char* load = Field(conf.head, index + 5);
    const char* carrier = Field(conf.head, 3);
    n.load = SiteLoadText(load ? load : "");
    n.carrier = Utf8ToWide(carrier ? carrier : "");
    break;
  }
  char speed[64];
  std::snprintf(speed, sizeof speed, "%d秒%d毫秒", static_cast<int>(elapsed / 1000), static_cast<int>(elapsed % 1000));
  n.text = Utf8ToWide(speed);
  dialog->Post(std::move(n));
}

// ---------------------------------------------------------------- directory

void CSelectSiteDialog::UpdateSiteList() {
  if (!refresh_.IsWindowEnabled() && !retest_.IsWindowEnabled()) return;
  AbandonAll();
  list_.DeleteAllItems();
  status_ = kListRunning;
  refresh_.EnableWindow(FALSE);
  UpdateData(FALSE);
  std::string host = chosenHost_;
  if (!reloginPending_) {
    const char* saved = GetConfig("host");
    host = saved ? saved : "";
  }
  const std::string address = ServerListAddress(host);
  const std::string body = ServerListForm(GetClientVersion().c_str());
  Track(StartHttpRequest(address.c_str(), body.c_str(), static_cast<int>(body.size()), MakeProxyString(),
                         &CSelectSiteDialog::OnSiteListReply, this));
}

void CSelectSiteDialog::OnSiteListReply(HttpRequest*, void* user, const char* body, int length, int status) {
  if (status == kHttpProgress) return;
  Notice n;
  n.enableRefresh = true;
  if (status != kHttpCompleted) {
    n.text = status == kHttpTimedOut ? kListTimedOut : kListFailed;
  } else {
    ServerListReply reply;
    if (StoreServerListReply(body, length, &reply)) {
      n.code = 1000;
      n.text = kListDone;
    } else {
      n.text = kListBroken;
    }
  }
  static_cast<CSelectSiteDialog*>(user)->Post(std::move(n));
}

// ---------------------------------------------------------------- choosing

void CSelectSiteDialog::SelectSite() {
  AbandonAll();
  status_.clear();
  retest_.EnableWindow(TRUE);
  refresh_.EnableWindow(TRUE);
  const int row = list_.GetNextItem(-1, LVNI_SELECTED);
  if (row >= 0) {
    const WString state = list_.GetItemText(row, 4);
    const WString load = list_.GetItemText(row, 3);
    LoadServerList();
    Records records(GetServerRecords("PCQuote"));
    const RecordList* r = records.head;
    for (int i = 0; r && i < row; ++i) r = r->next;
    chosenHost_ = HostOf(Field(r, 2));
    if (load == u"不可用" || load == u"繁忙") {
      UpdateData(FALSE);
      MessageBox(kBusySite, kBusyCaption, MB_OK);
      return;
    }
    if (relogin_ && state == kNotSelected) {
      signingIn_ = true;
      reloginPending_ = true;
      select_.EnableWindow(FALSE);
      UpdateSiteList();
      return;
    }
  }
  EndDialog(IDCANCEL);
}

void CSelectSiteDialog::Relogin() {
  status_ = kSigningIn;
  UpdateData(FALSE);
  const std::string address = Choose("PCIALogin");
  // The service reads the form as sent: values go in unencoded.
  const std::string form =
      std::string("username=") + account_ + "&password=" + password_ + "&clientversion=" + GetClientVersion();
  Track(StartWinInetRequest(address.c_str(), nullptr, form.c_str(), static_cast<int>(form.size()),
                            MakeProxyString(), &CSelectSiteDialog::OnSiteIaLoginReply, this));
}

void CSelectSiteDialog::OnSiteIaLoginReply(HttpRequest*, void* user, const char* body, int length, int status) {
  if (status == kHttpProgress) return;
  Notice n;
  n.enableSelect = true;
  if (status != kHttpCompleted) {
    n.text = status == kHttpTimedOut ? kSignInTimedOut : kSignInFailed;
  } else {
    const IaLoginReply reply = ReadIaLoginReply(body, length);
    switch (reply.kind) {
      case IaLoginReply::kRefused: n.text = Utf8ToWide(reply.info); break;
      case IaLoginReply::kSignedIn:
        n.text = kSignedIn;
        n.end = 1;
        n.userId = reply.userId;
        n.sessionId = reply.sessionId;
        break;
      case IaLoginReply::kFallback:
        n.enableSelect = false;
        n.fallback = true;
        break;
      default: n.text = kSignInBroken; break;
    }
  }
  static_cast<CSelectSiteDialog*>(user)->Post(std::move(n));
}

void CSelectSiteDialog::FallbackRelogin() {
  MakeSessionKey(sessionKey_);
  const std::string body = FallbackLoginBody(sessionKey_, account_, password_);
  if (body.empty()) {
    status_ = kFallbackBroken;
    ReloginFailed();
    UpdateData(FALSE);
    return;
  }
  const std::string address = Choose("PCLogin");
  Track(StartHttpRequest(address.c_str(), body.c_str(), static_cast<int>(body.size()), MakeProxyString(),
                         &CSelectSiteDialog::OnSiteFallbackLoginReply, this));
}

void CSelectSiteDialog::OnSiteFallbackLoginReply(HttpRequest*, void* user, const char* body, int length,
                                                 int status) {
  if (status == kHttpProgress) return;
  auto* dialog = static_cast<CSelectSiteDialog*>(user);
  Notice n;
  n.enableSelect = true;
  if (status != kHttpCompleted) {
    n.text = status == kHttpTimedOut ? kSignInTimedOut : kSignInFailed;
  } else {
    const FallbackLoginReply reply = ReadFallbackLoginReply(body, length, dialog->sessionKey_);
    switch (reply.kind) {
      case FallbackLoginReply::kSignedIn:
        n.text = kConnected;
        n.end = 1;
        n.userId = reply.userId;
        n.sessionId = reply.sessionId;
        break;
      case FallbackLoginReply::kRefused: n.text = Utf8ToWide(reply.message); break;
      default: n.text = kFallbackBroken; break;
    }
  }
  dialog->Post(std::move(n));
}
