// The browser program behind real proxies: tinyproxy for HTTP (with basic
// authentication), dante for SOCKS5 and SOCKS4 (with and without a sign-in),
// and a scripted SOCKS5 listener that turns the sign-in down. The web engine
// cannot sign in to a SOCKS proxy itself: with a user name it goes through
// the program's relay, which does.
#include <mutex>

#include "browser/tests/brisel_program_fixture.h"
#include "foundation/tests/real_proxy.h"

namespace brisel_proxy_test {

namespace {

bool ProxiesInstalled() { return nettest::Installed(nettest::kTinyproxy) && nettest::Installed(nettest::kDanted); }
constexpr const char* kNoProxies = "tinyproxy or danted is not installed (tools/debian-packages.txt lists both)";
// A page whose proxy turns the sign-in down fails within this: below half
// the proxy handshake's own time-out (30 s), which a relay that did not pass
// the refusal on would leave the engine waiting for.
constexpr DWORD kPromptMs = 15000;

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
    bool relayed;
  };
  const Row rows[] = {
      {"SOCKS5 with a user name, through the relay", "1" + at + std::to_string(socks->port()) + "|orv|s3cret|",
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
    EXPECT_TRUE(WaitFor([&] { return row.proxy->Log().find(mark) != std::string::npos; }))
        << row.proxy->Log();
    EXPECT_EQ(BrowserLog().find("pages go through the relay") != std::string::npos, row.relayed) << BrowserLog();
    EndBrowser();
    std::filesystem::remove(LogPath());
    Server()->ClearRequests();
  }
}

// A SOCKS5 proxy that asks for a sign-in: the relay gives the user name and
// password, and dante checks them against the system's accounts. With the
// right password the page loads; with a wrong one it fails at once with the
// engine's error page, nothing reaches the page's server, and the trace
// says why.
TEST_F(BriselProgramTest, ASocksProxyWithASignInTakesTheUserNameAndPassword) {
  if (!nettest::Installed(nettest::kDanted)) GTEST_SKIP() << kNoProxies;
  if (!nettest::EnsureSocksUser("orvsocks", "s3cret")) GTEST_SKIP() << "needs root to make dante's user";
  auto socks = nettest::StartDante(nettest::FreePort(), true, true);
  ASSERT_TRUE(socks->ready()) << socks->Log();
  const std::string proxy = "1|127.0.0.1|" + std::to_string(socks->port()) + "|orvsocks|";
  std::string pictures = folder_ + "pictures";
  std::filesystem::create_directory(pictures);

  ASSERT_TRUE(StartReady("about:blank", {"BRISEL_PROXY=" + proxy + "s3cret|"}));
  Navigate(Base() + "/test/brisel.html?signed-in");
  ASSERT_TRUE(WaitScriptReady()) << socks->Log() << BrowserLog();
  EXPECT_FALSE(RequestsFor("/test/brisel.html").empty());
  EndBrowser();
  std::filesystem::remove(LogPath());
  Server()->ClearRequests();

  ASSERT_TRUE(StartReady("about:blank", {"BRISEL_PROXY=" + proxy + "wrong|", "BRISEL_SNAPSHOT=" + pictures}));
  Navigate(Base() + "/test/brisel.html?refused");
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(pictures + "/page-1.png"); }, kPromptMs));
  EXPECT_TRUE(WaitFor([&] { return BrowserLog().find("did not open") != std::string::npos; }))
      << BrowserLog();
  EXPECT_TRUE(RequestsFor("/test/brisel.html").empty());
}

// The relay offers the sign-in and gives the user name and password as the
// user set them; a proxy that turns them down fails the page promptly.
TEST_F(BriselProgramTest, ASocksProxyThatTurnsTheSignInDownFailsThePagePromptly) {
  std::atomic<int> refused{0};
  std::mutex lock;
  std::string credentials;
  nettest::Server refusing([&](int fd) {
    std::string hello = nettest::RecvN(fd, 2);
    if (hello.size() != 2 || hello[0] != 5) return;
    std::string methods = nettest::RecvN(fd, static_cast<unsigned char>(hello[1]));
    if (methods.find('\x02') == std::string::npos) return;
    nettest::SendAll(fd, std::string("\x05\x02", 2));
    std::string head = nettest::RecvN(fd, 2);
    if (head.size() != 2) return;
    std::string user = nettest::RecvN(fd, static_cast<unsigned char>(head[1]));
    std::string length = nettest::RecvN(fd, 1);
    if (length.size() != 1) return;
    std::string password = nettest::RecvN(fd, static_cast<unsigned char>(length[0]));
    {
      std::lock_guard<std::mutex> hold(lock);
      credentials = user + "/" + password;
    }
    nettest::SendAll(fd, std::string("\x01\x01", 2));
    ++refused;
  });
  std::string pictures = folder_ + "pictures";
  std::filesystem::create_directory(pictures);
  std::string text = "1|127.0.0.1|" + std::to_string(refusing.port()) + "|orv|s3cret|";
  ASSERT_TRUE(StartReady("about:blank", {"BRISEL_PROXY=" + text, "BRISEL_SNAPSHOT=" + pictures}));
  Navigate(Base() + "/test/brisel.html");
  EXPECT_TRUE(WaitFor([&] { return refused > 0; }));
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(credentials, "orv/s3cret");
  }
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(pictures + "/page-1.png"); }, kPromptMs));
  EXPECT_TRUE(RequestsFor("/test/brisel.html").empty());
  EXPECT_NE(BrowserLog().find("did not open"), std::string::npos) << BrowserLog();
}

}  // namespace

}  // namespace brisel_proxy_test
