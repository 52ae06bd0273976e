// CBlogManageDlg: the modal dialog that binds one microblog account (Sina or
// QQ) to the terminal. The service's sign-in page is shown by a browser
// program in the area below the dialog's first 60 pixels; the access token
// comes back in the redirect address (WM_OAUTH_SINA_URL / WM_OAUTH_QQ_URL
// from the browser helper). A bound dialog shows the account instead: the
// nickname, the head picture and a sign-out button.
//
// Made by its owner with the two clients (owned by the owner, tokens kept
// there between runs), the current binding (0 none, 4 Sina, 5 QQ) and the
// frame's browser-helper factory; a new helper, and with it a new browser
// process, is made for every view change. The dialog ends with IDOK when a
// token arrived while it was open (also through Cancel); the owner then
// reads Bound(). Nothing in the program opens the dialog.
//
// Template 171 ("微博账号", 420 x 300 dialog units): the sign-in tabs 新浪微博
// and 腾讯微博 at the left of the top strip, 我的账号 at its right, the
// account controls (head picture, nickname, status line, 退出登录) below it.
//
// Threads: the user-information and head-picture callbacks run on the HTTP
// threads; they only queue the reply and post a wake-up, and the dialog
// changes its controls on the user-interface thread. The running request is
// abandoned when the dialog's window is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/brisel_helper_interface.h"
#include "controls/foo_button.h"
#include "platform/mfc/afx_controls.h"

class QqWeiboClient;
class SinaWeiboClient;
struct HttpRequest;

namespace blog_manage_ids {
constexpr UINT kTemplate = 171;
constexpr int kSinaTab = 1067;
constexpr int kQqTab = 1054;
constexpr int kAccountTab = 1053;
constexpr int kSignOut = 1055;
constexpr int kHead = 1031;
constexpr int kNickname = 1064;
constexpr int kStatus = 1065;
}  // namespace blog_manage_ids

// Bindings.
constexpr int kBlogUnbound = 0;
constexpr int kBlogBoundSina = 4;
constexpr int kBlogBoundQq = 5;

// The browser view starts this many pixels below the client area's top.
constexpr int kBlogManageStripHeight = 60;

class CBlogManageDlg : public CDialog {
 public:
  using HelperFactory = std::function<std::unique_ptr<IBriselHelper>()>;

  CBlogManageDlg(QqWeiboClient* qq, SinaWeiboClient* sina, int bound, HelperFactory helpers, CWnd* parent = nullptr);
  ~CBlogManageDlg() override;

  int Bound() const { return bound_; }
  bool TokenArrived() const { return tokenArrived_; }
  // The current browser helper (null when none could be made).
  IBriselHelper* Helper() const { return helper_.get(); }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCmdMsg(UINT id, int code) override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  void OnDestroy() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Reply {
    int requestId;
    bool head;
    int status;
    std::string body;
  };
  void ShowView(int bound);
  void DestroyHelper();
  void StartSignInPage(int service);
  void OnSignInTab(int service);
  void OnAccountTab();
  void SignOut();
  void RequestUserInfo();
  void LoadHeadPicture(const std::u16string& address);
  void ShowHeadPicture(const std::string& file);
  void SetStatus(const WCHAR* text);
  void TakeReplies();
  void UserInfoArrived(const std::string& body);
  void HeadArrived(const std::string& body);
  void Abandon();
  CRect BrowserArea() const;
  static void OnReply(HttpRequest* request, void* user, const char* body, int length, int status, bool head);
  static void OnUserReply(HttpRequest* request, void* user, const char* body, int length, int status);
  static void OnHeadReply(HttpRequest* request, void* user, const char* body, int length, int status);

  QqWeiboClient* qq_;
  SinaWeiboClient* sina_;
  int bound_;
  HelperFactory helpers_;
  std::unique_ptr<IBriselHelper> helper_;
  bool tokenArrived_ = false;
  int requestId_ = 0;
  std::string headFile_;  // cache file of the head picture being fetched

  FooButton sinaTab_;
  FooButton qqTab_;
  FooButton accountTab_;
  FooButton signOut_;
  FooButton head_;
  CStatic nickname_;
  CStatic status_;
  HBRUSH ground_ = nullptr;

  std::mutex repliesLock_;
  std::vector<Reply> replies_;
  HWND wake_ = nullptr;  // the dialog's window while it takes replies
};
