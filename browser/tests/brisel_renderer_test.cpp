// The browser view when its page's renderer ends, in-process: the view shows
// the dead-page line (the terminal's black, one grey line across its middle)
// in place of the page, whose own window is hidden, until a click on it
// loads the page again with a new renderer. The keyboard the click gave the
// view's window goes back to the page with it: the page's own text field
// takes the keys typed.
#include <signal.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>

#include <QColor>
#include <QImage>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "browser/brisel_view.h"
#include "browser/tests/brisel_program_fixture.h"
#include "platform/window/win_internal.h"

// Qt's entry point for keys from the window system (QtGui exports it for
// QtTest).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {

// The screen's keyboard as X keeps it: on the window it was last given to,
// whatever shows meanwhile (the offscreen screen focuses every window it
// shows, and the page's window takes the keyboard there just by showing).
// No native window given it: the layer's windows have it.
class ScreenKeyboard : public ScreenHost {
 public:
  std::uintptr_t holder = 0;
  bool GiveKeyboard(std::uintptr_t nativeId) override {
    holder = nativeId;
    return true;
  }
  void TopLevelChanged(HWND) override {}
  void TopLevelDestroyed(HWND) override {}
  void Flush(HWND) override {}
  void CursorChanged(HCURSOR) override {}
  std::uintptr_t NativeChild(HWND) override { return 0; }
  void NativeChildChanged(HWND) override {}
  void NativeChildDestroyed(HWND) override {}
};

// Where the keyboard lies, for a failure's message: the screen's holder,
// Qt's focus window and focus widget, the layer's focus.
std::string Where(const ScreenKeyboard& screen, BriselView& view, HWND viewWindow) {
  QWebEngineView* web = view.WebView();
  QWindow* pageWindow = web->windowHandle();
  QWidget* proxy = web->focusProxy();
  auto name = [&](const QObject* o) -> std::string {
    if (!o) return "none";
    if (o == web) return "the view";
    if (o == proxy) return "the view's proxy";
    if (o == pageWindow) return "the page's window";
    return "another";  // (the engine's own objects are not asked what they are)
  };
  const std::uintptr_t pageId = pageWindow ? static_cast<std::uintptr_t>(pageWindow->winId()) : 0;
  return "screen holder " + std::to_string(screen.holder) + (screen.holder == pageId ? " (the page's window)" : "") +
         ", page's window " + std::to_string(pageId) + (pageWindow && pageWindow->isVisible() ? " shown" : " hidden") +
         ", Qt's focus window " + name(QGuiApplication::focusWindow()) + ", Qt's focus widget " +
         name(QApplication::focusWidget()) + ", the view's focus child " + name(web->focusWidget()) + ", proxy " +
         (proxy && proxy->hasFocus() ? "has" : "has not") + " the focus, layer focus " +
         (::GetFocus() == viewWindow ? "the view's window" : "elsewhere");
}

// How many pixels of the picture's middle band are lit (text), and whether
// its corner is the terminal's black.
struct Look {
  int lit = 0;
  int cornerGrey = -1;
};
Look LookOf(const QImage& picture) {
  Look look;
  if (picture.isNull()) return look;
  for (int x = 0; x < picture.width(); ++x)
    for (int y = picture.height() / 2 - 10; y < picture.height() / 2 + 10; ++y)
      if (qGray(picture.pixel(x, y)) > 100 && qGray(picture.pixel(x, y)) < 240) ++look.lit;
  look.cornerGrey = qGray(picture.pixel(2, 2));
  return look;
}

// How long a key's effect may take to show once it is typed, on a loaded
// machine: far above the second it takes, far below the bound of a step
// whose moment is not known.
constexpr DWORD kKeyDueMs = 30000;

// Types "a" as the screen gives a key: to the page's window when the screen
// holds its keyboard there, else to the layer's focus. Then waits until the
// page's text field (focused, empty) holds it, or until the key reaches the
// terminal in its place; at most kKeyDueMs. The result says where the
// keyboard lay as the key was typed and which way it went.
::testing::AssertionResult TypedIntoTheField(ViewBench& bench, const ScreenKeyboard& screen, BriselView& view) {
  const HWND window = view.ViewWindow();
  bench.notify.reports.clear();
  QWindow* pageWindow = view.WebView()->windowHandle();
  const std::string before = Where(screen, view, window);
  const bool toPage = pageWindow && screen.holder == static_cast<std::uintptr_t>(pageWindow->winId());
  if (toPage) {
    qt_handleKeyEvent(pageWindow, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false, 1);
    qt_handleKeyEvent(pageWindow, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false, 1);
  } else {
    bench.desk.Key('A');
  }
  auto values = [&] {
    view.CallScriptFunction(u"PingValues", {});
    std::string tag;
    for (const auto& r : bench.server.Requests())
      if (r.path == "/test/ping") tag = r.query;
    return tag;
  };
  auto toTerminal = [&] { return !bench.notify.Records(BRISEL_COPY_KEY).empty(); };
  bench.Wait([&] { return toTerminal() || values() == "tag=values%7Ca%7C%7C%7C"; }, kKeyDueMs);
  const std::string tag = values();
  if (!toTerminal() && tag == "tag=values%7Ca%7C%7C%7C") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << (toTerminal() ? "the key typed went to the terminal" : "the page's text field did not take the key typed")
         << " (" << tag << "); " << (toPage ? "typed to the page's window" : "typed through the layer")
         << "; as it was typed: " << before << "; now: " << Where(screen, view, window);
}

TEST(BriselViewRenderer, AViewWhoseRendererEndsShowsTheLineUntilAClickLoadsThePageAgain) {
  ViewBench bench;
  ASSERT_EQ(bench.server.Start(), 1);
  auto wait = [&](const std::function<bool()>& pred) { return bench.Wait(pred); };
  ScreenKeyboard screen;
  SetScreenHost(&screen);
  {
    BriselView view(false);
    ASSERT_TRUE(view.Attach(bench.slot.GetSafeHwnd(), bench.notify.GetSafeHwnd(), "about:blank",
                            BriselRect{0, 0, 800, 600}));
    const HWND window = view.ViewWindow();
    view.Show(SW_SHOW);  // the test's slot does not take it in: shown by hand
    const std::u16string address = Utf8ToWide(bench.server.BaseUrl() + "/test/brisel.html");
    COPYDATASTRUCT record{BRISEL_COPY_NAVIGATE, static_cast<DWORD>(address.size() * 2),
                          const_cast<char16_t*>(address.data())};
    QWebEnginePage* page = view.WebView()->page();
    int loaded = 0;  // the test page's loads that ended well
    QObject::connect(page, &QWebEnginePage::loadFinished, [&](bool ok) {
      loaded += ok && page->url().path() == QStringLiteral("/test/brisel.html");
    });
    ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    // Each step on its own, so that a failure names the one that never came.
    ASSERT_TRUE(wait([&] { return loaded > 0; })) << "the test page did not load";
    ASSERT_TRUE(wait([&] { return view.CallScriptFunction(u"Join", {}) == 1; })) << "the test page does not answer";
    const qint64 renderer = page->renderProcessPid();
    ASSERT_GT(renderer, 0);
    EXPECT_TRUE(view.WebView()->isVisible());

    ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
    ASSERT_TRUE(wait([&] { return !bench.notify.Posts(BRISEL_MSG_CLOSED).empty(); }))
        << "the renderer's end was not reported";
    EXPECT_EQ(bench.notify.Posts(BRISEL_MSG_CLOSED)[0].l, 1);
    bench.desk.RunUntilIdle();
    const QImage dead = bench.desk.Snapshot(window);
    bench.desk.SavePng(window, std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/brisel_renderer_ended.png");
    const Look look = LookOf(dead);
    EXPECT_EQ(look.cornerGrey, 0) << "the view is not the terminal's black";
    EXPECT_GT(look.lit, 20) << "no line of text across the view's middle";
    EXPECT_FALSE(view.WebView()->isVisible()) << "the dead page's window still lies over the line";
    EXPECT_EQ(view.CallScriptFunction(u"Join", {}), 0);

    // Shown again by its owner, the view still shows the line.
    view.Show(SW_HIDE);
    view.Show(SW_SHOW);
    EXPECT_FALSE(view.WebView()->isVisible());

    screen.holder = 0;  // the click takes the keyboard to the view's window
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
    ::SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
    // The click gave the view's own window the keyboard: keys typed while
    // the page comes back go to the helper as the page's keys do.
    ASSERT_EQ(::GetFocus(), window);
    auto typed = [&](std::initializer_list<UINT> keys, std::vector<std::string> records) {
      bench.notify.reports.clear();
      for (UINT key : keys) bench.desk.Key(key);
      EXPECT_TRUE(wait([&] { return bench.notify.Records(BRISEL_COPY_KEY).size() >= records.size(); }));
      std::vector<std::string> texts;
      for (const Notify::Report& r : bench.notify.Records(BRISEL_COPY_KEY)) texts.push_back(r.text);
      EXPECT_EQ(texts, records);
    };
    typed({'6', '0', VK_F1 + 8}, {"54", "48", "40120"});  // F9
    // The reload's steps: a new renderer, the page back over the line, its
    // load's end, its script.
    ASSERT_TRUE(wait([&] { return page->renderProcessPid() > 0 && page->renderProcessPid() != renderer; }))
        << "no new renderer: the click on the line did not load the page again";
    ASSERT_TRUE(wait([&] { return view.WebView()->isVisible(); })) << "the page did not come back over the line";
    ASSERT_TRUE(wait([&] { return loaded > 1; })) << "the page loaded again did not finish loading";
    ASSERT_TRUE(wait([&] { return view.CallScriptFunction(u"Join", {}) == 1; }))
        << "the page loaded again does not answer";
    bench.desk.RunUntilIdle();
    EXPECT_LT(LookOf(bench.desk.Snapshot(window)).lit, 20) << "the line stays under the page";
    // The page back, the keyboard the click left on the view's window keeps
    // reaching the terminal.
    EXPECT_EQ(::GetFocus(), window);
    typed({'0', VK_RETURN}, {"48", "13"});

    // A key the screen gives goes to the window that has its keyboard: the
    // page's own text field takes it, where the view's window would pass it
    // on to the terminal.
    ASSERT_EQ(view.CallScriptFunction(u"FocusText", {}), 1);
    ASSERT_TRUE(wait([&] {  // the engine's input method is on once the field has the focus
      QWidget* proxy = view.WebView()->focusProxy();
      return proxy && proxy->testAttribute(Qt::WA_InputMethodEnabled);
    })) << "the page's text field did not take the focus";
    EXPECT_TRUE(TypedIntoTheField(bench, screen, view));
  }
  SetScreenHost(nullptr);
}

}  // namespace
