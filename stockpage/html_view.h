// CVexloHtmlView: the main program's own HTML view, with its document class
// CVexloHtmlDoc.
//
// The main program holds no web engine (pages are drawn by the browser
// program, Brisel), so the view is written over a small page-engine
// interface, HtmlPageEngine: what the view asks of a page (navigate, go
// back, stop, the proxy, the host flags of the next page, scripts in the
// document and its frames, an element's inner HTML, whether a text field
// has the focus) and the events it handles (the On... operations below,
// called by the engine on the view's thread). Nothing in the program makes
// the view; it is complete and tested with a fake engine.
//
// Reports go straight to the main frame:
//   "goto::" addresses  cancelled; WM_WEB_COMMAND (UTF-8 heap copy, 0)
//                       posted to the application's main window, which
//                       frees the copy;
//   pop-up requests     cancelled; WM_POP_HTML (UTF-16 address lent for the
//                       call, 0) sent to the owner window, or to the main
//                       window without one (the frame's rule for WM_POP_HTML);
//   page closing        cancelled; message 2000 (0, 0) posted to the parent;
//   keys                WM_KEY_COMMAND (0, code) posted to the main window:
//                       outside text fields F1-F12 as 40000 + code; before an
//                       HTML document exists the plain code. Keys in text
//                       fields go to the page; keys the shared key mapping
//                       does not know are neither posted nor consumed.
// Other addresses set the document flag when their ASCII-lower-cased text
// contains ".pdf", ".doc", ".docx", "type=pdf", "type=doc" or "type=docx".
// UI thread only.
#pragma once

#include "platform/mfc/afx.h"

#include <memory>
#include <string>

// What the view asks of the page engine that hosts its page.
class HtmlPageEngine {
 public:
  virtual ~HtmlPageEngine() = default;
  virtual void Navigate(const std::u16string& address) = 0;
  virtual void GoBack() = 0;
  virtual void Stop() = 0;
  // The session's proxy ("address:port"); false when it cannot be set.
  virtual bool SetProxy(const std::string& hostPort) = 0;
  virtual void SetProxyCredentials(const std::string& user, const std::string& password) = 0;
  // Whether the current page is an HTML document.
  virtual bool HasHtmlDocument() = 0;
  // Frames of the current document, nested ones included, in document order.
  virtual int FrameCount() = 0;
  // Runs the script in the document (frame -1) or in frame i.
  virtual bool RunScript(int frame, const std::u16string& script) = 0;
  // Replaces the inner HTML of the element with that id or name; false
  // when there is none.
  virtual bool SetInnerHtml(const std::u16string& idOrName, const std::u16string& html) = 0;
  // Whether the keyboard focus is in a text field of the page or a frame.
  virtual bool FocusInTextField() = 0;
  // Sizes the page to the view's client area.
  virtual void Resize(int width, int height) = 0;
};

class CVexloHtmlDoc {
 public:
  virtual ~CVexloHtmlDoc() = default;
  // Creating a document does only the base work; storing and loading keep
  // nothing.
  virtual BOOL OnNewDocument() { return TRUE; }
  void SetTitle(const std::u16string& title) { title_ = title; }
  const std::u16string& GetTitle() const { return title_; }

 private:
  std::u16string title_;
};

class CVexloHtmlView : public CWnd {
 public:
  static constexpr UINT kPageClosed = 2000;
  // The page-error suppressor run in the document and every frame.
  static const char16_t kErrorSuppressor[];
  // Host flags added at the next page when the host flag is 0.
  static constexpr int kNoBorder = 4, kNoScroll = 8;

  // Takes the proxy text ("type|address|port|user|password|"; null: that of
  // MakeProxyString); an unusable one shows "代理失败" and sets no proxy.
  explicit CVexloHtmlView(HtmlPageEngine* engine, const char* proxyText = nullptr);
  ~CVexloHtmlView() override;

  BOOL CanGoBack() const { return back_; }
  void SetHostFlag(int flag) { hostFlag_ = flag; }
  void SetOwnerWindow(HWND owner) { owner_ = owner; }
  void SetDocument(CVexloHtmlDoc* document) { document_ = document; }
  // The news HTML written into "news" at the next top-level completion.
  void SetPendingNewsHtml(const std::u16string& html) { pendingNews_ = html; }

  int HostFlag() const { return hostFlag_; }
  bool DocumentFlag() const { return documentFlag_; }
  bool ForwardFlag() const { return forward_; }
  const std::u16string& PendingNewsHtml() const { return pendingNews_; }

  // Events of the page engine. The Bool results tell the engine to cancel
  // (navigation, new window, closing) or that the key was consumed.
  bool OnBeforeNavigate(const std::u16string& address, bool topFrame);
  void OnNavigateComplete(const std::u16string& address);
  void OnDocumentComplete(bool topLevel);
  bool OnNewWindow(const std::u16string& address);
  bool OnWindowClosing();
  // Command 1 forward, 2 back.
  void OnCommandStateChange(int command, bool enabled);
  void OnTitleChange(const std::u16string& title);
  // The host flags of the next page from the engine's defaults.
  int OnGetHostInfo(int flags) const;
  // A key of the toolkit (Qt key code).
  bool OnKeyDown(int toolkitKey);

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  HtmlPageEngine* engine_;
  std::u16string pendingNews_;
  int hostFlag_ = 5;
  bool back_ = false;
  bool forward_ = false;
  bool documentFlag_ = false;
  HWND owner_ = nullptr;
  CVexloHtmlDoc* document_ = nullptr;
};
