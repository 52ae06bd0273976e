// Every address the terminal opens in the demo is served: the menus' pages
// (res\menu.json as the sign-in writes it), the system menu's pages of the
// server list (res\server.data), the sign-up page the login window opens
// (a fixed address), and every page those pages link to or pop up. Each is
// asked of the demo's services started here, on the ports the test got in
// place of the demo's fixed ones.
#include <gtest/gtest.h>
#include <httplib.h>

#include <deque>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "foundation/config_store.h"
#include "home/blog_clients.h"
#include "platform/kernel/kernel_utf.h"
#include "shell/goto_command.h"
#include "shell/login_dialog.h"
#include "shell/tests/login_test_support.h"
#include "tools/simbroker/http/sim_http_content.h"
#include "tools/simbroker/http/sim_http_services.h"
#include "tools/simbroker/http/sim_http_sign_up.h"

namespace served_addresses_test {

namespace {

using shelltest::BrokerageFolders;

// A reply of the loopback servers (a TLS handshake first for https).
constexpr time_t kReplySeconds = 20;

// The text of the first <name> element of a server list, "" when missing.
std::string Element(const std::string& text, const std::string& name) {
  const size_t open = text.find("<" + name + ">");
  if (open == std::string::npos) return "";
  const size_t from = open + name.size() + 2;
  const size_t close = text.find("</" + name + ">", from);
  return close == std::string::npos ? "" : text.substr(from, close - from);
}

// An address with its ::names completed as the frame completes menu and
// server-list addresses.
std::string Completed(const std::string& address, const std::string& names) {
  char text[2048] = {};
  std::snprintf(text, sizeof text, "%s", address.c_str());
  std::string cut = names;
  if (!cut.empty()) AppendUrlParams(text, sizeof text, cut.data());
  return text;
}

struct Parsed {
  std::string scheme, host, rest;
  int port = 0;
};

bool Parse(const std::string& address, Parsed* out) {
  static const std::regex form(R"(^(https?)://([^/:]+):(\d+)(/.*)?$)");
  std::smatch m;
  if (!std::regex_match(address, m, form)) return false;
  out->scheme = m[1];
  out->host = m[2];
  out->port = std::stoi(m[3]);
  out->rest = m[4].matched ? std::string(m[4]) : "/";
  return true;
}

// The addresses a page links to or pops up: goto::popwindow's last part and
// http(s) links, entities undone.
std::vector<std::string> LinksOf(const std::string& page) {
  std::vector<std::string> out;
  static const std::regex quoted(R"re((?:href|src|action)\s*=\s*"([^"]*)")re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), quoted); it != std::sregex_iterator(); ++it) {
    std::string link = (*it)[1];
    for (size_t at; (at = link.find("&amp;")) != std::string::npos;) link.replace(at, 5, "&");
    if (link.rfind("goto::popwindow::", 0) == 0) {
      const std::vector<std::string> parts = SplitGotoText(link);
      if (parts.size() >= 5) out.push_back(parts[4]);
    } else if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0) {
      out.push_back(link);
    }
  }
  return out;
}

TEST(ServedAddresses, EveryMenuLinkPopUpAndTheSignUpPageAnswers) {
  BrokerageFolders folders([](simhttp::SimHttpOptions& options) { options.signUpPort = 0; });
  ASSERT_TRUE(folders.Ok());
  simhttp::SimHttpServer& server = folders.Server();
  const std::string signUp = server.SignUpAddress();
  ASSERT_FALSE(signUp.empty());
  Parsed signUpSite;
  ASSERT_TRUE(Parse(signUp, &signUpSite));
  SetConfig("userid", "10001");
  SetConfig("sessionid", "abc");
  SetConfig("account", "demo");

  std::deque<std::pair<std::string, std::string>> queue;  // address, where it came from
  // The menus.
  const std::string menus = simhttp::BuildMenusJson(server.BaseUrl());
  static const std::regex url(R"re("url"\s*:\s*"([^"]*)")re");
  int menuPages = 0;
  for (auto it = std::sregex_iterator(menus.begin(), menus.end(), url); it != std::sregex_iterator(); ++it) {
    const std::vector<std::string> parts = SplitGotoText(std::string((*it)[1]));
    if (parts.size() < 3 || (parts[1] != "home" && parts[1] != "info")) continue;
    queue.push_back({Completed(parts[2], parts.size() > 3 ? parts[3] : ""), "menu " + std::string((*it)[1])});
    ++menuPages;
  }
  EXPECT_GE(menuPages, 8);
  // The system menu's pages of the server list.
  const std::string list = simhttp::BuildServerDirectory(server.Layout(), 0);
  for (const char* name : {"PCAbout", "PCChangePwd", "PCOrder", "PCTutorials"}) {
    const std::vector<std::string> parts = SplitGotoText("goto::" + Element(list, name));
    ASSERT_GE(parts.size(), 2u) << name;
    queue.push_back({Completed(parts[1], parts.size() > 2 ? parts[2] : ""), name});
  }
  // The login window's 注册 link (its scheme, port and path are the code's).
  Parsed fixed;
  ASSERT_TRUE(Parse(SignUpAddress(), &fixed));
  EXPECT_EQ(fixed.scheme, "https");
  EXPECT_EQ(fixed.host, "127.0.0.1");
  EXPECT_EQ(fixed.port, simhttp::kSimSignUpPort) << "the demo serves the sign-up page where the login window looks";
  queue.push_back({"https://127.0.0.1:" + std::to_string(signUpSite.port) + fixed.rest, "注册"});

  // The home page's 微博 sign-in: its sign-in pages (they send the browser
  // on with a redirect) and the pages they send it to.
  QqWeiboClient qq;
  qq.settings = DefaultQqWeiboSettings(server.Port());
  SinaWeiboClient sina;
  sina.settings = DefaultSinaWeiboSettings(server.Port());
  for (const std::u16string& address :
       {qq.BuildAuthorizeUrl(), qq.settings.redirectUrl, sina.BuildAuthorizeUrl(), sina.settings.redirectUrl})
    queue.push_back({WideToUtf8(address), "微博"});

  std::set<std::string> seen;
  while (!queue.empty() && seen.size() < 300) {
    const auto [address, from] = queue.front();
    queue.pop_front();
    if (!seen.insert(address).second) continue;
    SCOPED_TRACE(address + " (" + from + ")");
    Parsed p;
    ASSERT_TRUE(Parse(address, &p));
    EXPECT_EQ(p.host, "127.0.0.1");
    const bool secure = p.scheme == "https";
    ASSERT_EQ(p.port, secure ? signUpSite.port : server.Port());
    auto get = [&]() -> httplib::Result {
      if (secure) {
        httplib::SSLClient client(p.host, p.port);
        client.enable_server_certificate_verification(false);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(kReplySeconds, 0);
        return client.Get(p.rest.c_str());
      }
      httplib::Client client(p.host, p.port);
      client.set_connection_timeout(5, 0);
      client.set_read_timeout(kReplySeconds, 0);
      return client.Get(p.rest.c_str());
    };
    const httplib::Result reply = get();
    ASSERT_TRUE(reply);
    if (reply->status == 302) continue;  // a sign-in page passing the browser on
    EXPECT_EQ(reply->status, 200);
    EXPECT_FALSE(reply->body.empty());
    if (reply->get_header_value("Content-Type").rfind("text/html", 0) == 0)
      for (const std::string& link : LinksOf(reply->body)) queue.push_back({link, address});
  }
  EXPECT_TRUE(queue.empty()) << "more than 300 addresses";
  EXPECT_GT(seen.size(), 15u);
}

}  // namespace

}  // namespace served_addresses_test
