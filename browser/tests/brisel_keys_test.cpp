// The browser view's keys, driven in-process with Qt key events: outside a
// text field every key goes to the helper as a record (F1 to F12 as 40000
// plus the code), inside one (the page's or a frame's, a password field
// too) the page gets it, and before any page the helper gets the plain code
// posted; keys given to the engine's windows and to the view's own are
// forwarded in the order typed.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <QWebEngineLoadingInfo>

#include "browser/brisel_engine.h"
#include "browser/brisel_view.h"
#include "browser/tests/brisel_program_fixture.h"
#include "platform/window/win_internal.h"
#include "tools/testmain/test_watchdog.h"

namespace {

// A key pressed and released on the widget, as the window system gives it.
void Press(QWidget* widget, int key, const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &up);
}

TEST(BriselViewKeys, KeysGoToTheHelperOutsideTextFieldsAndToThePageInThem) {
  ViewBench bench;
  ASSERT_EQ(bench.server.Start(), 1);
  simhttp::SimHttpServer& server = bench.server;
  CWnd& slot = bench.slot;
  Notify& notify = bench.notify;
  auto wait = [&](const std::function<bool()>& pred) { return bench.Wait(pred); };
  {
    BriselView view(false);
    ASSERT_TRUE(view.Attach(slot.GetSafeHwnd(), notify.GetSafeHwnd(), "about:blank", BriselRect{0, 0, 800, 600}));
    QWebEngineView* web = view.WebView();
    int loads = 0;  // top-level loads ended
    QObject::connect(web->page(), &QWebEnginePage::loadingChanged, [&](const QWebEngineLoadingInfo& info) {
      if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus) ++loads;
    });
    web->activateWindow();
    view.Focus();
    auto target = [&] { return web->focusProxy() ? web->focusProxy() : static_cast<QWidget*>(web); };

    // No page yet: the plain code, posted.
    Press(target(), Qt::Key_F5);
    ASSERT_TRUE(wait([&] { return !notify.Posts(BRISEL_MSG_KEY).empty(); }));
    EXPECT_EQ(notify.Posts(BRISEL_MSG_KEY)[0].l, 116);
    EXPECT_TRUE(notify.Records(BRISEL_COPY_KEY).empty());

    auto send = [&](std::uintptr_t type, const std::string& utf8) {
      std::u16string text = Utf8ToWide(utf8);
      COPYDATASTRUCT record{type, static_cast<DWORD>(text.size() * 2), text.data()};
      return ::SendMessageW(view.ViewWindow(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    };
    auto ping = [&](const std::string& function) {
      send(BRISEL_COPY_CALL_SCRIPT, function);
      std::string tag;
      for (const auto& r : server.Requests())
        if (r.path == "/test/ping") tag = r.query;
      return tag;
    };
    send(BRISEL_COPY_NAVIGATE, server.BaseUrl() + "/test/brisel.html");
    ASSERT_TRUE(wait([&] { return loads > 0; }));
    ASSERT_TRUE(wait([&] { return send(BRISEL_COPY_CALL_SCRIPT, "Ping") == 1; }));
    view.Focus();

    // Outside the text fields: records, F5 as 40116.
    notify.reports.clear();
    Press(target(), Qt::Key_F5);
    Press(target(), Qt::Key_A, "a");
    ASSERT_TRUE(wait([&] { return notify.Records(BRISEL_COPY_KEY).size() >= 2; }));
    EXPECT_EQ(notify.Records(BRISEL_COPY_KEY)[0].text, "40116");
    EXPECT_EQ(notify.Records(BRISEL_COPY_KEY)[1].text, "65");
    EXPECT_TRUE(notify.Posts(BRISEL_MSG_KEY).empty());

    // The screen gives one key to the view's own window and the next to the
    // engine's (the keyboard passing between them as they are typed): they
    // are forwarded in the order typed.
    // (The screen's key to the view's window goes to the focus window, as
    // its screen window takes it.)
    ASSERT_EQ(::GetFocus(), view.ViewWindow());
    notify.reports.clear();
    InjectKey('1', true);
    InjectKey('1', false);
    Press(target(), Qt::Key_2, "2");
    ASSERT_TRUE(wait([&] { return notify.Records(BRISEL_COPY_KEY).size() >= 2; }));
    EXPECT_EQ(notify.Records(BRISEL_COPY_KEY)[0].text, "49");
    EXPECT_EQ(notify.Records(BRISEL_COPY_KEY)[1].text, "50");

    // In the text input, the text area, the frame's input and the password
    // field the page types the key and nothing is sent.
    struct Row {
      const char* focus;
      const char* values;  // the four values after the key
      bool password;
    };
    const Row rows[] = {
        {"FocusText", "values%7Ca%7C%7C%7C", false},
        {"FocusArea", "values%7Ca%7Ca%7C%7C", false},
        {"FrameFocus", "values%7Ca%7Ca%7Ca%7C", false},
        {"FocusPass", "values%7Ca%7Ca%7Ca%7Ca", true},
    };
    notify.reports.clear();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.focus);
      ASSERT_EQ(send(BRISEL_COPY_CALL_SCRIPT, row.focus), 1);
      // The engine turns its input method on once a field has the focus; a
      // password field marks its text hidden instead.
      ASSERT_TRUE(wait([&] {
        return row.password ? (target()->inputMethodHints() & Qt::ImhHiddenText) != 0
                            : target()->testAttribute(Qt::WA_InputMethodEnabled);
      }));
      Press(target(), Qt::Key_A, "a");
      EXPECT_TRUE(wait([&] { return ping("PingValues") == std::string("tag=") + row.values; }));
    }
    EXPECT_TRUE(notify.Records(BRISEL_COPY_KEY).empty());
    EXPECT_TRUE(notify.Posts(BRISEL_MSG_KEY).empty());
  }
}

}  // namespace

// The web engine needs its settings and the application before the tests.
int main(int argc, char** argv) {
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  // The page program's own switches (but the GPU's: the test keeps the
  // engine's compositing as it always had it).
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", ("--disable-gpu " + BriselEngineFlags(false)).c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QWebEngineUrlScheme gotoScheme("goto");
  gotoScheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  QWebEngineUrlScheme::registerScheme(gotoScheme);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int qtArgc = 1;
  static char* qtArgv[] = {argv[0], nullptr};
  QApplication app(qtArgc, qtArgv);
  ::testing::InitGoogleTest(&argc, argv);
  orvtest::InstallWatchdog();
  return RUN_ALL_TESTS();
}
