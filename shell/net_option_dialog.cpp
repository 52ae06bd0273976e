#include "shell/net_option_dialog.h"

#include <cstdlib>
#include <cstring>

#include "foundation/config_store.h"
#include "foundation/debug_trace.h"
#include "foundation/http_request.h"
#include "foundation/server_directory.h"
#include "foundation/user_folders.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/login_chain.h"

using namespace net_option_ids;

namespace {

constexpr DWORD kEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const DialogTemplate kNetOptionTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 311, 145, u"通讯设置", 8,
    u"MS Shell Dlg",
    {
        {-1, WC_STATIC, u"行情主站", kLabel, 19, 9, 34, 8},
        {-1, WC_STATIC, u"", WS_VISIBLE | SS_ETCHEDHORZ, 56, 13, 237, 1},
        {kHost, WC_COMBOBOX, u"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 19, 25, 192, 30},
        {kUseProxy, WC_BUTTON, u"使用代理", WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, 19, 49, 48, 10},
        {kSocks4, WC_BUTTON, u"SOCK4协议", kRadio | WS_GROUP, 85, 49, 54, 10},
        {kSocks5, WC_BUTTON, u"SOCK5协议", kRadio, 156, 49, 54, 10},
        {kHttp, WC_BUTTON, u"HTTP(1.1)代理", kRadio, 227, 49, 63, 10},
        {-1, WC_STATIC, u"代理地址:", kLabel, 19, 71, 36, 8},
        {kAddress, WC_EDIT, u"", kEdit, 60, 68, 159, 14},
        {-1, WC_STATIC, u"端口:", kLabel, 228, 71, 20, 8},
        {kPort, WC_EDIT, u"", kEdit | ES_NUMBER, 253, 68, 37, 14},
        {-1, WC_STATIC, u"用户名称:", kLabel, 19, 91, 36, 8},
        {kUser, WC_EDIT, u"", kEdit, 60, 90, 91, 14},
        {-1, WC_STATIC, u"用户密码:", kLabel, 159, 92, 36, 8},
        {kPassword, WC_EDIT, u"", kEdit | ES_PASSWORD, 200, 90, 91, 14},
        {-1, WC_STATIC, u"", WS_VISIBLE | SS_ETCHEDHORZ, 18, 116, 275, 1},
        {kTest, WC_BUTTON, u"代理测试", kButton, 95, 124, 50, 14},
        {IDOK, WC_BUTTON, u"确定(&O)", kButton | BS_DEFPUSHBUTTON, 173, 124, 50, 14},
        {IDCANCEL, WC_BUTTON, u"取消(&C)", kButton, 243, 124, 50, 14},
    },
};

constexpr WCHAR kNoTypeText[] = u"请选择代理类型！";
constexpr WCHAR kNoTypeCaption[] = u"未选择代理类型";
constexpr WCHAR kTestCaption[] = u"代理测试";

// The text between "http://" and the next ':' of an address.
std::string HostOf(const char* address) {
  if (address == nullptr) return {};
  const char* start = std::strstr(address, "http://");
  if (start == nullptr) return {};
  start += 7;
  const char* end = std::strchr(start, ':');
  return end ? std::string(start, static_cast<size_t>(end - start)) : std::string();
}

const char* Field(RecordList* record, int index) {
  StringList* field = record ? record->fields : nullptr;
  for (int i = 1; field && i < index; ++i) field = field->next;
  return field ? field->text : nullptr;
}

std::string EditText(CEdit& edit) {
  return WideToUtf8(edit.GetWindowText());
}

}  // namespace

const WCHAR* ProxyTestText(int outcome) {
  switch (outcome) {
    case kProxyTestPassed: return u"测试结果:成功。";
    case kProxyTestBadReply: return u"测试结果:失败。\r\n失败原因:获取服务器地址列表出错。";
    case kProxyTestTimedOut: return u"测试结果:失败。\r\n失败原因:连接代理服务器超时。";
    default: return u"测试结果:失败。\r\n失败原因:连接代理服务器出错。";
  }
}

void RunNetworkOptions() {
  CNetOptionDlg dialog;
  dialog.DoModal();
}

CNetOptionDlg::CNetOptionDlg(CWnd* parent) : CDialog(static_cast<UINT>(kTemplate), parent) {
  if (!FindDialogTemplate(kTemplate)) RegisterDialogTemplate(kTemplate, &kNetOptionTemplate);
}

CNetOptionDlg::~CNetOptionDlg() { AbandonTest(); }

void CNetOptionDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kHost, host_);
  DDX_Control(dx, kUseProxy, useProxy_);
  DDX_Control(dx, kSocks4, socks4_);
  DDX_Control(dx, kSocks5, socks5_);
  DDX_Control(dx, kHttp, http_);
  DDX_Control(dx, kAddress, address_);
  DDX_Control(dx, kPort, port_);
  DDX_Control(dx, kUser, user_);
  DDX_Control(dx, kPassword, password_);
  DDX_Control(dx, kTest, test_);
}

BOOL CNetOptionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  replyTarget_ = m_hWnd;
  LoadServerList();
  RecordList* records = GetServerRecords("PCQuote");
  const char* saved = GetConfig("host");
  int index = 0;
  for (RecordList* r = records; r; r = r->next, ++index) {
    const char* name = Field(r, 1);
    host_.InsertString(index, Utf8ToWide(name ? name : "").c_str());
    if (saved && *saved) {
      const char* site = Field(r, 2);
      const char* level2 = Field(r, 3);
      if ((site && std::strstr(site, saved)) || (level2 && std::strstr(level2, saved))) host_.SetCurSel(index);
    }
  }
  FreeRecordList(&records);

  const char* type = GetConfig("proxytype");
  if (type == nullptr) {
    EnableProxyFields(FALSE);
    return TRUE;
  }
  type_ = std::atoi(type);
  CButton* radio = type_ == 0 ? &socks4_ : type_ == 1 ? &socks5_ : type_ == 2 ? &http_ : nullptr;
  if (radio) {
    useProxy_.SetCheck(BST_CHECKED);
    radio->SetCheck(BST_CHECKED);
    LoadProxyFields();
  } else {
    type_ = -1;
  }
  EnableProxyFields(TRUE);
  return TRUE;
}

void CNetOptionDlg::EnableProxyFields(BOOL enable) {
  for (CWnd* field : {static_cast<CWnd*>(&address_), static_cast<CWnd*>(&port_), static_cast<CWnd*>(&user_),
                      static_cast<CWnd*>(&password_), static_cast<CWnd*>(&test_)}) {
    field->EnableWindow(enable);
  }
}

void CNetOptionDlg::LoadProxyFields() {
  const struct {
    const char* key;
    CEdit* edit;
  } fields[] = {{"proxyaddress", &address_}, {"proxyport", &port_}, {"proxyuser", &user_}, {"proxypwd", &password_}};
  for (const auto& f : fields) {
    const char* value = GetConfig(f.key);
    f.edit->SetWindowText(Utf8ToWide(value ? value : "").c_str());
  }
}

void CNetOptionDlg::SaveProxyFields() {
  SetConfig("proxyaddress", EditText(address_).c_str());
  SetConfig("proxyport", EditText(port_).c_str());
  SetConfig("proxyuser", EditText(user_).c_str());
  SetConfig("proxypwd", EditText(password_).c_str());
  SaveConfig();
}

BOOL CNetOptionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case kUseProxy: UseProxyClicked(); return TRUE;
      case kSocks4:
      case kSocks5:
      case kHttp: RadioClicked(LOWORD(wParam)); return TRUE;
      case kTest: TestProxy(); return TRUE;
      default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CNetOptionDlg::UseProxyClicked() {
  const bool checked = useProxy_.GetCheck() != BST_CHECKED;
  useProxy_.SetCheck(checked ? BST_CHECKED : BST_UNCHECKED);
  EnableProxyFields(checked);
  socks4_.SetCheck(BST_UNCHECKED);
  socks5_.SetCheck(BST_UNCHECKED);
  http_.SetCheck(BST_UNCHECKED);
  type_ = -1;
}

void CNetOptionDlg::RadioClicked(int id) {
  EnableProxyFields(TRUE);
  useProxy_.SetCheck(BST_CHECKED);
  socks4_.SetCheck(id == kSocks4 ? BST_CHECKED : BST_UNCHECKED);
  socks5_.SetCheck(id == kSocks5 ? BST_CHECKED : BST_UNCHECKED);
  http_.SetCheck(id == kHttp ? BST_CHECKED : BST_UNCHECKED);
  type_ = id == kSocks4 ? 0 : id == kSocks5 ? 1 : 2;
}

void CNetOptionDlg::OnOK() {
  const bool useProxy = useProxy_.GetCheck() == BST_CHECKED;
  if (type_ >= 0 && type_ <= 2) {
    SetConfig("proxytype", std::to_string(type_).c_str());
    SaveProxyFields();
  } else if (useProxy) {
    MessageBox(kNoTypeText, kNoTypeCaption, MB_OK);
    return;
  } else {
    SetConfig("proxytype", "-1");
    for (const char* key : {"proxyaddress", "proxyport", "proxyuser", "proxypwd"}) SetConfig(key, "");
    SaveConfig();
  }
  if (host_.GetCurSel() >= 0) {
    const std::string host = ChosenHost();
    SetConfig("host", host.c_str());
    SaveConfig();
  }
  AbandonTest();
  CDialog::OnOK();
}

void CNetOptionDlg::OnDestroy() {
  replyTarget_ = nullptr;
  AbandonTest();
  CDialog::OnDestroy();
}

std::string CNetOptionDlg::ChosenHost() {
  const int chosen = host_.GetCurSel() >= 0 ? host_.GetCurSel() : 0;
  RecordList* records = GetServerRecords("PCQuote");
  RecordList* r = records;
  for (int i = 0; r && i < chosen; ++i) r = r->next;
  const std::string host = HostOf(Field(r, 2));
  FreeRecordList(&records);
  return host;
}

std::string CNetOptionDlg::TypedProxy() {
  return std::to_string(type_) + "|" + EditText(address_) + "|" + EditText(port_) + "|" + EditText(user_) + "|" +
         EditText(password_) + "|";
}

void CNetOptionDlg::AbandonTest() {
  const int id = testId_.exchange(0);
  if (id) AbandonHttpRequest(id);
}

void CNetOptionDlg::TestProxy() {
  AbandonTest();
  LoadServerList();
  if (type_ == -1 && useProxy_.GetCheck() == BST_CHECKED) {
    MessageBox(kNoTypeText, kNoTypeCaption, MB_OK);
    return;
  }
  const std::string proxy = TypedProxy();
  const std::string address =
      "http://" + ChosenHost() + ":" + std::to_string(GetLoginChainSettings().serverListPort) + "/v2bin";
  const std::string body = ServerListForm(kBuildText);
  testId_ = StartHttpRequest(address.c_str(), body.c_str(), static_cast<int>(body.size()), proxy.c_str(),
                             &CNetOptionDlg::OnProxyTestReply, this);
}

void CNetOptionDlg::OnProxyTestReply(HttpRequest* request, void* user, const char* body, int length, int status) {
  if (status == kHttpProgress) return;
  auto* dialog = static_cast<CNetOptionDlg*>(user);
  int outcome = kProxyTestFailed;
  if (status == kHttpTimedOut) {
    outcome = kProxyTestTimedOut;
  } else if (status == kHttpCompleted) {
    const std::string text = UnpackServerReply(body, length);
    outcome = ParseServerListReply(text.data(), static_cast<int>(text.size())).found ? kProxyTestPassed
                                                                                     : kProxyTestBadReply;
  }
  const HWND target = dialog->replyTarget_;
  if (target) ::PostMessageW(target, WM_PROXY_TEST_DONE, static_cast<WPARAM>(outcome), request->id);
}

LRESULT CNetOptionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PROXY_TEST_DONE) {
    // Only the outcome of the test still running is told.
    int expected = static_cast<int>(lParam);
    if (expected != 0 && testId_.compare_exchange_strong(expected, 0)) {
      ::MessageBoxW(nullptr, ProxyTestText(static_cast<int>(wParam)), kTestCaption, MB_OK);
    }
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
