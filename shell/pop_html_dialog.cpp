#include "shell/pop_html_dialog.h"

#include "controls/control_messages.h"
#include "platform/controls/win_controls.h"
#include "platform/kernel/debug_sink.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_icons.h"

namespace {

constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kWmMoving = 0x0216;  // WM_MOVING

// Template 133: a captioned, sizable pop-up without controls; the page fills
// the client area.
const DialogTemplate kPopHtmlTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
    0,
    0,
    0,
    400,
    300,
    u"Orvenna证券",
    9,
    u"MS Shell Dlg",
    {}};

void EnsureTemplate() {
  if (!FindDialogTemplate(CPopHtmlDlg::kTemplateId))
    RegisterDialogTemplate(CPopHtmlDlg::kTemplateId, &kPopHtmlTemplate);
}

std::u16string CookieList(const std::string& userName) { return u"username=" + Utf8ToWide(userName) + u"|"; }

}  // namespace

CPopHtmlDlg::CPopHtmlDlg(CWnd* owner) : VexloDialog(kTemplateId, owner) {}

CPopHtmlDlg::~CPopHtmlDlg() {
  if (nested_ && nested_->GetSafeHwnd()) nested_->DestroyWindow();
  helper_.TerminateBrowser();
  if (helper_.GetSafeHwnd()) helper_.DestroyWindow();
  if (GetSafeHwnd()) DestroyWindow();
}

BOOL CPopHtmlDlg::CreatePage(CWnd* parent) {
  EnsureTemplate();
  return Create(kTemplateId, parent);
}

BOOL CPopHtmlDlg::OnInitDialog() {
  VexloDialog::OnInitDialog();
  if (HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(128))) {
    SetWindowIcon(m_hWnd, icon, TRUE);
    SetWindowIcon(m_hWnd, icon, FALSE);
  }
  CRect client;
  GetClientRect(&client);
  if (!helper_.Create(nullptr, u"", WS_CHILD, client, this, 0)) return FALSE;
  helper_.SetHost(this);
  helper_.SetOwner(m_hWnd);
  CRect window;
  GetWindowRect(&window);
  lastPos_ = POINT{window.left, window.top};
  return TRUE;
}

void CPopHtmlDlg::OpenNested(const WCHAR* address, const WCHAR* newsHtml) {
  if (!nested_) {
    nested_ = std::make_unique<CPopHtmlDlg>();
    if (!nested_->CreatePage(this)) {
      nested_.reset();
      return;
    }
    nested_->ModifyStyle(WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0);
    nested_->MoveWindow(0, 0, 700, 500, TRUE);
    nested_->ShowWindow(SW_HIDE);
    nested_->Helper().SetOwner(m_hWnd);  // its reports come here
    nested_->SetFreeMove(false);
  }
  if (newsHtml && *newsHtml) nested_->Helper().SetNewsHtml(newsHtml);
  CRect client;
  nested_->GetClientRect(&client);
  nested_->Helper().StartBrowserSized(u"about:blank", nested_.get(), client.Width(), client.Height());
  nested_->Helper().Navigate(address);
  if (!nested_->IsWindowVisible()) {
    nested_->CenterWindow();
    nested_->ShowWindow(SW_SHOW);
  }
}

void CPopHtmlDlg::OnCancel() {
  if (closing_) return;  // already waiting for the page
  if (nested_ && nested_->GetSafeHwnd()) nested_->OnCancel();
  if (helper_.CallScript(u"OnWindowClose") == 1) {
    // The page closes itself (message 2000 with lParam 0), within a limit.
    closing_ = true;
    SetTimer(kCloseTimer, kCloseWaitMs, nullptr);
    return;
  }
  FinishClosing();
}

void CPopHtmlDlg::FinishClosing() {
  if (closing_) KillTimer(kCloseTimer);
  closing_ = false;
  CloseCompanion();  // a pop-up quote beside the page goes with it
  const bool active = ::GetActiveWindow() == m_hWnd;
  ShowWindow(SW_HIDE);
  helper_.TerminateBrowser();
  // The keyboard goes back to the window the page was opened over (the
  // frame, or the pop-up a nested one lies in): without a window manager
  // nothing else gives it back.
  if (!active) return;
  CWnd* back = GetParent();
  if (!back) back = AfxGetMainWnd();
  if (back && back->GetSafeHwnd() && back->IsWindowVisible()) ::SetForegroundWindow(back->GetSafeHwnd());
}

void CPopHtmlDlg::OnTimer(UINT_PTR id) {
  if (id != kCloseTimer) return VexloDialog::OnTimer(id);
  OutputDebugStringA("pop-up page: the page did not close itself in time\n");
  FinishClosing();
}

LRESULT CPopHtmlDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_BRISEL_CLOSED:
      // lParam 1: the page's renderer ended. The page stays where it is:
      // its program shows the dead-page line there and loads the page again
      // on a click, as in every other page area.
      if (lParam != 0) return 1;
      if (closing_) {
        FinishClosing();
      } else {
        OnCancel();
      }
      return 1;
    case WM_KEY_COMMAND:
      // A key the page passed on (the focus was outside its text fields):
      // Esc closes the pop-up on top, the nested one while it is shown, as
      // Esc on the dialog itself does. Without a window manager there is no
      // frame with a close box, and this is the keyboard's way out.
      if (lParam == VK_ESCAPE) {
        if (nested_ && nested_->GetSafeHwnd() && nested_->IsWindowVisible())
          nested_->OnCancel();
        else
          OnCancel();
      }
      return 1;
    case WM_POP_HTML:  // lent for the call
      OpenNested(reinterpret_cast<const WCHAR*>(wParam), reinterpret_cast<const WCHAR*>(lParam));
      return 1;
    case WM_WEB_COMMAND: {
      // The text's copy travels on; an owner-less pop-up's commands go to
      // the program's main window.
      CWnd* target = GetParent();
      if (!target) target = AfxGetMainWnd();
      if (!target || target == this || !target->PostMessage(WM_WEB_COMMAND, wParam, reinterpret_cast<LPARAM>(m_hWnd)))
        delete[] reinterpret_cast<char*>(wParam);
      return 1;
    }
    case kWmMoving: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      CWnd* parent = GetParent();
      if (!freeMove_ && rect && parent) {
        CRect bounds;
        parent->GetWindowRect(&bounds);
        if (rect->left < bounds.left) OffsetRect(rect, bounds.left - rect->left, 0);
        if (rect->top < bounds.top) OffsetRect(rect, 0, bounds.top - rect->top);
        if (rect->right > bounds.right) OffsetRect(rect, bounds.right - rect->right, 0);
        if (rect->bottom > bounds.bottom) OffsetRect(rect, 0, bounds.bottom - rect->bottom);
      }
      return VexloDialog::WindowProc(msg, wParam, lParam);
    }
    default:
      return VexloDialog::WindowProc(msg, wParam, lParam);
  }
}

void CPopHtmlDlg::OnSize(UINT type, int cx, int cy) {
  VexloDialog::OnSize(type, cx, cy);
  if (helper_.GetSafeHwnd()) helper_.MoveBrowser(RECT{0, 0, cx, cy});
  if (nested_ && nested_->GetSafeHwnd()) nested_->CenterWindow();
  DockCompanion();
}

void CPopHtmlDlg::OnMove(int x, int y) {
  VexloDialog::OnMove(x, y);
  CRect window;
  GetWindowRect(&window);
  if (nested_ && nested_->GetSafeHwnd()) {
    CRect n;
    nested_->GetWindowRect(&n);
    nested_->SetWindowPos(nullptr, n.left + window.left - lastPos_.x, n.top + window.top - lastPos_.y, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  lastPos_ = POINT{window.left, window.top};
  DockCompanion();
}

void CPopHtmlDlg::OnGetMinMaxInfo(MINMAXINFO* info) {
  if (minimumSize_) info->ptMinTrackSize = POINT{760, 550};
  VexloDialog::OnGetMinMaxInfo(info);
}

PopupPages::~PopupPages() = default;

CPopHtmlDlg* PopupPages::Find(const std::string& name) const {
  for (const Record& r : records_)
    if (r.name == name) return r.dialog.get();
  return nullptr;
}

CPopHtmlDlg* PopupPages::Make(const std::string& name, CWnd* owner, CWnd* parent) {
  auto dialog = std::make_unique<CPopHtmlDlg>(owner);
  dialog->SetMinimumSize(false);
  if (!dialog->CreatePage(parent)) return nullptr;
  dialog->ShowWindow(SW_HIDE);
  dialog->Helper().SetOwner(dialog->GetSafeHwnd());
  dialog->ModifyStyleEx(0, WS_EX_APPWINDOW);
  std::string kept = name;
  if (kept.size() > 127) kept.resize(127);
  records_.push_back(Record{kept, std::move(dialog)});
  return records_.back().dialog.get();
}

namespace {

// Step 2 of both openings: the frame's pop-up size, centred, to the front.
void Place(CPopHtmlDlg* dialog, CWnd* frame, SIZE size) {
  CRect client;
  if (frame) frame->GetClientRect(&client);
  dialog->MoveWindow((client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2, size.cx, size.cy, TRUE);
  dialog->CenterWindow();
  dialog->SetForegroundWindow();
  dialog->ShowWindow(SW_RESTORE);
}

}  // namespace

CPopHtmlDlg* PopupPages::OpenFramePopup(CWnd* frame, const WCHAR* address, const WCHAR* newsHtml, SIZE size,
                                        const std::string& userName) {
  CPopHtmlDlg* dialog = Find(kFramePopupName);
  if (!dialog) dialog = Make(kFramePopupName, frame, frame);
  if (!dialog) return nullptr;
  Place(dialog, frame, size);
  std::u16string cookies = CookieList(userName);
  CRect client;
  dialog->GetClientRect(&client);
  dialog->Helper().StartBrowserSized(u"about:blank", nullptr, client.Width(), client.Height());
  if (newsHtml && *newsHtml) dialog->Helper().SetNewsHtml(newsHtml);
  dialog->Helper().SetCookies(cookies.c_str());
  dialog->Helper().Navigate(address);
  if (!dialog->IsWindowVisible()) {
    dialog->CenterWindow();
    dialog->ShowWindow(SW_SHOW);
  }
  return dialog;
}

CPopHtmlDlg* PopupPages::OpenNamedPopup(CWnd* frame, const std::string& name, const std::string& title,
                                        const std::string& address, SIZE size, const std::string& userName) {
  CPopHtmlDlg* dialog = Find(name);
  if (!dialog) dialog = Make(name, nullptr, nullptr);
  if (!dialog) return nullptr;
  Place(dialog, frame, size);
  dialog->SetWindowText(Utf8ToWide(title).c_str());
  std::u16string cookies = CookieList(userName);
  dialog->Helper().StartBrowserSized(u"about:blank", nullptr, 800, 600);
  dialog->Helper().SetCookies(cookies.c_str());
  dialog->Helper().Navigate(Utf8ToWide(address).c_str());
  if (!dialog->IsWindowVisible()) {
    dialog->CenterWindow();
    dialog->ShowWindow(SW_SHOW);
  }
  return dialog;
}

std::unique_ptr<CPopHtmlDlg> MakeSignUpPage(CWnd* loginDialog) {
  auto page = std::make_unique<CPopHtmlDlg>(loginDialog);
  page->SetMinimumSize(false);
  if (!page->CreatePage(loginDialog)) return nullptr;
  page->MoveWindow(0, 0, 550, 250, TRUE);
  page->CenterWindow();
  page->ModifyStyleEx(0, WS_EX_APPWINDOW);
  page->ShowWindow(SW_HIDE);
  return page;
}

void OpenSignUpPage(CPopHtmlDlg* page, const std::string& address) {
  if (!page || !page->GetSafeHwnd()) return;
  CRect client;
  page->GetClientRect(&client);
  page->Helper().StartBrowserSized(u"about:blank", nullptr, client.Width(), client.Height());
  page->Helper().Navigate(Utf8ToWide(address).c_str());
  page->ShowWindow(SW_SHOW);
}
