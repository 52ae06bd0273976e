#include "browser/brisel_view.h"

#include <QApplication>
#include <QAuthenticator>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QNetworkCookie>
#include <QSslCertificate>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWindow>

#include <cstdlib>

#include "browser/brisel_page_line.h"
#include "foundation/draw_helpers.h"
#include "platform/kernel/debug_sink.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_qtkeys.h"
#include "platform/window/win_keyboard.h"
#include "platform/window/win_user.h"

namespace {

constexpr const char* kErrorSuppressor = "function fnOnError(msg,url,lineno){return true;}window.onerror=fnOnError;";
constexpr const char* kPlainHeader = "tq_winpc_tqx";
constexpr const char* kProxyHeader = "pz_winpc_pzx";
// A page whose end the engine does not tell is asked for its state this
// often, for at most this long.
constexpr int kWatchIntervalMs = 50;
constexpr int kWatchLimitMs = 60000;
// A page's window not yet on the screen is asked to take the keyboard this
// many times, kWatchIntervalMs apart.
constexpr int kKeyboardTries = 40;

void Trace(const std::string& text) { OutputDebugStringA(("brisel: " + text + "\n").c_str()); }

const char* TerminationName(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus: return "normally";
    case QWebEnginePage::AbnormalTerminationStatus: return "abnormally";
    case QWebEnginePage::CrashedTerminationStatus: return "crashed";
    case QWebEnginePage::KilledTerminationStatus: return "killed";
  }
  return "unknown";
}

const char* ErrorDomainName(QWebEngineLoadingInfo::ErrorDomain domain) {
  switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain: return "no error";
    case QWebEngineLoadingInfo::InternalErrorDomain: return "internal error";
    case QWebEngineLoadingInfo::ConnectionErrorDomain: return "connection error";
    case QWebEngineLoadingInfo::CertificateErrorDomain: return "certificate error";
    case QWebEngineLoadingInfo::HttpErrorDomain: return "HTTP error";
    case QWebEngineLoadingInfo::FtpErrorDomain: return "FTP error";
    case QWebEngineLoadingInfo::DnsErrorDomain: return "DNS error";
    case QWebEngineLoadingInfo::HttpStatusCodeDomain: return "HTTP status";
  }
  return "error";
}

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// "goto:" addresses are cancelled before they load; anything that reaches
// the handler all the same fails.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::UrlInvalid); }
};

}  // namespace

class BriselPage : public QWebEnginePage {
 public:
  BriselPage(QWebEngineProfile* profile, BriselView* view) : QWebEnginePage(profile, view), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return view_->Filter(url); }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }  // reported, never opened
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  BriselView* view_;
};

// The view's window in the layer: a top-level window that goes into the
// slot; it takes the records and follows the slot's size.
class BriselViewWindow : public CWnd {
 public:
  explicit BriselViewWindow(BriselView* view) : view_(view) {}

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case WM_COPYDATA:
        return view_->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      case WM_SIZE:
        view_->Resize(LOWORD(lParam), HIWORD(lParam));
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // The view's own window has the keyboard (the click on the line
        // after the page's renderer ended gave it there), or the engine's
        // key comes through the queue: to the helper.
        view_->ForwardKey(static_cast<int>(wParam));
        return 0;
      case WM_DESTROY:
        // The slot or the main program went away: the program ends.
        ::PostQuitMessage(0);
        break;
      default:
        break;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (view_->PageGone()) {
      // The terminal's face, chosen the first time the page program draws
      // the line (the terminal chose it at its own start).
      static const bool faceChosen = (ChooseUiFontFace(dc.GetSafeHdc()), true);
      (void)faceChosen;
      PaintPageEndedLine(dc, rc);
    } else
      dc.FillSolidRect(&rc, RGB(255, 255, 255));
  }
  void OnLButtonDown(UINT flags, CPoint point) override {
    view_->Focus();
    if (view_->PageGone()) view_->LoadAgain();
    CWnd::OnLButtonDown(flags, point);
  }

 private:
  BriselView* view_;
};

BriselView::BriselView(bool proxyView, const BriselProxy& proxy) : proxyView_(proxyView), proxy_(proxy) {
  const char* token = std::getenv(kBriselTokenHostVariable);
  tokenHost_ = token && *token ? token : kBriselTokenHost;
  profile_ = new QWebEngineProfile(this);  // off the record: nothing written
  profile_->installUrlSchemeHandler("goto", new RefusingSchemeHandler(profile_));
  page_ = new BriselPage(profile_, this);
  QWebEngineScript suppressor;
  suppressor.setName("brisel-errors");
  suppressor.setSourceCode(kErrorSuppressor);
  suppressor.setInjectionPoint(QWebEngineScript::DocumentCreation);
  suppressor.setWorldId(QWebEngineScript::MainWorld);
  suppressor.setRunsOnSubFrames(true);
  page_->scripts().insert(suppressor);

  // A certificate the engine finds at fault is refused, as the engine would,
  // unless its SHA-256 is one the environment names (the demo's sign-up
  // page carries a certificate of its own making; its launchers name it).
  QObject::connect(page_, &QWebEnginePage::certificateError, this, [](const QWebEngineCertificateError& error) {
    QWebEngineCertificateError answer = error;
    const QList<QSslCertificate> chain = answer.certificateChain();
    const QByteArray digest = chain.isEmpty() ? QByteArray() : chain.first().digest(QCryptographicHash::Sha256);
    if (TrustsCertificate(digest.toStdString(), std::getenv(kBriselTrustedCertificateVariable))) {
      answer.acceptCertificate();
    } else {
      Trace("refused the certificate of " + answer.url().toString().toStdString() + ": " +
            answer.description().toStdString() + " (SHA-256 " + digest.toHex().toStdString() + ")");
      answer.rejectCertificate();
    }
  });

  // A load that a newer navigation cut short ends too, after the page's
  // address already became the new one: only loads that ran to their end
  // count, each with its own address.
  QObject::connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    watchTimer_->stop();  // the engine tells loads again
    ++watchRound_;
    // A load after the renderer's end (a click on the line, a navigation of
    // the helper, a move in the history) runs in a new renderer; the engine
    // tells only its end. The page is back.
    if (rendererGone_ && page_->renderProcessPid() > 0 && page_->renderProcessPid() != endedRenderer_)
      PageBack(page_->renderProcessPid());
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
      loading_ = true;
      watchedDone_.clear();
      return;
    }
    loading_ = false;
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      Trace("the page " + info.url().toString().toStdString() + " did not load: " +
            info.errorString().toStdString() + " (" + ErrorDomainName(info.errorDomain()) + " " +
            std::to_string(info.errorCode()) + ")");
    if (info.url() == watchedDone_) {  // its end was seen by the watch already
      watchedDone_.clear();
      return;
    }
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
        info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
      OnLoadFinished(info.url());
  });
  // The engine takes two top-level loads that overlap for one. When the
  // earlier one ends by itself after the later one began (a start page
  // already on its way cannot be called back), that end is the only one
  // told: the later page comes in afterwards and its end is never told.
  // Such a page (a new document while no load is told) is watched here
  // until its document is complete; when the engine tells its end after
  // all, the end counts once.
  watchTimer_ = new QTimer(this);
  watchTimer_->setInterval(kWatchIntervalMs);
  QObject::connect(watchTimer_, &QTimer::timeout, this, [this] { WatchDocument(); });
  QObject::connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
    QUrl before = committed_;
    committed_ = url;
    if (loading_ || url.isEmpty() || url.adjusted(QUrl::RemoveFragment) == before.adjusted(QUrl::RemoveFragment))
      return;
    ++watchRound_;
    Trace("watching " + url.toString().toStdString() + ": a new page while no load is told");
    watched_ = url;
    watchedDone_.clear();
    watchTicks_ = 0;
    watchTimer_->start();
  });
  QObject::connect(page_, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
    ReportText(BRISEL_COPY_NEW_WINDOW, request.requestedUrl().toString());
  });
  QObject::connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] {
    if (notify_) ::PostMessageW(notify_, BRISEL_MSG_CLOSED, 0, 0);
  });
  QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, this,
                   [this](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                     OnRendererEnded(status, code);
                   });
  QObject::connect(page_, &QWebEnginePage::proxyAuthenticationRequired, this,
                   [this](const QUrl&, QAuthenticator* auth, const QString&) {
                     // One answer; a refused one is not repeated.
                     if (proxyAsked_ || proxy_.user.empty()) return;
                     proxyAsked_ = true;
                     auth->setUser(QString::fromStdString(proxy_.user));
                     auth->setPassword(QString::fromStdString(proxy_.password));
                   });
  qApp->installEventFilter(this);
}

BriselView::~BriselView() {
  qApp->removeEventFilter(this);
  if (window_ && window_->GetSafeHwnd()) window_->DestroyWindow();
  delete web_;
  web_ = nullptr;
  delete page_;
  page_ = nullptr;
}

HWND BriselView::ViewWindow() const { return window_ ? window_->GetSafeHwnd() : nullptr; }

bool BriselView::Attach(HWND slot, HWND notify, const std::string& startAddress, const BriselRect& start) {
  if (window_) return false;  // one attach per process
  startAddress_ = startAddress;
  start_ = start;
  int width = std::max(1, start.right - start.left), height = std::max(1, start.bottom - start.top);
  window_ = std::make_unique<BriselViewWindow>(this);
  if (!window_->CreateEx(0, nullptr, u"", WS_POPUP | WS_CLIPCHILDREN, CRect(0, 0, width, height), nullptr, 0)) {
    Trace("cannot create the view window");
    window_.reset();
    return false;
  }
  web_ = new QWebEngineView();
  // The page's native window never asks for the keyboard as it shows (a
  // window the engine makes anew is a top-level one for a moment, and a
  // window manager focuses a new top-level window): the keyboard stays in
  // the terminal while the page starts; a click on the page gives it.
  web_->setAttribute(Qt::WA_ShowWithoutActivating);
  web_->setPage(page_);
  web_->resize(width, height);
  if (!::EmbedIntoWindow(window_->GetSafeHwnd(), slot)) Trace("cannot go into the host's window");
  if (QGuiApplication::platformName() == "xcb") {
    // The page's native window goes inside a native child of the view window.
    pane_ = std::make_unique<CWnd>();
    CRect client;
    window_->GetClientRect(&client);
    pane_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, window_.get(), 1);
    if (std::uintptr_t id = ::GetNativeWindowId(pane_->GetSafeHwnd())) {
      paneWindow_ = QWindow::fromWinId(static_cast<WId>(id));
      web_->winId();
      KeepInPane();
    }
  }
  web_->show();
  notify_ = notify;
  NavigateStart();
  return true;
}

// The widgets make the page's native window anew whenever the kind of
// surface it draws on changes (the engine's view asks for one of its own
// when its first page comes): the new window is made as a top-level one of
// the screen. It is put back into the pane the moment it exists (the
// WinIdChange of the widget, told before the window is shown), so the page
// is never shown anywhere but inside the main program's window.
void BriselView::KeepInPane() {
  QWindow* window = web_ ? web_->windowHandle() : nullptr;
  if (!window || !paneWindow_ || window->parent() == paneWindow_) return;
  window->setParent(paneWindow_);
  window->setPosition(0, 0);
}

void BriselView::Resize(int width, int height) {
  if (pane_ && pane_->GetSafeHwnd()) pane_->MoveWindow(0, 0, width, height, TRUE);
  if (web_) web_->resize(std::max(1, width), std::max(1, height));
}

void BriselView::Load(const QString& address, bool withHeader) {
  QString target = address.startsWith("about:blank") ? QString("about:blank") : address;
  // A page that never loaded anything shows an empty document already.
  // Loading about:blank into it would make a history entry of its own (a
  // page then may no longer close itself) and a load that the next
  // navigation cannot call back.
  if (target == "about:blank" && !navigated_) return;
  navigated_ = true;
  page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, hostFlag_ != 0);
  if (!withHeader) {
    page_->load(QUrl(target));
    return;
  }
  QWebEngineHttpRequest request{QUrl(target)};
  request.setHeader("SoftwareFlags", proxyView_ ? kProxyHeader : kPlainHeader);
  page_->load(request);
}

void BriselView::NavigateStart() {
  if (web_) Load(QString::fromStdString(startAddress_), false);
}

void BriselView::Navigate(const std::u16string& address) {
  QString text = ToQString(address);
  QUrl url(text);
  for (const std::u16string& piece : SplitCookieList(cookies_)) {
    std::string cookie = WideToUtf8(piece);
    size_t eq = cookie.find('=');
    QNetworkCookie c(QByteArray::fromStdString(cookie.substr(0, eq == std::string::npos ? cookie.size() : eq)),
                     QByteArray::fromStdString(eq == std::string::npos ? "" : cookie.substr(eq + 1)));
    c.setDomain(url.host());
    c.setPath("/");
    profile_->cookieStore()->setCookie(c, url);
  }
  Load(text, true);
}

void BriselView::BackToFirst() {
  // The engine keeps the empty page it starts with as an entry of its own:
  // the first entry is the first page this view showed. (A start page cut
  // short by the first navigation never became an entry.)
  QWebEngineHistory* history = page_->history();
  int first = 0;
  while (first < history->count()) {
    QUrl url = history->itemAt(first).url();
    if (!url.isEmpty() && url.toString() != "about:blank") break;
    ++first;
  }
  if (first < history->currentItemIndex()) history->goToItem(history->itemAt(first));
}

void BriselView::GoBack() {
  page_->triggerAction(QWebEnginePage::Stop);
  page_->triggerAction(QWebEnginePage::Back);
}

void BriselView::GoForward() {
  page_->triggerAction(QWebEnginePage::Stop);
  page_->triggerAction(QWebEnginePage::Forward);
}

void BriselView::MoveToStartRect() {
  if (!window_) return;
  window_->MoveWindow(0, 0, start_.right - start_.left, start_.bottom - start_.top, TRUE);
  Repaint();
}

void BriselView::Show(int showCommand) {
  if (!window_) return;
  window_->ShowWindow(showCommand);
  shown_ = showCommand != SW_HIDE;
  ShowPage();
}

// The page's own window shows while the view does, unless its renderer is
// gone: the view's window then shows the line beneath it.
void BriselView::ShowPage() {
  if (pane_ && pane_->GetSafeHwnd()) pane_->ShowWindow(rendererGone_ ? SW_HIDE : SW_SHOW);
  if (web_) web_->setVisible(shown_ && !rendererGone_);
}

// The renderer ended (it crashed or was killed) and took the page with it;
// the program goes on. In the page's place the view shows the line that
// offers it again (the page's window would show it blank), until a click
// on it or the next load brings a page back. The helper is told.
void BriselView::OnRendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
  Trace("the page's renderer ended (" + std::string(TerminationName(status)) + ", exit code " +
        std::to_string(exitCode) + "): " + page_->url().toString().toStdString());
  watchTimer_->stop();  // a page without renderer never completes
  ++watchRound_;
  rendererGone_ = true;
  endedRenderer_ = page_->renderProcessPid();
  ShowPage();
  if (window_) window_->Invalidate();
  if (notify_) ::PostMessageW(notify_, BRISEL_MSG_CLOSED, 0, 1);
}

void BriselView::LoadAgain() {
  if (!rendererGone_) return;
  const QUrl url = page_->url();
  Trace("loading the page again: " + url.toString().toStdString());
  // A page that never showed anything has nothing to reload: the start
  // address brings it (and a renderer) back.
  if (url.isEmpty())
    page_->load(QUrl(QString::fromStdString(startAddress_)));
  else
    page_->triggerAction(QWebEnginePage::Reload);
}

// The keyboard that the view's own window held while the page was gone
// (the click on the line gave it there) goes back to the page.
void BriselView::PageBack(qint64 renderer) {
  Trace("the page has a renderer again (pid " + std::to_string(renderer) + ")");
  const bool keyboardOnView = HasKeyboard() && window_ && ::GetFocus() == window_->GetSafeHwnd();
  rendererGone_ = false;
  ShowPage();
  if (window_) window_->Invalidate();
  if (keyboardOnView) Focus();
}

// On the screen, whether the keyboard lies in this program at all (the
// layer keeps its own focus while another program has the keyboard).
bool BriselView::HasKeyboard() const {
  return QGuiApplication::platformName() != "xcb" || QGuiApplication::focusWindow() != nullptr;
}

// The view's window takes the keyboard; a page on show takes it from
// there (on the screen the page's own native window, so that its text
// fields get the keys).
void BriselView::Focus() {
  if (window_) window_->SetFocus();
  if (!web_) return;
  web_->setFocus();
  GivePageKeyboard(0);
}

// The page's native window can be on its way to the screen still (shown
// just now): it is asked again a few times while the view keeps the
// keyboard.
void BriselView::GivePageKeyboard(int tries) {
  if (!web_ || rendererGone_ || !web_->isVisible()) return;
  QWindow* page = web_->windowHandle();
  if (!page || ::GiveKeyboardToNativeWindow(static_cast<std::uintptr_t>(page->winId()))) return;
  if (tries >= kKeyboardTries || !HasKeyboard() || !window_ || ::GetFocus() != window_->GetSafeHwnd()) return;
  QPointer<BriselView> self = this;
  QTimer::singleShot(kWatchIntervalMs, this, [self, tries] {
    if (self) self->GivePageKeyboard(tries + 1);
  });
}

void BriselView::Repaint() {
  if (window_) window_->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  if (web_) web_->update();
}

bool BriselView::Filter(const QUrl& url) {
  std::string address = DecodeNonAsciiEscapes(url.toString(QUrl::FullyEncoded).toStdString());
  switch (ClassifyNavigation(address, tokenHost_)) {
    case BriselNavigation::kWebCommand:
      Report(BRISEL_COPY_WEB_COMMAND, address);
      return false;
    case BriselNavigation::kAccessToken:
      ReportText(BRISEL_COPY_ACCESS_TOKEN, url.toString());
      return false;
    case BriselNavigation::kIgnore:
      return false;
    case BriselNavigation::kLoad:
      break;
  }
  pdf_ = IsPdfAddress(address);
  return true;
}

void BriselView::OnLoadFinished(const QUrl& url) {
  loaded_ = true;
  std::string address = url.toString(QUrl::FullyEncoded).toStdString();
  switch (ClassifySuccessPage(address, tokenHost_)) {
    case 1:
      ReportText(BRISEL_COPY_ACCESS_TOKEN, url.toString());
      break;
    case 2:
      page_->triggerAction(QWebEnginePage::Back);
      break;
    default:
      break;
  }
  WriteNews();
  if (const char* folder = std::getenv(kBriselSnapshotVariable); folder && *folder && web_) {
    // Give the compositor a moment to draw the finished page.
    int n = ++snapshots_;
    QPointer<QWebEngineView> web = web_;
    QString path = QDir(QString::fromUtf8(folder)).filePath(QString("page-%1.png").arg(n));
    // Written under another name and renamed: a reader never sees half a
    // picture.
    QTimer::singleShot(300, this, [web, path] {
      if (web && web->grab().save(path + ".part", "PNG")) QDir().rename(path + ".part", path);
    });
  }
}

void BriselView::WatchDocument() {
  if (++watchTicks_ > kWatchLimitMs / kWatchIntervalMs) {
    Trace("the page never completed: " + watched_.toString().toStdString());
    watchTimer_->stop();
    ++watchRound_;
    return;
  }
  unsigned round = watchRound_;
  QPointer<BriselView> self = this;
  page_->runJavaScript(
      "document.readyState", QWebEngineScript::ApplicationWorld, [self, round](const QVariant& state) {
        if (!self || round != self->watchRound_ || state.toString() != "complete") return;
        self->watchTimer_->stop();
        ++self->watchRound_;
        self->watchedDone_ = self->watched_;
        self->OnLoadFinished(self->watched_);
      });
}

void BriselView::WriteNews() {
  if (pendingNews_.isEmpty()) return;
  QString html = pendingNews_;
  QString literal = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{html}).toJson(QJsonDocument::Compact));
  QString script = "(function(h){var e=document.getElementById('news')||document.getElementsByName('news')[0];"
                   "if(!e)return 0;e.innerHTML=h;return 1;})(" + literal + "[0])";
  QPointer<BriselView> self = this;
  page_->runJavaScript(script, [self, html](const QVariant& result) {
    if (self && result.toInt() == 1 && self->pendingNews_ == html) self->pendingNews_.clear();
  });
}

int BriselView::CallScriptFunction(const std::u16string& name, const std::vector<std::u16string>& arguments,
                                   QVariant* result) {
  if (pdf_ || !web_ || rendererGone_) return 0;  // no page to run it in
  // The name and the arguments travel as one JSON array: [name, text, ...].
  QVariantList call{ToQString(name)};
  for (const std::u16string& argument : arguments) call.append(ToQString(argument));
  QString literal = QString::fromUtf8(QJsonDocument::fromVariant(call).toJson(QJsonDocument::Compact));
  QString script = "(function(a){var f=window[a[0]];if(typeof f!=='function')return [0];"
                   "try{return [1,f.apply(window,a.slice(1))];}catch(e){return [0];}})(" + literal + ")";
  // The engine answers later; wait for it (at most 2 s), serving the
  // engine's events and the sends of other processes meanwhile.
  struct Answer {
    int called = -1;
    QVariant value;
  };
  auto answer = std::make_shared<Answer>();
  QEventLoop loop;
  QPointer<QEventLoop> waiting = &loop;
  page_->runJavaScript(script, [answer, waiting](const QVariant& reply) {
    const QVariantList list = reply.toList();
    answer->called = !list.isEmpty() && list[0].toInt() == 1 ? 1 : 0;
    if (list.size() > 1) answer->value = list[1];
    if (waiting) waiting->quit();
  });
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);
  if (answer->called < 0) loop.exec();
  if (answer->called != 1) return 0;
  if (result) *result = answer->value;
  return 1;
}

int BriselView::RunScriptCommand(const std::u16string& name) { return CallScriptFunction(name, {}, nullptr); }

LRESULT BriselView::OnCopyData(const COPYDATASTRUCT* record) {
  if (!record) return 1;
  MSG earlier;  // the helper's posts made before this record run first (see SetThreadMessageHandler)
  while (threadMessages_ && TakeThreadMessagePostedBeforeSend(&earlier, BRISEL_MSG_NAVIGATE_START, BRISEL_MSG_ATTACH))
    threadMessages_(earlier.message, earlier.wParam, earlier.lParam);
  switch (record->dwData) {
    case BRISEL_COPY_COOKIES:
      cookies_ = RecordText(record->lpData, record->cbData);
      return 1;
    case BRISEL_COPY_NAVIGATE:
      Navigate(RecordText(record->lpData, record->cbData));
      return 1;
    case BRISEL_COPY_CALL_SCRIPT:
      return RunScriptCommand(RecordText(record->lpData, record->cbData));
    case BRISEL_COPY_MOVE: {
      if (record->cbData != 16 || !record->lpData) return 1;
      std::int32_t box[4];
      std::memcpy(box, record->lpData, sizeof box);
      if (window_) window_->MoveWindow(0, 0, box[2] - box[0], box[3] - box[1], TRUE);
      Repaint();
      return 1;
    }
    case BRISEL_COPY_NEWS_HTML:
      pendingNews_ = ToQString(RecordText(record->lpData, record->cbData));
      return 1;
    default:
      return 1;
  }
}

void BriselView::Report(std::uintptr_t type, const std::string& bytes) {
  if (!notify_) return;
  COPYDATASTRUCT record{type, static_cast<DWORD>(bytes.size()), const_cast<char*>(bytes.data())};
  ::SendMessageW(notify_, WM_COPYDATA, reinterpret_cast<WPARAM>(ViewWindow()), reinterpret_cast<LPARAM>(&record));
}

void BriselView::ReportText(std::uintptr_t type, const QString& text) {
  std::string bytes(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2);
  Report(type, bytes);
}

bool BriselView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WinIdChange && watched == web_) {
    KeepInPane();
    return false;
  }
  // The engine's own objects get key events too (its items and their
  // windows, when the page's widget hides as its renderer ends), and several
  // of its classes carry no type information: any call on one of them, even
  // asking whether it is a widget, ends the program under the sanitizer's
  // type check. The receiver is therefore only compared with the view's own
  // widgets and taken for one only when it is one of them.
  if (event->type() != QEvent::KeyPress || !web_) return false;
  QWidget* widget = nullptr;
  for (QWidget* candidate : {static_cast<QWidget*>(web_), web_->focusProxy(), QApplication::focusWidget()})
    if (candidate && static_cast<QObject*>(candidate) == watched) widget = candidate;
  if (!widget || (widget != web_ && !web_->isAncestorOf(widget))) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  int vk = static_cast<int>(VirtualKeyFromQtKey(key->key()));
  if (vk == 0) return false;
  if (!loaded_) {
    TakeEngineKey(vk);
    return true;
  }
  // The engine turns its input method on while a text field (of the page
  // or any frame) has the focus; a password field keeps it off and marks
  // its text hidden instead. Either way the page types the key.
  QWidget* proxy = web_->focusProxy();
  auto inTextField = [](const QWidget* w) {
    return w && (w->testAttribute(Qt::WA_InputMethodEnabled) || (w->inputMethodHints() & Qt::ImhHiddenText));
  };
  if (inTextField(widget) || inTextField(proxy)) return false;
  TakeEngineKey(vk);
  return true;
}

// The screen gives the keys to the engine's windows or to the view's own
// (the line after the renderer ended, the pane while the engine's window is
// made anew), and the focus can pass from one to the other between two keys
// typed fast: the engine's keys therefore go through the view window's queue
// too, so that each key is forwarded in the order typed.
void BriselView::TakeEngineKey(int virtualKey) {
  if (HWND own = ViewWindow())
    TakeQtKeyFor(own, static_cast<UINT>(virtualKey));
  else
    ForwardKey(virtualKey);
}

// Before the first page loads the plain code is posted; afterwards the
// key goes as a record, F1 to F12 as 40000 plus the code.
void BriselView::ForwardKey(int virtualKey) {
  if (virtualKey == 0) return;
  if (!loaded_) {
    if (notify_) ::PostMessageW(notify_, BRISEL_MSG_KEY, 0, virtualKey);
    return;
  }
  ReportText(BRISEL_COPY_KEY, QString::number(BriselKeyCode(virtualKey)));
}
