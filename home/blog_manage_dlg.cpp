#include "home/blog_manage_dlg.h"

#include <cstdio>

#include "foundation/config_store.h"
#include "foundation/draw_helpers.h"
#include "foundation/http_request.h"
#include "foundation/system_http.h"
#include "foundation/user_folders.h"
#include "home/blog_clients.h"
#include "home/blog_wnd.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_utf.h"

using namespace blog_manage_ids;

namespace {

// Wakes the dialog to take the replies the HTTP threads queued.
constexpr UINT WM_BLOG_MANAGE_REPLY = WM_APP + 0x1B3;

constexpr uint32_t kStripFill = 0x2E4C86;
constexpr uint32_t kGround = 0x1C2533;
constexpr uint32_t kTextColour = 0xECF4FF;
constexpr uint32_t kStatusColour = 0xFFDE00;
constexpr uint32_t kTabTextColour = 0x00236A;  // on the light tab pictures

constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
constexpr DWORD kLine = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;

// Template 171 in dialog units of "MS Shell Dlg" 9 pt.
const DialogTemplate kBlogManageTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_CENTER,
    0,
    0,
    0,
    420,
    300,
    u"微博账号",
    9,
    u"MS Shell Dlg",
    {
        {kSinaTab, WC_BUTTON, u"新浪微博", kTab, 10, 11, 52, 15},
        {kQqTab, WC_BUTTON, u"腾讯微博", kTab, 66, 11, 52, 15},
        {kAccountTab, WC_BUTTON, u"我的账号", kTab, 358, 11, 52, 15},
        {kHead, WC_BUTTON, u"", WS_VISIBLE | BS_OWNERDRAW, 30, 64, 32, 32},
        {kNickname, WC_STATIC, u"", kLine, 76, 66, 240, 12},
        {kStatus, WC_STATIC, u"", kLine, 76, 84, 240, 12},
        {kSignOut, WC_BUTTON, u"退出登录", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 30, 112, 56, 16},
    },
};

bool FileHasBytes(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool some = fgetc(f) != EOF;
  fclose(f);
  return some;
}

bool LoadsAsPicture(const std::string& file) { return FileHasBytes(file) && CImage().Load(file) == S_OK; }

}  // namespace

CBlogManageDlg::CBlogManageDlg(QqWeiboClient* qq, SinaWeiboClient* sina, int bound, HelperFactory helpers,
                               CWnd* parent)
    : CDialog(kTemplate, parent), qq_(qq), sina_(sina), bound_(bound), helpers_(std::move(helpers)) {
  if (!FindDialogTemplate(kTemplate)) RegisterDialogTemplate(kTemplate, &kBlogManageTemplate);
}

CBlogManageDlg::~CBlogManageDlg() {
  Abandon();
  helper_.reset();
  if (ground_) DeleteObject(ground_);
}

void CBlogManageDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kSinaTab, sinaTab_);
  DDX_Control(dx, kQqTab, qqTab_);
  DDX_Control(dx, kAccountTab, accountTab_);
  DDX_Control(dx, kSignOut, signOut_);
  DDX_Control(dx, kHead, head_);
  DDX_Control(dx, kNickname, nickname_);
  DDX_Control(dx, kStatus, status_);
}

BOOL CBlogManageDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  {
    std::lock_guard<std::mutex> guard(repliesLock_);
    wake_ = m_hWnd;
  }
  ground_ = CreateSolidBrush(ColorFromRgb(kGround));
  signOut_.SetButtonType(1);
  head_.SetButtonType(0);
  head_.SetNormalImage(u"res\\blog_head.png", RGB(255, 0, 255));
  head_.SetHotImage(u"res\\blog_head.png", RGB(255, 0, 255));
  // The tabs are check buttons drawn with the tab pictures: the checked one
  // lit, the others plain. The account tab stands alone at the right, the
  // only tab of the account view.
  for (FooButton* tab : {&sinaTab_, &qqTab_, &accountTab_}) {
    tab->SetButtonType(9);
    tab->SetNormalImage(u"res\\btn_dhmid.png", RGB(255, 0, 255));
    tab->SetPressedImage(u"res\\btn_dhnow.png", RGB(255, 0, 255));
    tab->SetTextColor(ColorFromRgb(kTabTextColour));
  }

  sinaTab_.SetCheck(1);
  accountTab_.SetCheck(0);
  qqTab_.SetCheck(0);
  ShowView(bound_);

  if (helper_) {
    const CRect area = BrowserArea();
    const std::u16string address = sina_->BuildAuthorizeUrl();
    helper_->StartBrowser(address.c_str(), this, area);
    helper_->ShowBrowser(bound_ != kBlogUnbound ? SW_HIDE : SW_SHOW);
  }
  RequestUserInfo();
  return TRUE;
}

CRect CBlogManageDlg::BrowserArea() const {
  CRect area;
  GetClientRect(&area);
  area.top += kBlogManageStripHeight;
  return area;
}

void CBlogManageDlg::DestroyHelper() {
  if (!helper_) return;
  if (CWnd* parent = GetParent()) parent->SetFocus();
  if (helper_->Window()->GetSafeHwnd()) helper_->Window()->DestroyWindow();
  helper_.reset();
}

void CBlogManageDlg::ShowView(int bound) {
  DestroyHelper();
  std::unique_ptr<IBriselHelper> helper = helpers_ ? helpers_() : nullptr;
  if (!helper) return;
  helper->SetOwner(m_hWnd);
  helper->SetHost(this);
  if (!helper->Window()->Create(nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, 0)) return;
  helper_ = std::move(helper);

  const int signIn = bound == kBlogUnbound ? SW_SHOW : SW_HIDE;
  const int account = bound == kBlogUnbound ? SW_HIDE : SW_SHOW;
  sinaTab_.ShowWindow(signIn);
  qqTab_.ShowWindow(signIn);
  helper_->ShowBrowser(signIn);
  signOut_.ShowWindow(account);
  head_.ShowWindow(account);
  nickname_.ShowWindow(account);
  status_.ShowWindow(account);
  Invalidate();
}

void CBlogManageDlg::StartSignInPage(int service) {
  if (!helper_) return;
  const std::u16string address = service == kBlogBoundQq ? qq_->BuildAuthorizeUrl() : sina_->BuildAuthorizeUrl();
  helper_->StartBrowser(address.c_str(), this, BrowserArea());
}

BOOL CBlogManageDlg::OnCmdMsg(UINT id, int code) {
  if (code == static_cast<int>(BN_CLICKED)) {
    switch (id) {
      case kSignOut:
        SignOut();
        return TRUE;
      case kSinaTab:
        OnSignInTab(kBlogBoundSina);
        return TRUE;
      case kQqTab:
        OnSignInTab(kBlogBoundQq);
        return TRUE;
      case kAccountTab:
        OnAccountTab();
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::OnCmdMsg(id, code);
}

void CBlogManageDlg::OnSignInTab(int service) {
  FooButton& tab = service == kBlogBoundQq ? qqTab_ : sinaTab_;
  FooButton& other = service == kBlogBoundQq ? sinaTab_ : qqTab_;
  if (bound_ != kBlogUnbound) {
    const WCHAR* question =
        bound_ == kBlogBoundSina ? u"您已经登录了新浪微博，是否退出？" : u"您已经登录了腾讯微博，是否退出？";
    if (MessageBox(question, u"提示信息", MB_OKCANCEL) != IDOK) {
      tab.SetCheck(0);
      return;
    }
    SignOut();
    tab.SetCheck(1);
  }
  if (tab.GetCheck()) {
    other.SetCheck(0);
    accountTab_.SetCheck(0);
    ShowView(bound_);
    StartSignInPage(service);
  }
}

void CBlogManageDlg::OnAccountTab() {
  if (!accountTab_.GetCheck()) return;
  sinaTab_.SetCheck(0);
  qqTab_.SetCheck(0);
  ShowView(bound_);
}

void CBlogManageDlg::SignOut() {
  Abandon();
  // The bound client forgets its token too, so that a signed-out account
  // is not used again.
  if (bound_ == kBlogBoundSina) sina_->ClearToken();
  if (bound_ == kBlogBoundQq) qq_->ClearToken();
  bound_ = kBlogUnbound;
  sinaTab_.SetCheck(1);
  qqTab_.SetCheck(0);
  accountTab_.SetCheck(0);
  ShowView(kBlogUnbound);
  StartSignInPage(kBlogBoundSina);
}

void CBlogManageDlg::Abandon() {
  const int id = requestId_;
  requestId_ = 0;
  if (id > 0) AbandonHttpRequest(id);
}

void CBlogManageDlg::SetStatus(const WCHAR* text) {
  status_.SetWindowText(text);
  status_.Invalidate();
  status_.UpdateWindow();
}

void CBlogManageDlg::RequestUserInfo() {
  if (bound_ != kBlogBoundQq && bound_ != kBlogBoundSina) return;
  SetStatus(u"获取用户资料信息,请稍候...");
  std::u16string address;
  if (bound_ == kBlogBoundQq) {
    qq_->FormatUserInfoUrl(&address);
  } else {
    sina_->FormatUserInfoUrl(&address);
  }
  Abandon();
  requestId_ = StartWinInetRequest(WideToUtf8(address).c_str(), "", "", 0, MakeProxyString(), OnUserReply, this);
}

void CBlogManageDlg::LoadHeadPicture(const std::u16string& address) {
  if (address.empty()) return;
  const std::string utf8 = WideToUtf8(address);
  const std::string file = CBlogWnd::CacheFile(utf8);
  if (LoadsAsPicture(file)) {
    ShowHeadPicture(file);
    return;
  }
  SetStatus(u"获取用户头像信息，请稍候...");
  headFile_ = file;
  Abandon();
  requestId_ = StartHttpRequestEx(utf8.c_str(), "", "application/octet-stream", "", 0, MakeProxyString(),
                                  OnHeadReply, this);
  Invalidate();
}

void CBlogManageDlg::ShowHeadPicture(const std::string& file) {
  const std::u16string path = Utf8ToWide(file);
  head_.SetNormalImage(path.c_str(), RGB(255, 0, 255));
  head_.SetHotImage(path.c_str(), RGB(255, 0, 255));
  head_.Invalidate();
}

// ---- replies: queued on the HTTP threads, taken on the UI thread ----

void CBlogManageDlg::OnReply(HttpRequest* request, void* user, const char* body, int length, int status, bool head) {
  if (status == kHttpProgress) return;
  auto* self = static_cast<CBlogManageDlg*>(user);
  Reply reply{request ? request->id : 0, head, status, std::string()};
  if (status == kHttpCompleted && body != nullptr && length > 0) reply.body.assign(body, static_cast<size_t>(length));
  HWND window;
  {
    std::lock_guard<std::mutex> guard(self->repliesLock_);
    self->replies_.push_back(std::move(reply));
    window = self->wake_;
  }
  if (window) ::PostMessageW(window, WM_BLOG_MANAGE_REPLY, 0, 0);
}

void CBlogManageDlg::OnUserReply(HttpRequest* request, void* user, const char* body, int length, int status) {
  OnReply(request, user, body, length, status, false);
}

void CBlogManageDlg::OnHeadReply(HttpRequest* request, void* user, const char* body, int length, int status) {
  OnReply(request, user, body, length, status, true);
}

void CBlogManageDlg::TakeReplies() {
  std::vector<Reply> replies;
  {
    std::lock_guard<std::mutex> guard(repliesLock_);
    replies.swap(replies_);
  }
  for (const Reply& r : replies) {
    // A reply of a request given up since (sign out, a newer request) is dropped.
    if (r.requestId != requestId_ || requestId_ == 0) continue;
    requestId_ = 0;
    // A failure leaves the status line as it is.
    if (r.status != kHttpCompleted) continue;
    if (r.head) {
      HeadArrived(r.body);
    } else {
      UserInfoArrived(r.body);
    }
  }
}

void CBlogManageDlg::UserInfoArrived(const std::string& body) {
  SetStatus(u"");
  std::u16string head;
  if (bound_ == kBlogBoundQq) {
    qq_->ParseUser(body.c_str());
    nickname_.SetWindowText(u"昵称：  " + qq_->GetUser());
    head = qq_->GetUserHead();
  } else if (bound_ == kBlogBoundSina) {
    sina_->ParseUser(body.c_str());
    nickname_.SetWindowText(u"昵称：  " + sina_->GetUser());
    head = sina_->GetUserHead();
  } else {
    return;
  }
  nickname_.Invalidate();
  LoadHeadPicture(head);
}

void CBlogManageDlg::HeadArrived(const std::string& body) {
  SetStatus(u"");
  if (body.empty() || headFile_.empty()) return;
  // Only a body that loads as a picture is kept in the cache.
  const std::string part = headFile_ + ".part";
  if (!WriteFileUtf8Path(part.c_str(), body.data(), static_cast<int>(body.size()))) return;
  if (CImage().Load(part) != S_OK || rename(part.c_str(), headFile_.c_str()) != 0) {
    remove(part.c_str());
    return;
  }
  ShowHeadPicture(headFile_);
  Invalidate();
}

// ---- OK, Cancel, messages ----

void CBlogManageDlg::OnOK() {
  DestroyHelper();
  CDialog::OnOK();
}

void CBlogManageDlg::OnCancel() {
  DestroyHelper();
  EndDialog(tokenArrived_ ? IDOK : IDCANCEL);
}

void CBlogManageDlg::OnDestroy() {
  Abandon();
  DestroyHelper();
  {
    std::lock_guard<std::mutex> guard(repliesLock_);
    replies_.clear();
    wake_ = nullptr;
  }
  CDialog::OnDestroy();
}

BOOL CBlogManageDlg::OnEraseBkgnd(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  CRect strip = client;
  strip.bottom = strip.top + kBlogManageStripHeight;
  dc->FillSolidRect(&strip, ColorFromRgb(kStripFill));
  CRect rest = client;
  rest.top = strip.bottom;
  dc->FillSolidRect(&rest, ColorFromRgb(kGround));
  return TRUE;
}

HBRUSH CBlogManageDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor != CTLCOLOR_STATIC || wnd == nullptr) return CDialog::OnCtlColor(dc, wnd, ctlColor);
  dc->SetTextColor(ColorFromRgb(wnd->GetDlgCtrlID() == kStatus ? kStatusColour : kTextColour));
  dc->SetBkColor(ColorFromRgb(kGround));
  return ground_;
}

LRESULT CBlogManageDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_OAUTH_SINA_URL:
    case WM_OAUTH_QQ_URL: {
      // The helper's heap copy of the redirect address; freed here.
      auto* address = reinterpret_cast<WCHAR*>(wParam);
      if (address != nullptr) {
        if (message == WM_OAUTH_SINA_URL) {
          sina_->ParseTokenFragment(address);
          bound_ = kBlogBoundSina;
        } else {
          qq_->ParseTokenFragment(address);
          bound_ = kBlogBoundQq;
        }
        tokenArrived_ = true;
        delete[] address;
      }
      return 1;
    }
    case WM_BLOG_MANAGE_REPLY:
      TakeReplies();
      return 0;
    default:
      return CDialog::WindowProc(message, wParam, lParam);
  }
}
