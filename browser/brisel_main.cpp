// Brisel: the browser program. One process shows one web page inside a
// window of the main program. It starts without a window, waits for the
// attach message on its main thread, then serves the thread messages and
// the records of browser/brisel_catalogue.h until its window goes away.
#include <unistd.h>

#include <QApplication>
#include <QQuickWindow>
#include <QWebEngineUrlScheme>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/brisel_catalogue.h"
#include "browser/brisel_engine.h"
#include "browser/brisel_relay.h"
#include "browser/brisel_view.h"
#include "platform/controls/win_controls.h"
#include "platform/kernel/debug_sink.h"
#include "platform/kernel/kernel_process.h"
#include "platform/mfc/afx.h"
#include "platform/window/win_user.h"

namespace {

void Trace(const std::string& text) { OutputDebugStringA(("brisel: " + text + "\n").c_str()); }

std::vector<std::string> g_args;
BriselProxy g_proxy;
bool g_proxyView = false;
bool g_proxyFailed = false;

// The relay lives as long as the process.
int StartRelay(const BriselProxy& proxy) {
  ProxyFields upstream;
  upstream.type = proxy.type;
  std::snprintf(upstream.address, sizeof upstream.address, "%s", proxy.host.c_str());
  upstream.port = proxy.port;
  std::snprintf(upstream.user, sizeof upstream.user, "%s", proxy.user.c_str());
  std::snprintf(upstream.password, sizeof upstream.password, "%s", proxy.password.c_str());
  static BriselSocksRelay* relay = new BriselSocksRelay(upstream);
  return relay->Start();
}

void AddEngineFlags(const std::string& flags) {
  if (flags.empty()) return;
  const char* old = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string all = old && *old ? std::string(old) + " " + flags : flags;
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", all.c_str(), 1);
}

// Everything the engine must know before it starts.
void PrepareEngine() {
  const char* noSandbox = std::getenv(kBriselNoSandboxVariable);
  if (::geteuid() == 0) {
    Trace("running as root: the engine's sandbox is off");
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  } else if (noSandbox && std::string(noSandbox) == "1") {
    Trace("BRISEL_NO_SANDBOX=1: the engine's sandbox is off");
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  }
  // Without a GPU the page is composited in software from end to end (see
  // browser/brisel_engine.h): no OpenGL is loaded in this process at all.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool software = (platform && std::string(platform) == "offscreen") ||
                        BriselDrawsInSoftware("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE"),
                                              std::getenv("GALLIUM_DRIVER"));
  AddEngineFlags(BriselEngineFlags(software));

  const char* proxy = std::getenv(kBriselProxyVariable);
  if (proxy && *proxy) {
    g_proxyView = true;
    g_proxy = ParseBriselProxy(proxy);
    if (!g_proxy.valid) {
      g_proxyFailed = true;
    } else {
      static const char* schemes[] = {"socks4", "socks5", "http"};
      std::string server = std::string(schemes[g_proxy.type]) + "://" + g_proxy.host + ":" + std::to_string(g_proxy.port);
      if (g_proxy.type != 2 && !g_proxy.user.empty()) {
        // The engine cannot sign in to a SOCKS proxy: it goes through the
        // relay, which does, with the user name and password.
        const int port = StartRelay(g_proxy);
        if (port > 0) {
          server = "socks5://127.0.0.1:" + std::to_string(port);
          Trace("the SOCKS proxy asks for a sign-in: pages go through the relay on 127.0.0.1:" + std::to_string(port));
        } else {
          Trace("the relay did not start: the SOCKS proxy is used without its user name and password");
        }
      }
      // Every address goes through the proxy the user set, local ones too
      // (the engine would otherwise reach loopback addresses directly).
      AddEngineFlags("--proxy-server=" + server + " --proxy-bypass-list=<-loopback>");
    }
  }

  QWebEngineUrlScheme gotoScheme("goto");
  gotoScheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  QWebEngineUrlScheme::registerScheme(gotoScheme);
  if (software) {
    Trace("no GPU: pages are drawn in software");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Nor does the X11 platform load its OpenGL side.
    ::setenv("QT_XCB_GL_INTEGRATION", "none", 1);
  } else {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
}

class CBriselApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    JoinMessagePorts();
    BriselArgs args = ParseBriselArgs(g_args);
    if (!args.ok) {
      Trace("too few arguments: " + std::to_string(g_args.size()));
      exitCode_ = 2;
      return FALSE;
    }
    address_ = args.address;
    start_ = args.rect;
    if (g_proxyFailed) {
      ::MessageBoxW(nullptr, u"代理失败", nullptr, MB_OK);
      g_proxy = BriselProxy();
    }
    view_ = std::make_unique<BriselView>(g_proxyView, g_proxy);
    view_->SetThreadMessageHandler([this](UINT message, WPARAM wParam, LPARAM lParam) {
      OnThreadMessage(message, wParam, lParam);
    });
    return TRUE;
  }

  int ExitInstance() override {
    view_.reset();
    return exitCode_;
  }

  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->hwnd) return CWinApp::PreTranslateMessage(msg);
    OnThreadMessage(msg->message, msg->wParam, msg->lParam);
    return TRUE;
  }

 private:
  void OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!view_) return;
    switch (message) {
      case BRISEL_MSG_ATTACH:
        if (view_->ViewWindow()) return;  // attached once
        if (!view_->Attach(reinterpret_cast<HWND>(wParam), reinterpret_cast<HWND>(lParam), address_, start_)) return;
        ::PostMessageW(reinterpret_cast<HWND>(lParam), BRISEL_MSG_VIEW_READY,
                       reinterpret_cast<WPARAM>(view_->ViewWindow()), 0);
        break;
      case BRISEL_MSG_NAVIGATE_START:
        view_->NavigateStart();
        break;
      case BRISEL_MSG_BACK_TO_FIRST:
        view_->BackToFirst();
        break;
      case BRISEL_MSG_GO_BACK:
        view_->GoBack();
        break;
      case BRISEL_MSG_GO_FORWARD:
        view_->GoForward();
        break;
      case BRISEL_MSG_MOVE_TO_START_RECT:
        view_->MoveToStartRect();
        break;
      case BRISEL_MSG_SHOW:
        view_->Show(static_cast<int>(wParam));
        break;
      case BRISEL_MSG_FOCUS:
        view_->Focus();
        break;
      case BRISEL_MSG_SET_HOST_FLAG:
        view_->SetHostFlag(static_cast<int>(wParam));
        break;
      case BRISEL_MSG_REPAINT:
        view_->Repaint();
        break;
      case BRISEL_MSG_QUIT:
        ::PostQuitMessage(0);
        break;
      default:
        break;  // unknown thread messages are ignored
    }
  }

  std::unique_ptr<BriselView> view_;
  std::string address_;
  BriselRect start_;
  int exitCode_ = 0;
};

CBriselApp theApp;

}  // namespace

int main(int argc, char** argv) {
  // A page without its terminal has no one to show it to: it ends with the
  // terminal that started it, however that one ended.
  EndWithStarter();
  for (int i = 1; i < argc; ++i) g_args.emplace_back(argv[i]);
  PrepareEngine();
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  return AfxWinMain(argc, argv);
}
