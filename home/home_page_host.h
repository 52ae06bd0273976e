// CHomePageHost: the native home page in the frame's home tab.
//
// The frame shows its home tab through a browser helper (IBriselHelper,
// shell/brisel_helper_interface.h). This helper shows CHomeWnd instead of a
// browser process: StartBrowser creates the page as a hidden child of the
// host window at the given rectangle and posts WM_BROWSER_READY to the owner
// (the frame places it), MoveBrowser moves it, ShowBrowser shows or hides it
// with the helper window. Showing (re)starts the page's requests, hiding
// stops them, so a hidden home page neither refreshes nor pushes. The page
// has no address, cookies or scripts: Navigate, SetCookies, SetNewsHtml,
// BackToFirstPage and SetHostFlag change nothing and CallScript answers 0.
//
// The page's microblog holders live here: source 1 (through the relay) by
// default; the direct services' settings are the defaults of
// DefaultQqWeiboSettings / DefaultSinaWeiboSettings. The engine is the quote
// view's and outlives this helper. UI thread only.
#pragma once

#include <memory>

#include "home/blog_clients.h"
#include "platform/mfc/afx.h"
#include "shell/brisel_helper_interface.h"

class CHomeWnd;
struct QuoteEngine;

class CHomePageHost : public CWnd, public IBriselHelper {
 public:
  explicit CHomePageHost(QuoteEngine* engine);
  ~CHomePageHost() override;

  CWnd* Window() override { return this; }
  void SetOwner(HWND owner) override { owner_ = owner; }
  void SetHost(CWnd* host) override { host_ = host; }
  void StartBrowser(const WCHAR* address, CWnd* host, const RECT& rect) override;
  void StartBrowserSized(const WCHAR* address, CWnd* host, int width, int height) override;
  BOOL TerminateBrowser() override;
  void Navigate(const WCHAR*) override {}
  void SetCookies(const WCHAR*) override {}
  void SetNewsHtml(const WCHAR*) override {}
  void MoveBrowser(const RECT& rect) override;
  int CallScript(const WCHAR*) override { return 0; }
  void BackToFirstPage() override {}
  void SetHostFlag(int) override {}
  void ShowBrowser(int showCommand) override;

  // The page, null before StartBrowser and after TerminateBrowser.
  CHomeWnd* Page() const { return page_.get(); }

 private:
  QuoteEngine* engine_;
  HWND owner_ = nullptr;
  CWnd* host_ = nullptr;
  QqWeiboClient qq_;
  SinaWeiboClient sina_;
  SohuStatusList sohu_;
  std::unique_ptr<CHomeWnd> page_;
  bool shown_ = false;  // requests running
};
