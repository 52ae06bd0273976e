// CNetOptionDlg ("通讯设置"): the proxy through which the program's own
// connections go, and the market-data site to use. OK stores the choices in
// the configuration ("proxytype", "proxyaddress", "proxyport", "proxyuser",
// "proxypwd", "host"); Cancel stores nothing. 代理测试 sends the server-list
// request through the proxy as typed to the chosen site and tells the
// outcome in a box; it stores nothing and writes no file.
//
// UI thread only. The test's reply is decoded on its worker thread, which
// only posts the outcome to the dialog; a new test and the dialog's end
// abandon a running one.
#pragma once

#include <atomic>
#include <string>

#include "platform/mfc/afx_controls.h"

struct HttpRequest;

namespace net_option_ids {
constexpr int kTemplate = 156;
constexpr int kHost = 1068;
constexpr int kUseProxy = 1069;
constexpr int kSocks4 = 1070;
constexpr int kSocks5 = 1071;
constexpr int kHttp = 1072;
constexpr int kAddress = 1073;
constexpr int kPort = 1074;
constexpr int kUser = 1075;
constexpr int kPassword = 1076;
constexpr int kTest = 1032;
}  // namespace net_option_ids

// The outcome of a proxy test (wParam of WM_PROXY_TEST_DONE).
enum ProxyTestOutcome { kProxyTestPassed, kProxyTestBadReply, kProxyTestFailed, kProxyTestTimedOut };
constexpr UINT WM_PROXY_TEST_DONE = WM_APP + 0x141;  // (outcome, request id)

// The box text of an outcome.
const WCHAR* ProxyTestText(int outcome);

class CNetOptionDlg : public CDialog {
 public:
  explicit CNetOptionDlg(CWnd* parent = nullptr);
  ~CNetOptionDlg() override;

  void EnableProxyFields(BOOL enable);
  void LoadProxyFields();
  void SaveProxyFields();
  void TestProxy();
  static void OnProxyTestReply(HttpRequest* request, void* user, const char* body, int length, int status);

  int ProxyType() const { return type_; }
  // The running test's request id (0: none).
  int TestRequest() const { return testId_; }
  // The proxy text a test sends with.
  std::string TypedProxy();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void UseProxyClicked();
  void RadioClicked(int id);
  void AbandonTest();
  // The host of field 2 of the combo's record (the first record when none
  // is chosen); empty when there is none.
  std::string ChosenHost();

  std::atomic<int> testId_{0};
  std::atomic<HWND> replyTarget_{nullptr};
  int type_ = -1;
  CComboBox host_;
  CButton useProxy_;
  CButton socks4_;
  CButton socks5_;
  CButton http_;
  CEdit address_;
  CEdit port_;
  CEdit user_;
  CEdit password_;
  CButton test_;
};

// Runs the dialog modally with no parent (the login dialog's 网络设置).
void RunNetworkOptions();
