// The main program's HTML view over a fake page engine: the navigation
// filter and the document flag, pop-ups, closing, keys, the error
// suppressor, the news element, the proxy, the command states and the host
// flag.
#include "stockpage/html_view.h"

#include "controls/brisel_helper_interface.h"
#include "controls/control_messages.h"
#include "foundation/config_store.h"
#include "platform/window/win_desktop.h"

#include <gtest/gtest.h>

#include <Qt>
#include <string>
#include <vector>

namespace html_view_test {

namespace {

class FakeEngine : public HtmlPageEngine {
 public:
  std::vector<std::string> calls;
  bool document = true;
  bool textFocus = false;
  bool proxyWorks = true;
  int frames = 0;
  bool hasNews = true;

  void Navigate(const std::u16string& a) override { calls.push_back("navigate " + Utf8(a)); }
  void GoBack() override { calls.push_back("back"); }
  void Stop() override { calls.push_back("stop"); }
  bool SetProxy(const std::string& p) override {
    calls.push_back("proxy " + p);
    return proxyWorks;
  }
  void SetProxyCredentials(const std::string& u, const std::string& p) override {
    calls.push_back("credentials " + u + " " + p);
  }
  bool HasHtmlDocument() override { return document; }
  int FrameCount() override { return frames; }
  bool RunScript(int frame, const std::u16string& s) override {
    calls.push_back("script " + std::to_string(frame) + " " + Utf8(s));
    return true;
  }
  bool SetInnerHtml(const std::u16string& id, const std::u16string& html) override {
    calls.push_back("inner " + Utf8(id) + " " + Utf8(html));
    return hasNews;
  }
  bool FocusInTextField() override { return textFocus; }
  void Resize(int w, int h) override { calls.push_back("resize " + std::to_string(w) + "x" + std::to_string(h)); }

  static std::string Utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
};

// Records what reaches it; frees the posted command copies as the frame does.
class Recorder : public CWnd {
 public:
  struct Note {
    UINT msg;
    std::string text;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Note> notes;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_WEB_COMMAND) {
      char* text = reinterpret_cast<char*>(w);
      notes.push_back({msg, text, 0, l});
      delete[] text;
      return 1;
    }
    if (msg == WM_POP_HTML) {
      const char16_t* a = reinterpret_cast<const char16_t*>(w);
      notes.push_back({msg, FakeEngine::Utf8(a), 0, l});
      return 1;
    }
    if (msg == WM_KEY_COMMAND || msg == CVexloHtmlView::kPageClosed) {
      notes.push_back({msg, "", w, l});
      return 1;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

class HtmlView : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    view.reset();
    app.m_pMainWnd = nullptr;
    parent.DestroyWindow();
    main.DestroyWindow();
    LoadConfig();
  }
  void Make() {
    view = std::make_unique<CVexloHtmlView>(&engine, "");
    ASSERT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 0));
    desk.RunUntilIdle();
    engine.calls.clear();
  }

  TestDesktop desk;
  CWinApp app;
  Recorder main, parent;
  FakeEngine engine;
  std::unique_ptr<CVexloHtmlView> view;
};

TEST_F(HtmlView, GotoAddressesBecomeCommandsOfTheMainWindow) {
  Make();
  EXPECT_TRUE(view->OnBeforeNavigate(u"goto::quote::min,600000,1", true));
  // Elsewhere in the address it is no command; token and script addresses
  // are not filtered here.
  EXPECT_FALSE(view->OnBeforeNavigate(u"http://x/goto::y", true));
  EXPECT_FALSE(view->OnBeforeNavigate(u"http://m.pellune-oauth.cn/#access_token=abc", true));
  EXPECT_FALSE(view->OnBeforeNavigate(u"javascript:void(0)", false));
  EXPECT_TRUE(view->OnBeforeNavigate(u"goto::弹出", false));
  desk.RunUntilIdle();
  ASSERT_EQ(main.notes.size(), 2u);
  EXPECT_EQ(main.notes[0].msg, WM_WEB_COMMAND);
  EXPECT_EQ(main.notes[0].text, "goto::quote::min,600000,1");
  EXPECT_EQ(main.notes[0].l, 0);
  EXPECT_EQ(main.notes[1].text, "goto::弹出");
}

TEST_F(HtmlView, DocumentFlagByContainment) {
  Make();
  const struct {
    const char16_t* address;
    bool flag;
  } cases[] = {{u"HTTP://A/B.DOC", true},  {u"x.pdf", true},         {u"x.docx", true},
               {u"a?type=pdf", true},      {u"a?TYPE=DOCX&b=1", true}, {u"x.pdfa", true},
               {u"x.htm", false},          {u"http://a/doc", false},  {u"", false}};
  for (const auto& c : cases) {
    view->OnBeforeNavigate(u"x.pdf", true);  // set before each case
    EXPECT_FALSE(view->OnBeforeNavigate(c.address, true));
    EXPECT_EQ(view->DocumentFlag(), c.flag) << FakeEngine::Utf8(c.address);
  }
  // A long address with any bytes is read whole.
  std::u16string longAddress(100000, u'\xFFFF');
  longAddress += u".DOC";
  EXPECT_FALSE(view->OnBeforeNavigate(longAddress, true));
  EXPECT_TRUE(view->DocumentFlag());
}

TEST_F(HtmlView, NewWindowAndClosing) {
  Make();
  EXPECT_TRUE(view->OnNewWindow(u"http://a/pop.html"));
  Recorder owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  view->SetOwnerWindow(owner.m_hWnd);
  EXPECT_TRUE(view->OnNewWindow(u"http://a/b.html"));
  EXPECT_TRUE(view->OnWindowClosing());
  desk.RunUntilIdle();
  ASSERT_EQ(main.notes.size(), 1u);
  EXPECT_EQ(main.notes[0].msg, WM_POP_HTML);
  EXPECT_EQ(main.notes[0].text, "http://a/pop.html");
  ASSERT_EQ(owner.notes.size(), 1u);
  EXPECT_EQ(owner.notes[0].text, "http://a/b.html");
  ASSERT_EQ(parent.notes.size(), 1u);
  EXPECT_EQ(parent.notes[0].msg, 2000u);
  EXPECT_EQ(parent.notes[0].w, 0u);
  EXPECT_EQ(parent.notes[0].l, 0);
  owner.DestroyWindow();
}

TEST_F(HtmlView, KeysOutsideTextFieldsGoToTheMainWindow) {
  Make();
  const struct {
    bool document;
    bool textFocus;
    int key;
    bool consumed;
    int posted;  // -1: nothing
  } cases[] = {
      {true, false, Qt::Key_F5, true, 40116},   {true, false, Qt::Key_F1, true, 40112},
      {true, false, Qt::Key_F12, true, 40123},  {true, false, Qt::Key_A, true, 65},
      {true, false, Qt::Key_Down, true, 0x28},  {false, false, Qt::Key_F5, true, 116},
      {false, true, Qt::Key_F5, true, 116},     {true, true, Qt::Key_F5, false, -1},
      {true, false, 0x01FFFFFF, false, -1},     {false, false, 0x01FFFFFF, false, -1},
  };
  for (const auto& c : cases) {
    engine.document = c.document;
    engine.textFocus = c.textFocus;
    main.notes.clear();
    EXPECT_EQ(view->OnKeyDown(c.key), c.consumed) << c.key;
    desk.RunUntilIdle();
    if (c.posted < 0) {
      EXPECT_TRUE(main.notes.empty()) << c.key;
      continue;
    }
    ASSERT_EQ(main.notes.size(), 1u) << c.key;
    EXPECT_EQ(main.notes[0].msg, WM_KEY_COMMAND);
    EXPECT_EQ(main.notes[0].w, 0u);
    EXPECT_EQ(main.notes[0].l, c.posted) << c.key;
  }
}

TEST_F(HtmlView, ErrorSuppressorAndNews) {
  Make();
  engine.frames = 2;
  view->OnNavigateComplete(u"http://a/");
  const std::string script = "script -1 function fnOnError(msg,url,lineno){return true;}window.onerror=fnOnError;";
  ASSERT_EQ(engine.calls.size(), 3u);
  EXPECT_EQ(engine.calls[0], script);
  EXPECT_EQ(engine.calls[1].rfind("script 0 function fnOnError", 0), 0u);
  EXPECT_EQ(engine.calls[2].rfind("script 1 function fnOnError", 0), 0u);
  engine.calls.clear();
  engine.document = false;
  view->OnNavigateComplete(u"http://a/doc.pdf");
  EXPECT_TRUE(engine.calls.empty());

  // Nothing pending: nothing written; a missing element keeps it; frame
  // completions are ignored.
  view->OnDocumentComplete(true);
  EXPECT_TRUE(engine.calls.empty());
  view->SetPendingNewsHtml(u"<h1>T</h1>");
  engine.hasNews = false;
  view->OnDocumentComplete(true);
  EXPECT_EQ(view->PendingNewsHtml(), u"<h1>T</h1>");
  engine.hasNews = true;
  view->OnDocumentComplete(false);
  EXPECT_EQ(view->PendingNewsHtml(), u"<h1>T</h1>");
  view->OnDocumentComplete(true);
  EXPECT_EQ(view->PendingNewsHtml(), u"");
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"inner news <h1>T</h1>", "inner news <h1>T</h1>"}));
}

TEST_F(HtmlView, ProxyTexts) {
  const struct {
    const char* text;
    std::vector<std::string> calls;
    size_t boxes;
  } cases[] = {
      {"", {}, 0},
      {"1|10.0.0.2|808|||", {"proxy 10.0.0.2:808"}, 0},
      {"2|h|1|u|p|", {"proxy h:1", "credentials u p"}, 0},
      {"1|h|", {}, 1},
      {"1||808|||", {}, 1},
      {"1|h|70000|||", {}, 1},
      {"1|h|0|||", {}, 1},
  };
  for (const auto& c : cases) {
    engine.calls.clear();
    const size_t before = desk.Boxes().size();
    CVexloHtmlView proxied(&engine, c.text);
    EXPECT_EQ(engine.calls, c.calls) << c.text;
    ASSERT_EQ(desk.Boxes().size() - before, c.boxes) << c.text;
    if (c.boxes) {
      EXPECT_EQ(desk.Boxes().back().text, u"代理失败");
      EXPECT_TRUE(desk.Boxes().back().caption.empty());
    }
  }
  // The engine refuses the proxy: the box; the credentials still go.
  engine.proxyWorks = false;
  engine.calls.clear();
  const size_t before = desk.Boxes().size();
  CVexloHtmlView refused(&engine, "2|h|1|u|p|");
  EXPECT_EQ(desk.Boxes().size(), before + 1);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"proxy h:1", "credentials u p"}));
  // Without a text, the configured proxy.
  engine.proxyWorks = true;
  engine.calls.clear();
  SetConfig("proxytype", "1");
  SetConfig("proxyaddress", "10.0.0.3");
  SetConfig("proxyport", "1080");
  CVexloHtmlView configured(&engine);
  EXPECT_EQ(engine.calls, std::vector<std::string>{"proxy 10.0.0.3:1080"});
}

TEST_F(HtmlView, CommandStatesHostFlagTitleAndSize) {
  Make();
  EXPECT_FALSE(view->CanGoBack());
  view->OnCommandStateChange(2, true);
  EXPECT_TRUE(view->CanGoBack());
  view->OnCommandStateChange(1, true);
  view->OnCommandStateChange(2, false);
  EXPECT_FALSE(view->CanGoBack());
  EXPECT_TRUE(view->ForwardFlag());

  EXPECT_EQ(view->HostFlag(), 5);
  EXPECT_EQ(view->OnGetHostInfo(0x40), 0x40);
  view->SetHostFlag(0);
  EXPECT_EQ(view->OnGetHostInfo(0x40), 0x40 | 4 | 8);

  CVexloHtmlDoc doc;
  view->OnTitleChange(u"无文档");  // no document: ignored
  view->SetDocument(&doc);
  view->OnTitleChange(u"公告");
  EXPECT_EQ(doc.GetTitle(), u"公告");

  view->MoveWindow(0, 0, 320, 240);
  desk.RunUntilIdle();
  EXPECT_EQ(engine.calls.back(), "resize 320x240");
  EXPECT_TRUE(view->GetStyle() & WS_CLIPCHILDREN);
  EXPECT_TRUE(view->GetStyle() & WS_CLIPSIBLINGS);
}

}  // namespace

}  // namespace html_view_test
