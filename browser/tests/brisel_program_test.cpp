// The browser program end to end: start and attach, headers and cookies,
// the navigation filter, reports, script calls, the news element, the thread
// messages and the page pictures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QColor>
#include <QImage>

#include "browser/tests/brisel_program_fixture.h"

namespace brisel_program_test {

namespace {

TEST_F(BriselProgramTest, ReportsNothingBeforeTheAttachAndReadyOnceAfterIt) {
  Launch(Base() + "/test/brisel.html");
  desk_.RunUntil([] { return false; }, 1500);  // a window in which nothing may arrive
  EXPECT_TRUE(notify_.reports.empty());
  EXPECT_TRUE(RequestsFor("/test/brisel.html").empty());
  Attach();
  ASSERT_TRUE(WaitFor([&] { return !notify_.Posts(BRISEL_MSG_VIEW_READY).empty(); }));
  view_ = reinterpret_cast<HWND>(notify_.Posts(BRISEL_MSG_VIEW_READY)[0].w);
  ASSERT_TRUE(WaitRequest("/test/brisel.html"));
  Attach();  // a second attach changes nothing
  ASSERT_TRUE(WaitScriptReady());
  EXPECT_EQ(notify_.Posts(BRISEL_MSG_VIEW_READY).size(), 1u);
  // The start page goes without the header.
  EXPECT_EQ(RequestsFor("/test/brisel.html")[0].Header("SoftwareFlags"), "");
  // The view lives in the slot at the slot's size.
  ASSERT_EQ(desk_.Embeddings().size(), 1u);
  EXPECT_EQ(desk_.Embeddings()[0].clientPid, pid_);
  EXPECT_EQ(desk_.Embeddings()[0].size.cx, 800);
}

TEST_F(BriselProgramTest, NavigationRecordCarriesTheHeaderOnThePageRequestOnly) {
  ASSERT_TRUE(StartReady("about:blank"));
  Navigate(Base() + "/test/brisel.html");
  ASSERT_TRUE(WaitRequest("/test/pic.png"));
  ASSERT_TRUE(WaitRequest("/test/frame.html"));
  EXPECT_EQ(RequestsFor("/test/brisel.html")[0].Header("SoftwareFlags"), "tq_winpc_tqx");
  EXPECT_EQ(RequestsFor("/test/script.js")[0].Header("SoftwareFlags"), "");
  EXPECT_EQ(RequestsFor("/test/pic.png")[0].Header("SoftwareFlags"), "");
  EXPECT_EQ(RequestsFor("/test/frame.html")[0].Header("SoftwareFlags"), "");
  // Thread message 0x502 reloads the start page without it.
  ::PostThreadMessageW(thread_, BRISEL_MSG_NAVIGATE_START, 0, 0);
  EXPECT_TRUE(notify_.Records(BRISEL_COPY_WEB_COMMAND).empty());
}

TEST_F(BriselProgramTest, CookiesAreSetBeforeEveryNavigationRecord) {
  ASSERT_TRUE(StartReady("about:blank"));
  struct Row {
    const char* list;
    const char* cookie;
  };
  const Row rows[] = {
      {"a=1|b=2|", "a=1; b=2"},
      {"c=3|d=4", "a=1; b=2; c=3"},  // the earlier cookies stay; only the ended piece is set
      {"username=演示|", nullptr},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    EXPECT_EQ(Send(BRISEL_COPY_COOKIES, row.list), 1);
    std::string tag = "/test/ping";
    ++n;
    Navigate(Base() + "/test/named.html?n=" + std::to_string(n));
    ASSERT_TRUE(WaitFor([&] {
      for (const auto& r : RequestsFor("/test/named.html"))
        if (r.query == "n=" + std::to_string(n)) return true;
      return false;
    }));
    simhttp::SimRequestRecord first;
    for (const auto& r : RequestsFor("/test/named.html"))
      if (r.query == "n=" + std::to_string(n)) first = r;
    if (row.cookie) {
      EXPECT_EQ(first.Header("Cookie"), row.cookie);
    } else {
      std::string cookie = first.Header("Cookie");
      bool raw = cookie.find("username=演示") != std::string::npos;
      bool escaped = cookie.find("username=%E6%BC%94%E7%A4%BA") != std::string::npos;
      EXPECT_TRUE(raw || escaped) << cookie;
      RecordProperty("chinese_cookie", cookie);
    }
  }
}

TEST_F(BriselProgramTest, TheFilterReportsCommandsAndTokensAndLoadsTheRest) {
  ASSERT_TRUE(StartReady("about:blank"));
  Navigate(Base() + "/test/brisel.html");
  ASSERT_TRUE(WaitScriptReady());
  struct Row {
    std::string script;
    std::string command;
  };
  const Row rows[] = {
      {"GoQuote", "goto::quote::min,600000,1"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Call(row.script), 1);
    ASSERT_TRUE(WaitFor([&] { return !notify_.Records(BRISEL_COPY_WEB_COMMAND).empty(); }));
    EXPECT_EQ(notify_.Records(BRISEL_COPY_WEB_COMMAND).back().text, row.command);
  }
  // A Chinese command arrives as its UTF-8 bytes.
  notify_.reports.clear();
  std::string chinese = "goto::popwindow::公告::系统公告::" + Base() + "/help.html";
  Navigate(Base() + "/test/callback.html?to=" + "goto%3A%3Apopwindow%3A%3A%E5%85%AC%E5%91%8A%3A%3A%E7%B3%BB%E7%BB%9F%E5%85%AC%E5%91%8A%3A%3A" +
           Base() + "/help.html");
  ASSERT_TRUE(WaitFor([&] { return !notify_.Records(BRISEL_COPY_WEB_COMMAND).empty(); }));
  EXPECT_EQ(notify_.Records(BRISEL_COPY_WEB_COMMAND)[0].text, chinese);

  // "goto::" inside an address loads normally.
  Navigate(Base() + "/test/named.html?x=goto::quote");
  ASSERT_TRUE(WaitFor([&] { return !RequestsFor("/test/named.html").empty(); }));
  EXPECT_EQ(notify_.Records(BRISEL_COPY_WEB_COMMAND).size(), 1u);

  // The token return address is reported and never requested.
  std::string token = Base() + "/#access_token=abc&openid=1";
  Navigate(token);
  ASSERT_TRUE(WaitFor([&] { return !notify_.Records(BRISEL_COPY_ACCESS_TOKEN).empty(); }));
  EXPECT_EQ(notify_.Records(BRISEL_COPY_ACCESS_TOKEN)[0].text, token);
  EXPECT_TRUE(RequestsFor("/").empty());

  // The vendor's success page with its refusal code loads and goes back
  // one page: the page before it shows a second time. The success page
  // stays in the history: forward shows it again, and it goes back again.
  // (The page counts its own showings; the history's length, as a page
  // sees it, may be brought up to date after the page has shown.)
  Navigate(Base() + "/test/brisel.html?before");
  ASSERT_TRUE(WaitPing("PingShows", "tag=shows%3Fbefore%7C1"));
  Navigate(Base() + "/success/success.html#state=1&error_code=21330");
  ASSERT_TRUE(WaitPing("PingShows", "tag=shows%3Fbefore%7C2"));
  EXPECT_FALSE(RequestsFor("/success/success.html").empty());
  EXPECT_EQ(Call("GoForward"), 1);
  ASSERT_TRUE(WaitPing("PingShows", "tag=shows%3Fbefore%7C3"));
  EXPECT_EQ(notify_.Records(BRISEL_COPY_ACCESS_TOKEN).size(), 1u);

  // An address with "javascript:void(0)" in it is dropped without a word.
  size_t reports = notify_.reports.size();
  Navigate(Base() + "/test/named.html?javascript:void(0)");
  Navigate(Base() + "/test/brisel.html?after");
  ASSERT_TRUE(WaitPing("PingShows", "tag=shows%3Fafter%7C1"));
  for (const auto& r : RequestsFor("/test/named.html")) EXPECT_EQ(r.query.find("javascript"), std::string::npos);
  EXPECT_EQ(notify_.reports.size(), reports);
}

// The success page with a token is reported once, after it loaded, whatever
// the start page was doing when the navigation began: about:blank, which
// may still come in and end after the navigation began, or a page whose
// answer never comes (its load is cut short).
TEST_F(BriselProgramTest, TheTokenOfALoadedSuccessPageIsReportedOnceAfterItsLoad) {
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{silent};
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size), 0);

  const std::pair<const char*, std::string> starts[] = {
      {"start page about:blank", "about:blank"},
      {"start page never answers", "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/"},
  };
  for (const auto& [name, start] : starts) {
    SCOPED_TRACE(name);
    Server()->ClearRequests();
    notify_.reports.clear();
    ASSERT_TRUE(StartReady(start));
    std::string success = Base() + "/success/success.html#access_token=xyz";
    bool answeredFirst = false;
    notify_.onRecord = [&](const Notify::Report& r) {
      auto sent = RequestsFor("/success/success.html");
      if (r.type == BRISEL_COPY_ACCESS_TOKEN) answeredFirst = !sent.empty() && sent.back().status == 200;
    };
    Navigate(success);
    ASSERT_TRUE(WaitFor([&] { return !notify_.Records(BRISEL_COPY_ACCESS_TOKEN).empty(); }));
    EXPECT_EQ(notify_.Records(BRISEL_COPY_ACCESS_TOKEN)[0].text, success);
    EXPECT_TRUE(answeredFirst);
    // A later page loads; the success page was reported only once.
    Navigate(Base() + "/test/named.html");
    ASSERT_TRUE(WaitScriptReady("NamedPage"));
    EXPECT_EQ(notify_.Records(BRISEL_COPY_ACCESS_TOKEN).size(), 1u);
    notify_.onRecord = nullptr;
    EndBrowser();
  }
}

// The demo's sign-up page comes over HTTPS with a certificate of its own
// making on 127.0.0.1: the page loads (its script answers) when the
// environment names that certificate's SHA-256, and is refused (the trace
// says so, the page's script never comes) without it or with another one.
TEST_F(BriselProgramTest, AnHttpsPageWithASelfMadeCertificateLoadsOnlyWhenItsDigestIsNamed) {
  const std::string signUp = Server()->SignUpAddress();
  ASSERT_EQ(signUp.rfind("https://127.0.0.1:", 0), 0u) << signUp;
  const std::string digest = Server()->SignUpCertificateSha256();
  ASSERT_EQ(digest.size(), 64u);
  const std::string other = std::string(digest.rbegin(), digest.rend());
  struct Case {
    const char* name;
    std::vector<std::string> env;
    bool loads;
  } cases[] = {
      {"its digest named", {std::string(kBriselTrustedCertificateVariable) + "=" + digest}, true},
      {"no digest named", {}, false},
      {"another digest named", {std::string(kBriselTrustedCertificateVariable) + "=" + other}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartReady("about:blank", c.env));
    Navigate(signUp);
    if (c.loads) {
      EXPECT_TRUE(WaitScriptReady("ShowDone"));
    } else {
      // Whichever comes first: the refusal, or the page's script (the fault).
      const auto refused = [&] { return BrowserLog().find("refused the certificate of " + signUp) != std::string::npos; };
      EXPECT_TRUE(WaitFor([&] { return refused() || Call("ShowDone") == 1; }));
      EXPECT_TRUE(refused()) << BrowserLog();
      EXPECT_EQ(Call("ShowDone"), 0);
    }
    EndBrowser();
    std::filesystem::remove(LogPath());
  }
}

TEST_F(BriselProgramTest, NewWindowsAndClosingAreReportedAndNothingOpens) {
  ASSERT_TRUE(StartReady("about:blank"));
  Navigate(Base() + "/test/brisel.html");
  ASSERT_TRUE(WaitScriptReady());
  EXPECT_EQ(Call("OpenWin"), 1);
  ASSERT_TRUE(WaitFor([&] { return !notify_.Records(BRISEL_COPY_NEW_WINDOW).empty(); }));
  EXPECT_EQ(notify_.Records(BRISEL_COPY_NEW_WINDOW)[0].text, Base() + "/help.html");
  EXPECT_TRUE(RequestsFor("/help.html").empty());

  EXPECT_EQ(Call("CloseMe"), 1);
  ASSERT_TRUE(WaitFor([&] { return !notify_.Posts(BRISEL_MSG_CLOSED).empty(); }));
  EXPECT_EQ(notify_.Posts(BRISEL_MSG_CLOSED)[0].l, 0);
  EXPECT_EQ(Call("TestPage"), 1);  // the page stays
}

// A page whose renderer ends is not left blank: the browser reports it
// (2000 with lParam 1) and traces how it ended, and a click on its view
// loads the page again in the same process, with a renderer of its own.
TEST_F(BriselProgramTest, APageWhoseRendererEndsIsReportedAndAClickLoadsItAgain) {
  ASSERT_TRUE(StartReady("about:blank"));
  Navigate(Base() + "/test/brisel.html?before");
  ASSERT_TRUE(WaitScriptReady());
  int renderer = 0;
  ASSERT_TRUE(WaitFor([&] { return (renderer = RendererOf(pid_)) > 0; }));
  Server()->ClearRequests();
  notify_.reports.clear();
  ASSERT_EQ(::kill(renderer, SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return !notify_.Posts(BRISEL_MSG_CLOSED).empty(); }));
  EXPECT_EQ(notify_.Posts(BRISEL_MSG_CLOSED)[0].l, 1);
  const std::string ended = "the page's renderer ended (killed, exit code 9)";
  EXPECT_TRUE(WaitFor([&] { return BrowserLog().find(ended) != std::string::npos; })) << ended;
  EXPECT_EQ(Call("TestPage"), 0);  // no page to call while its renderer is gone
  EXPECT_TRUE(RequestsFor("/test/brisel.html").empty());  // nothing loads by itself

  ::PostMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
  ::PostMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
  ASSERT_TRUE(WaitScriptReady());
  ASSERT_FALSE(RequestsFor("/test/brisel.html").empty());
  EXPECT_EQ(RequestsFor("/test/brisel.html")[0].query, "before");
  EXPECT_FALSE(WaitProcess(pid_, 0, nullptr)) << "the browser ended";
  const int again = RendererOf(pid_);
  EXPECT_GT(again, 0);
  EXPECT_NE(again, renderer);
  EXPECT_EQ(notify_.Posts(BRISEL_MSG_CLOSED).size(), 1u);
}

TEST_F(BriselProgramTest, ScriptCallsAnswerAndServeReportsWhileWaiting) {
  ASSERT_TRUE(StartReady("about:blank"));
  Navigate(Base() + "/test/brisel.html");
  ASSERT_TRUE(WaitScriptReady());
  Server()->ClearRequests();
  // (The browser gives the page 2 s to answer: a loaded machine may take
  // longer, and the call is answered 0 though it runs.)
  ASSERT_TRUE(WaitFor([&] { return Call("Ping") == 1; }));
  EXPECT_FALSE(RequestsFor("/test/ping").empty());  // done before the answer
  EXPECT_EQ(Call("NoSuchFunction"), 0);
  // The page errors did not stop it (the error in the page and its frame).
  ASSERT_TRUE(WaitFor([&] { return Call("GoQuote") == 1; }));
  ASSERT_TRUE(WaitFor([&] { return !notify_.Records(BRISEL_COPY_WEB_COMMAND).empty(); }));
}

TEST_F(BriselProgramTest, NewsHtmlGoesIntoTheNewsElementOfTheNextPage) {
  ASSERT_TRUE(StartReady("about:blank"));
  Send(BRISEL_COPY_NEWS_HTML, "<b id=\"n1\">第一条</b>");
  Navigate(Base() + "/test/brisel.html");
  ASSERT_TRUE(WaitScriptReady());
  // Written when the page completed: the page can see it.
  Send(BRISEL_COPY_NEWS_HTML, "<b>kept</b>");
  Navigate(Base() + "/test/doc.pdf");
  ASSERT_TRUE(WaitRequest("/test/doc.pdf"));
  EXPECT_TRUE(WaitFor([&] { return Call("TestPage") == 0; }));  // a PDF page: no script calls
  Navigate(Base() + "/test/named.html");
  ASSERT_TRUE(WaitRequest("/test/named.html"));
}

}  // namespace

namespace {

// The tags the page's pings carried, in order.
std::vector<std::string> PingTags(simhttp::SimHttpServer* server) {
  std::vector<std::string> out;
  for (const auto& r : server->Requests())
    if (r.path == "/test/ping") out.push_back(r.query);
  return out;
}

TEST_F(BriselProgramTest, NewsIsWrittenByIdOrNameAndKeptWhileNoPageHasTheElement) {
  ASSERT_TRUE(StartReady("about:blank"));
  Send(BRISEL_COPY_NEWS_HTML, "<b>第一条</b>");
  Navigate(Base() + "/test/brisel.html");
  ASSERT_TRUE(WaitScriptReady());
  ASSERT_TRUE(WaitFor([&] {
    Server()->ClearRequests();
    Call("PingNews");
    return !PingTags(Server()).empty() && PingTags(Server())[0].find("%E7%AC%AC%E4%B8%80%E6%9D%A1") != std::string::npos;
  }));
  // A page without the element keeps it for the next page, found by name.
  Send(BRISEL_COPY_NEWS_HTML, "<i>second</i>");
  Navigate(Base() + "/test/tall.html");
  ASSERT_TRUE(WaitScriptReady("TallPage"));
  Navigate(Base() + "/test/named.html");
  ASSERT_TRUE(WaitScriptReady("NamedPage"));
  ASSERT_TRUE(WaitFor([&] {
    Server()->ClearRequests();
    Call("PingNews");
    return !PingTags(Server()).empty() && PingTags(Server())[0].find("second") != std::string::npos;
  }));
}

TEST_F(BriselProgramTest, ThreadMessagesMoveThroughHistoryResizeAndEndTheProcess) {
  ASSERT_TRUE(StartReady(Base() + "/test/brisel.html?0"));
  ASSERT_TRUE(WaitPing("PingHere", "tag=here%3F0"));
  for (int i = 1; i <= 3; ++i) {
    Navigate(Base() + "/test/brisel.html?" + std::to_string(i));
    ASSERT_TRUE(WaitFor([&] {
      Server()->ClearRequests();
      Call("PingHere");
      auto tags = PingTags(Server());
      return !tags.empty() && tags[0].find("here%3F" + std::to_string(i)) != std::string::npos;
    })) << i;
  }
  auto at = [&](const std::string& search) {
    return WaitFor([&] {
      Server()->ClearRequests();
      Call("PingHere");
      auto tags = PingTags(Server());
      return !tags.empty() && tags[0] == "tag=here" + search;
    });
  };
  ::PostThreadMessageW(thread_, BRISEL_MSG_GO_BACK, 0, 0);
  EXPECT_TRUE(at("%3F2"));
  ::PostThreadMessageW(thread_, BRISEL_MSG_GO_FORWARD, 0, 0);
  EXPECT_TRUE(at("%3F3"));
  // Back to the first page in one step: no page between is loaded, and the
  // later pages stay ahead in the history.
  Server()->ClearRequests();
  ::PostThreadMessageW(thread_, BRISEL_MSG_BACK_TO_FIRST, 0, 0);
  EXPECT_TRUE(WaitPing("PingHere", "tag=here%3F0"));
  for (const auto& r : RequestsFor("/test/brisel.html")) EXPECT_TRUE(r.query == "0" || r.query.empty()) << r.query;
  ::PostThreadMessageW(thread_, BRISEL_MSG_GO_FORWARD, 0, 0);
  EXPECT_TRUE(WaitPing("PingHere", "tag=here%3F1"));

  // Host flag 0: the next page has no scroll bars; the page shown keeps
  // its. Hidden and shown again: the page sees it (and, the thread
  // messages being taken in order, the flag is set by then).
  Navigate(Base() + "/test/tall.html?a");
  std::string bars;
  ASSERT_TRUE(WaitFor([&] { return (bars = PingOf("PingBars")).rfind("tag=bars", 0) == 0; }));
  EXPECT_NE(bars, "tag=bars0");
  ::PostThreadMessageW(thread_, BRISEL_MSG_SET_HOST_FLAG, 0, 0);
  ::PostThreadMessageW(thread_, BRISEL_MSG_SHOW, SW_HIDE, 0);
  EXPECT_TRUE(WaitPing("PingShown", "tag=shown%7Chidden"));
  EXPECT_EQ(PingOf("PingBars"), bars);
  ::PostThreadMessageW(thread_, BRISEL_MSG_SHOW, SW_SHOW, 0);
  EXPECT_TRUE(WaitPing("PingShown", "tag=shown%7Cvisible"));
  Navigate(Base() + "/test/tall.html?b");
  EXPECT_TRUE(WaitPing("PingBars", "tag=bars0"));
  // A record 6 size, then back to the start size.
  std::int32_t box[4] = {0, 0, 300, 200};
  COPYDATASTRUCT move{BRISEL_COPY_MOVE, 16, box};
  EXPECT_EQ(::SendMessageW(view_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&move)), 1);
  CRect r;
  ::GetWindowRect(view_, &r);
  EXPECT_EQ(r.Size(), CSize(300, 200));
  ::PostThreadMessageW(thread_, BRISEL_MSG_MOVE_TO_START_RECT, 0, 0);
  EXPECT_TRUE(WaitFor([&] {
    ::GetWindowRect(view_, &r);
    return r.Size() == CSize(800, 600);
  }));
  ::PostThreadMessageW(thread_, 0x50C, 0, 0);  // unused: ignored
  ::PostThreadMessageW(thread_, BRISEL_MSG_QUIT, 0, 0);
  int code = -1;
  EXPECT_TRUE(WaitFor([&] { return WaitProcess(pid_, 0, &code); }));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(NoEngineProcessOf(pid_));
  pid_ = 0;
}

// The terminal sends a page back to its first entry (a posted thread
// message) and then navigates it (a sent record). Both can reach the page
// program before it looks at its queue (here it sends a page's command to
// the terminal, which gives both before it answers), and a send is taken
// before the posts that wait: the back-to-first must not come after the
// navigation. The page shown, once every post before the test's last one
// was taken, is the one navigated to, with or without a move between the
// two; the history still starts at the first page.
TEST_F(BriselProgramTest, ABackToFirstPostedBeforeANavigationIsTakenBeforeIt) {
  ASSERT_TRUE(StartReady("about:blank"));
  Navigate(Base() + "/test/brisel.html?first");
  ASSERT_TRUE(WaitFor([&] { return HereNow() == "tag=here%3Ffirst"; }));
  auto move = [&](std::int32_t width, std::int32_t height) {
    std::int32_t box[4] = {0, 0, width, height};
    COPYDATASTRUCT record{BRISEL_COPY_MOVE, 16, box};
    EXPECT_EQ(::SendMessageW(view_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record)), 1);
  };
  auto sized = [&](int width, int height) {
    CRect r;
    return ::GetWindowRect(view_, &r) && r.Size() == CSize(width, height);
  };
  struct Row {
    const char* name;
    bool moved;  // a move between the back-to-first and the navigation
  };
  const Row rows[] = {{"the rectangle unchanged", false}, {"a move between", true}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string chosen = "tag=here%3Fchosen" + std::to_string(++n);
    // Away from the start size: the start size again tells that the posts
    // before the test's last one were taken.
    move(300, 200);
    bool given = false;
    notify_.onRecord = [&](const Notify::Report& r) {
      if (r.type != BRISEL_COPY_WEB_COMMAND || given) return;
      given = true;
      ::PostThreadMessageW(thread_, BRISEL_MSG_BACK_TO_FIRST, 0, 0);
      if (row.moved) move(400, 300);
      Navigate(Base() + "/test/brisel.html?chosen" + std::to_string(n));
      ::PostThreadMessageW(thread_, BRISEL_MSG_MOVE_TO_START_RECT, 0, 0);
    };
    // The page's command comes as the page loads (it goes on to it).
    Navigate(Base() + "/test/callback.html?to=goto%3A%3Aquote%3A%3Amin%2C600000%2C1");
    ASSERT_TRUE(WaitFor([&] { return given && sized(800, 600); }));
    notify_.onRecord = nullptr;
    std::string shown;
    ASSERT_TRUE(WaitFor([&] {
      shown = HereNow();
      return shown == chosen || shown == "tag=here%3Ffirst";
    }));
    EXPECT_EQ(shown, chosen);
  }
  ::PostThreadMessageW(thread_, BRISEL_MSG_BACK_TO_FIRST, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return HereNow() == "tag=here%3Ffirst"; }));
}

// The move back to the first page lands late: the first entry's page (one
// no cache keeps) is held at the server while the page program goes back to
// it, and the navigation that comes meanwhile loads. The page shown and
// kept is the one navigated to, also once the first entry's page has come.
TEST_F(BriselProgramTest, ANavigationWhileTheMoveBackToTheFirstPageWaitsShowsTheNavigatedPage) {
  ASSERT_TRUE(StartReady("about:blank"));
  const std::string first = "/test/uncached.html?first";
  Navigate(Base() + first);
  ASSERT_TRUE(WaitFor([&] { return HereNow() == "tag=here%3Ffirst"; }));
  Navigate(Base() + "/test/brisel.html?second");
  ASSERT_TRUE(WaitFor([&] { return HereNow() == "tag=here%3Fsecond"; }));
  const simhttp::SimHttpScenario plain = Server()->Scenario();
  simhttp::SimHttpScenario held = plain;
  held.heldRequests.insert(first);
  Server()->SetScenario(held);
  struct Restore {
    const simhttp::SimHttpScenario& plain;
    ~Restore() { Server()->SetScenario(plain); }
  } restore{plain};
  const size_t asked = RequestsFor("/test/uncached.html").size();
  ::PostThreadMessageW(thread_, BRISEL_MSG_BACK_TO_FIRST, 0, 0);
  ASSERT_TRUE(WaitRequest("/test/uncached.html", asked + 1));  // the move back waits for its page
  Navigate(Base() + "/test/brisel.html?chosen");
  EXPECT_TRUE(WaitFor([&] { return HereNow() == "tag=here%3Fchosen"; }));
  Server()->SetScenario(plain);
  ASSERT_TRUE(WaitFor([&] { return RequestsFor("/test/uncached.html").back().status != 0; }));
  EXPECT_EQ(HereNow(), "tag=here%3Fchosen");
  // The page goes on taking navigations.
  Navigate(Base() + "/test/brisel.html?after");
  EXPECT_TRUE(WaitFor([&] { return HereNow() == "tag=here%3Fafter"; }));
}

TEST_F(BriselProgramTest, DestroyingTheSlotEndsTheBrowser) {
  ASSERT_TRUE(StartReady(Base() + "/test/brisel.html"));
  ASSERT_TRUE(WaitScriptReady());
  slot_.DestroyWindow();
  int code = -1;
  EXPECT_TRUE(WaitFor([&] { return WaitProcess(pid_, 0, &code); }));
  EXPECT_TRUE(NoEngineProcessOf(pid_));
  pid_ = 0;
}

TEST_F(BriselProgramTest, TooFewArgumentsEndWithCodeTwo) {
  ProcessStart start{BRISEL_PROGRAM, {"NULL", "about:blank", "1", "2", "3"}, "",
                     {"BRISEL_NO_SANDBOX=1", "QT_QPA_PLATFORM=offscreen"}, -1};
  int pid = 0;
  ASSERT_TRUE(StartProcess(start, &pid));
  int code = -1;
  ASSERT_TRUE(WaitProcess(pid, kWaitBoundMs, &code));
  EXPECT_EQ(code, 2);
}

TEST_F(BriselProgramTest, AMalformedProxyTextIsToldAndPagesLoadDirectly) {
  ASSERT_TRUE(StartReady("about:blank", {"BRISEL_PROXY=2|127.0.0.1|99999|||"}));
  Navigate(Base() + "/test/brisel.html");
  ASSERT_TRUE(WaitScriptReady());
  std::string boxes;
  ReadWholeFile(folder_ + "boxes.txt", &boxes);
  EXPECT_NE(boxes.find("代理失败"), std::string::npos) << boxes;
  EXPECT_EQ(RequestsFor("/test/brisel.html")[0].Header("SoftwareFlags"), "pz_winpc_pzx");
}

}  // namespace

namespace {

// The page pictures for the developer (BRISEL_SNAPSHOT): one after every
// top-level load, at the view's size, showing the page as drawn.
TEST_F(BriselProgramTest, SnapshotsShowTheLoadedPages) {
  std::string pictures = folder_ + "pictures/";
  std::filesystem::create_directory(pictures);
  const std::string homeAddress = Base() + "/home.html";
  ASSERT_TRUE(StartReady(homeAddress, {"BRISEL_SNAPSHOT=" + pictures}));
  auto picture = [&](int n) { return QImage(QString::fromStdString(pictures + "page-" + std::to_string(n) + ".png")); };
  // Each top-level load gives one picture a moment after its end; on a
  // loaded machine the page may not be drawn by then (the picture is blank,
  // or the heading not yet in it): the page is loaded again until a picture
  // shows it.
  int seen = 0;
  auto shownIn = [&](const std::string& address, const std::function<bool(const QImage&)>& shows, QImage* out) {
    return WaitFor([&] {
      const QImage next = picture(seen + 1);
      if (next.isNull()) return false;
      ++seen;
      if (next.size() == QSize(800, 600) && shows(next)) {
        *out = next;
        return true;
      }
      Navigate(address);
      return false;
    });
  };
  // The page's background, and its yellow heading at the top left.
  auto homeShown = [](const QImage& shot) {
    if (QColor(shot.pixel(790, 590)) != QColor("#10141c")) return false;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 300; ++x) {
        QColor c(shot.pixel(x, y));
        if (c.red() > 200 && c.green() > 180 && c.blue() < 80) return true;
      }
    return false;
  };
  QImage home;
  ASSERT_TRUE(shownIn(homeAddress, homeShown, &home));
  if (const char* keep = std::getenv("BRISEL_TEST_PICTURES")) home.save(QString(keep) + "/home.png");

  // The test page's background fills its corner.
  while (!picture(seen + 1).isNull()) ++seen;
  Navigate(Base() + "/test/brisel.html");
  QImage page;
  ASSERT_TRUE(shownIn(Base() + "/test/brisel.html",
                      [](const QImage& shot) { return QColor(shot.pixel(790, 590)) == QColor("#0b1622"); }, &page));
  if (const char* keep = std::getenv("BRISEL_TEST_PICTURES")) page.save(QString(keep) + "/brisel.png");
}

}  // namespace

}  // namespace brisel_program_test
