#include "home/home_page_host.h"

#include "home/home_wnd.h"

CHomePageHost::CHomePageHost(QuoteEngine* engine) : engine_(engine) {
  qq_.settings = DefaultQqWeiboSettings();
  sina_.settings = DefaultSinaWeiboSettings();
}

CHomePageHost::~CHomePageHost() {
  TerminateBrowser();
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CHomePageHost::StartBrowser(const WCHAR*, CWnd* host, const RECT& rect) {
  TerminateBrowser();
  if (host != nullptr) host_ = host;
  if (host_ == nullptr || host_->GetSafeHwnd() == nullptr) return;
  auto page = std::make_unique<CHomeWnd>(engine_, &qq_, &sina_, &sohu_);
  if (!page->Create(nullptr, u"", WS_CHILD | WS_CLIPCHILDREN, rect, host_, 0)) return;
  page_ = std::move(page);
  if (owner_ != nullptr && ::IsWindow(owner_))
    ::PostMessageW(owner_, WM_BROWSER_READY, reinterpret_cast<WPARAM>(static_cast<IBriselHelper*>(this)), 0);
}

void CHomePageHost::StartBrowserSized(const WCHAR* address, CWnd* host, int width, int height) {
  StartBrowser(address, host, RECT{0, 0, width, height});
}

BOOL CHomePageHost::TerminateBrowser() {
  if (!page_) return FALSE;
  page_->StopRequests();
  page_.reset();  // destroys the window
  shown_ = false;
  return TRUE;
}

void CHomePageHost::MoveBrowser(const RECT& rect) {
  if (page_ && page_->GetSafeHwnd() != nullptr) page_->MoveWindow(&rect, TRUE);
}

void CHomePageHost::ShowBrowser(int showCommand) {
  if (GetSafeHwnd() != nullptr) ShowWindow(showCommand);
  if (!page_ || page_->GetSafeHwnd() == nullptr) return;
  page_->ShowWindow(showCommand);
  const bool show = showCommand != SW_HIDE;
  if (show == shown_) return;
  shown_ = show;
  page_->StopRequests();  // a row activation may have stopped them already
  if (show) page_->StartRequests();
}
