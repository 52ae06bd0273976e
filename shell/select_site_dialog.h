// CSelectSiteDialog ("选择最优行情主站"): the market-data sites of the server
// directory ("PCQuote" records), their speed and load, a refresh of the
// directory, and the change to another site: the directory is fetched from
// that site and the user signs in there again (PCIALogin without captcha,
// then the fall-back sign-in). The main frame runs it modally; after IDOK
// it reconnects the quote engine with UserId() and SessionId().
//
// The chosen site becomes the configuration's "host" only once the sign-in
// there has succeeded; a refusal, a failure or 返回 keep the old one.
//
// Threads: reply handlers run on the requests' worker threads. They decode
// the reply there and queue a notice (with every text it shows) for the
// dialog, then post WM_SITE_NOTICE; only the UI thread touches the window.
// Every reply of a speed-test run is counted, so "测试完毕！" comes with the
// last one. Abandoning (a new run, 选择, 返回, the window's end) waits for
// running handlers and drops the notices they queued.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "controls/foo_button.h"
#include "platform/mfc/afx_controls.h"

struct HttpRequest;

namespace select_site_ids {
constexpr int kTemplate = 150;
constexpr int kList = 1042;
constexpr int kStatus = 1045;
constexpr int kRefresh = 1038;  // 更新行情服务器列表
constexpr int kRetest = 1040;   // 重新测试
constexpr int kSelect = 1043;   // 选择
constexpr int kBack = 1041;     // 返回
}  // namespace select_site_ids

constexpr UINT WM_SITE_NOTICE = 4603;  // 0x11FB: notices are waiting

// The 负载 text of a "SiteConf" load code (containment of "-1", "1", "2",
// "3", "4" in that order; empty for none).
const WCHAR* SiteLoadText(const std::string& code);

class CSelectSiteDialog : public CDialog {
 public:
  explicit CSelectSiteDialog(CWnd* parent = nullptr);
  ~CSelectSiteDialog() override;
  CSelectSiteDialog(const CSelectSiteDialog&) = delete;
  CSelectSiteDialog& operator=(const CSelectSiteDialog&) = delete;

  // The account and password (UTF-8) the re-login signs in with.
  void SetAccount(const char* account, const char* password);
  // 1: choosing another site signs in there again (the main frame's use).
  void SetRelogin(BOOL relogin) { relogin_ = relogin; }
  // What a successful re-login left (valid after IDOK).
  const char* UserId() const { return userId_; }
  const char* SessionId() const { return sessionId_; }

  void FillSiteList();
  void TestAllSites();
  void UpdateSiteList();
  void SelectSite();
  void Relogin();
  void FallbackRelogin();

  static void OnSiteSpeedReply(HttpRequest* request, void* user, const char* body, int length, int status);
  static void OnSiteListReply(HttpRequest* request, void* user, const char* body, int length, int status);
  static void OnSiteIaLoginReply(HttpRequest* request, void* user, const char* body, int length, int status);
  static void OnSiteFallbackLoginReply(HttpRequest* request, void* user, const char* body, int length, int status);

  const WString& StatusText() const { return status_; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // What a handler asks of the UI thread. code: 100 status (end 1: then
  // IDOK), 1000 refill the list, 1001 + row a speed result (row -1: a reply
  // that names no row of ours, counted all the same).
  struct Notice {
    int code = 100;
    int end = 0;
    WString text;            // the status text, or the speed text
    WString load, carrier;   // a speed result's
    bool speed = false;
    bool enableRefresh = false;
    bool enableSelect = false;
    bool fallback = false;   // run the fall-back re-login
    std::string userId, sessionId;  // a successful re-login's
  };
  void Post(Notice notice);  // any thread
  void Track(int requestId);
  void AbandonAll();         // UI thread; never under lock_
  void Apply(const Notice& notice);
  void ReloginFailed();
  // The row of the first of our records whose field-2 host occurs in the
  // address (-1: none).
  int TestedRow(const char* address);

  FooButton back_, select_, retest_, refresh_;
  WString status_;
  std::atomic<DWORD> startTick_{0};
  BOOL relogin_ = FALSE;
  char account_[128] = {};
  char password_[128] = {};
  char sessionKey_[33] = {};
  char userId_[128] = {};
  char sessionId_[128] = {};
  bool reloginPending_ = false;  // sign in again when the new site's directory has arrived
  bool signingIn_ = false;       // from 选择 of another site until the re-login ends
  std::string chosenHost_;       // the site being changed to
  CListCtrl list_;

  std::mutex lock_;              // requests_, notices_, target_, hosts_
  std::vector<int> requests_;    // every request of the current work
  std::deque<Notice> notices_;
  HWND target_ = nullptr;
  std::vector<std::string> hosts_;  // field-2 hosts of the tested records
  int sent_ = 0;                 // UI thread: speed requests of the run
  int answered_ = 0;             // UI thread: speed results applied
};
