// The browser program behind real proxies: tinyproxy for HTTP (with basic
// authentication), dante for SOCKS5 and SOCKS4, and a scripted SOCKS5
// listener that insists on a user name, which the web engine cannot give.
#include "browser/tests/brisel_program_fixture.h"
#include "foundation/tests/real_proxy.h"

namespace {

bool ProxiesInstalled() { return nettest::Installed(nettest::kTinyproxy) && nettest::Installed(nettest::kDanted); }
constexpr const char* kNoProxies = "tinyproxy or danted is not installed (tools/debian-packages.txt lists both)";

TEST_F(BriselProgramTest, PagesLoadThroughHttpAndSocksProxies) {
  if (!ProxiesInstalled()) GTEST_SKIP() << kNoProxies;
  auto http = nettest::StartTinyproxy(nettest::FreePort(), "orv", "s3cret");
  auto socks = nettest::StartDante(nettest::FreePort(), true);
  ASSERT_TRUE(http->ready()) << http->Log();
  ASSERT_TRUE(socks->ready()) << socks->Log();
  const std::string at = "|127.0.0.1|";
  struct Row {
    const char* name;
    std::string text;
    nettest::ProxyProcess* proxy;
    bool unusedUserTraced;
  };
  const Row rows[] = {
      {"SOCKS5, its user and password unused", "1" + at + std::to_string(socks->port()) + "|orv|s3cret|",
       socks.get(), true},
      {"HTTP, basic authentication answered", "2" + at + std::to_string(http->port()) + "|orv|s3cret|", http.get(),
       false},
      {"SOCKS4", "0" + at + std::to_string(socks->port()) + "|||", socks.get(), false},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string page = "/test/brisel.html?proxied" + std::to_string(++n);
    ASSERT_TRUE(StartReady("about:blank", {"BRISEL_PROXY=" + row.text}));
    Navigate(Base() + page);
    ASSERT_TRUE(WaitScriptReady()) << row.proxy->Log();
    auto sent = RequestsFor("/test/brisel.html");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().Header("SoftwareFlags"), "pz_winpc_pzx");
    // The proxy passed the page on.
    std::string mark = row.proxy == http.get() ? page : "127.0.0.1." + std::to_string(Server()->Port());
    EXPECT_TRUE(WaitFor([&] { return row.proxy->Log().find(mark) != std::string::npos; }, 10000))
        << row.proxy->Log();
    EXPECT_EQ(BrowserLog().find("cannot sign in to a SOCKS proxy") != std::string::npos, row.unusedUserTraced)
        << BrowserLog();
    EndBrowser();
    std::filesystem::remove(LogPath());
    Server()->ClearRequests();
  }
}

// The engine offers a SOCKS5 proxy only "no sign-in"; a proxy that accepts
// nothing else turns it down and the page fails at once with the engine's
// error page (its end is seen by the picture taken after every load).
TEST_F(BriselProgramTest, ASocksProxyThatInsistsOnSignInFailsThePagePromptly) {
  std::atomic<int> refused{0};
  nettest::Server insisting([&](int fd) {
    std::string hello = nettest::RecvN(fd, 2);
    if (hello.size() != 2 || hello[0] != 5) return;
    std::string methods = nettest::RecvN(fd, static_cast<unsigned char>(hello[1]));
    if (methods.find('\x02') != std::string::npos) return;  // the engine never offers a user name
    nettest::SendAll(fd, std::string("\x05\xFF", 2));
    ++refused;
  });
  std::string pictures = folder_ + "pictures";
  std::filesystem::create_directory(pictures);
  std::string text = "1|127.0.0.1|" + std::to_string(insisting.port()) + "|orv|s3cret|";
  ASSERT_TRUE(StartReady("about:blank", {"BRISEL_PROXY=" + text, "BRISEL_SNAPSHOT=" + pictures}));
  Navigate(Base() + "/test/brisel.html");
  EXPECT_TRUE(WaitFor([&] { return refused > 0; }, 20000));
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(pictures + "/page-1.png"); }, 20000));
  EXPECT_TRUE(RequestsFor("/test/brisel.html").empty());
}

}  // namespace
