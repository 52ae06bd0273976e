// The browser program's one view: a web page inside a window of the main
// program. It sets the proxy and the "SoftwareFlags" header of its
// navigations, sets cookies before navigating for the main program, filters
// every navigation ("goto::" commands, token addresses), reports new-window
// requests, the page's closing, keys and the end of the page's renderer to
// the helper window, keeps script errors quiet, writes HTML into the
// element "news" and calls page functions by name. A page whose renderer
// ended leaves the dead-page line (browser/brisel_page_line.h) in its place
// until a click on it loads the page again. UI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/brisel_catalogue.h"
#include "platform/mfc/afx.h"

class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class BriselPage;
class BriselViewWindow;

class BriselView : public QObject {
 public:
  // proxyView: the header of the proxy view; the proxy itself is set for
  // the whole program before the engine starts (see brisel_main.cpp).
  explicit BriselView(bool proxyView, const BriselProxy& proxy = BriselProxy());
  ~BriselView() override;

  // The attach: makes the view window, puts it into the slot (a window of
  // the main program), loads the start address. False when the window
  // cannot be made.
  bool Attach(HWND slot, HWND notify, const std::string& startAddress, const BriselRect& start);
  HWND ViewWindow() const;

  // The thread messages.
  void NavigateStart();
  void BackToFirst();
  void GoBack();
  void GoForward();
  void MoveToStartRect();
  void Show(int showCommand);
  void Focus();
  void SetHostFlag(int flag) { hostFlag_ = flag; }
  void Repaint();

  // The program's handler of the helper's thread messages. The helper's
  // posts and records are taken in the order it gave them: a record first
  // runs, through this handler, the thread messages posted before it that
  // still wait (a record is taken before the posts that wait; the page sent
  // back to its first entry and then navigated shows the new address).
  void SetThreadMessageHandler(std::function<void(UINT, WPARAM, LPARAM)> handler) {
    threadMessages_ = std::move(handler);
  }
  // WM_COPYDATA records from the helper.
  LRESULT OnCopyData(const COPYDATASTRUCT* record);
  // Calls the page function of that name with texts as its arguments: 1
  // when it was called (0 on a PDF page, for a name the page does not
  // define, or when the function throws); result, when given, receives
  // what the function returned (null for nothing).
  int CallScriptFunction(const std::u16string& name, const std::vector<std::u16string>& arguments,
                         QVariant* result = nullptr);
  // The function without arguments, its result not wanted.
  int RunScriptCommand(const std::u16string& name);

  // Decides a navigation of the page or a frame: true to load it.
  bool Filter(const QUrl& url);
  // Keys of the page (an event filter on the application).
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The window's size changed (by the slot or a record 6).
  void Resize(int width, int height);
  QWebEngineView* WebView() const { return web_; }
  // The page's renderer ended: the view shows the dead-page line.
  bool PageGone() const { return rendererGone_; }
  // A click on the line: loads the page again (a new renderer).
  void LoadAgain();
  // A key that reached the view (its page or its own window): to the
  // helper, as a record once a page loaded, posted as the plain code before.
  void ForwardKey(int virtualKey);

 private:
  // A key the engine's widgets got: forwarded as the view's own window
  // handles it, in its place among the keys the screen gave that window.
  void TakeEngineKey(int virtualKey);
  void Navigate(const std::u16string& address);
  void OnLoadFinished(const QUrl& url);
  void WriteNews();
  void WatchDocument();
  void Report(std::uintptr_t type, const std::string& bytes);
  void ReportText(std::uintptr_t type, const QString& text);
  void Load(const QString& address, bool withHeader);
  void KeepInPane();
  void ShowPage();
  void OnRendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
  void PageBack(qint64 renderer);
  bool HasKeyboard() const;
  void GivePageKeyboard(int tries);

  bool proxyView_;
  BriselProxy proxy_;
  QWebEngineProfile* profile_ = nullptr;
  BriselPage* page_ = nullptr;
  QWebEngineView* web_ = nullptr;
  std::unique_ptr<BriselViewWindow> window_;
  std::unique_ptr<CWnd> pane_;  // on screen: the native window the page goes into
  QPointer<QWindow> paneWindow_;  // the pane's native window as Qt knows it
  HWND notify_ = nullptr;
  std::function<void(UINT, WPARAM, LPARAM)> threadMessages_;
  std::string startAddress_;
  BriselRect start_;
  std::u16string cookies_;
  QString pendingNews_;
  int hostFlag_ = 5;
  bool pdf_ = false;
  bool loaded_ = false;  // a top-level page finished loading
  bool navigated_ = false;  // the page was asked to load something
  bool loading_ = false;  // the engine told a top-level load's start and not yet its end
  bool shown_ = true;          // the helper's last show command did not hide the view
  bool rendererGone_ = false;  // the page's renderer ended; no load ended since
  qint64 endedRenderer_ = 0;   // the renderer that ended, as the page last named it
  QUrl committed_;        // the page's address as last told
  QUrl watched_;          // a page whose end the engine will not tell
  QUrl watchedDone_;      // its end, seen by the watch
  QTimer* watchTimer_ = nullptr;
  unsigned watchRound_ = 0;  // answers of an earlier watch round are dropped
  int watchTicks_ = 0;
  bool proxyAsked_ = false;
  int snapshots_ = 0;
  std::string tokenHost_;
};
