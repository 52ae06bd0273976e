#include "stockpage/html_view.h"

#include "browser/brisel_catalogue.h"
#include "controls/brisel_helper_interface.h"
#include "controls/control_messages.h"
#include "foundation/config_store.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_qtkeys.h"

#include <cstring>

const char16_t CVexloHtmlView::kErrorSuppressor[] =
    u"function fnOnError(msg,url,lineno){return true;}window.onerror=fnOnError;";

namespace {

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

}  // namespace

CVexloHtmlView::CVexloHtmlView(HtmlPageEngine* engine, const char* proxyText) : engine_(engine) {
  const char* text = proxyText ? proxyText : MakeProxyString();
  if (!text || !*text || !engine_) return;
  const BriselProxy proxy = ParseBriselProxy(text);
  if (!proxy.valid) {
    ::MessageBoxW(nullptr, u"代理失败", nullptr, MB_OK);
    return;
  }
  // A proxy the engine refuses is reported; its credentials still go.
  if (!engine_->SetProxy(proxy.host + ":" + std::to_string(proxy.port))) ::MessageBoxW(nullptr, u"代理失败", nullptr, MB_OK);
  if (!proxy.user.empty()) engine_->SetProxyCredentials(proxy.user, proxy.password);
}

CVexloHtmlView::~CVexloHtmlView() = default;

bool CVexloHtmlView::OnBeforeNavigate(const std::u16string& address, bool) {
  std::string copy = WideToUtf8(address);
  if (copy.rfind("goto::", 0) == 0) {
    char* text = new char[copy.size() + 1];
    std::memcpy(text, copy.c_str(), copy.size() + 1);
    HWND main = MainWindow();
    if (!main || !::PostMessageW(main, WM_WEB_COMMAND, reinterpret_cast<WPARAM>(text), 0)) delete[] text;
    return true;
  }
  for (char& c : copy)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  documentFlag_ = false;
  for (const char* mark : {".pdf", ".doc", ".docx", "type=pdf", "type=doc", "type=docx"})
    if (copy.find(mark) != std::string::npos) documentFlag_ = true;
  return false;
}

void CVexloHtmlView::OnNavigateComplete(const std::u16string&) {
  if (!engine_ || !engine_->HasHtmlDocument()) return;
  engine_->RunScript(-1, kErrorSuppressor);
  const int frames = engine_->FrameCount();
  for (int i = 0; i < frames; ++i) engine_->RunScript(i, kErrorSuppressor);
}

void CVexloHtmlView::OnDocumentComplete(bool topLevel) {
  if (!topLevel || pendingNews_.empty() || !engine_) return;
  if (engine_->SetInnerHtml(u"news", pendingNews_)) pendingNews_.clear();
}

bool CVexloHtmlView::OnNewWindow(const std::u16string& address) {
  HWND target = owner_ ? owner_ : MainWindow();
  if (target) ::SendMessageW(target, WM_POP_HTML, reinterpret_cast<WPARAM>(address.c_str()), 0);
  return true;
}

bool CVexloHtmlView::OnWindowClosing() {
  if (HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr) ::PostMessageW(parent, kPageClosed, 0, 0);
  return true;
}

void CVexloHtmlView::OnCommandStateChange(int command, bool enabled) {
  if (command == 2) back_ = enabled;
  if (command == 1) forward_ = enabled;
}

void CVexloHtmlView::OnTitleChange(const std::u16string& title) {
  if (document_) document_->SetTitle(title);
}

int CVexloHtmlView::OnGetHostInfo(int flags) const {
  return hostFlag_ == 0 ? flags | kNoBorder | kNoScroll : flags;
}

bool CVexloHtmlView::OnKeyDown(int toolkitKey) {
  const int key = static_cast<int>(VirtualKeyFromQtKey(toolkitKey));
  if (key == 0) return false;
  HWND main = MainWindow();
  if (!engine_ || !engine_->HasHtmlDocument()) {
    if (main) ::PostMessageW(main, WM_KEY_COMMAND, 0, key);
    return true;
  }
  if (engine_->FocusInTextField()) return false;
  if (main) ::PostMessageW(main, WM_KEY_COMMAND, 0, BriselKeyCode(key));
  return true;
}

BOOL CVexloHtmlView::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  return CWnd::PreCreateWindow(cs);
}

void CVexloHtmlView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (engine_) engine_->Resize(cx, cy);
}
