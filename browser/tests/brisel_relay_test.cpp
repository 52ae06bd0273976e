// The SOCKS relay without the web engine: a client speaks SOCKS5 without a
// sign-in to the relay, which opens the target through dante with the user
// name and password, or through scripted proxies that show what it sent.
#include "browser/brisel_relay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "foundation/tests/real_proxy.h"

namespace brisel_relay_test {

namespace {

ProxyFields Upstream(int type, int port, const char* user, const char* password) {
  ProxyFields f;
  f.type = type;
  std::snprintf(f.address, sizeof f.address, "127.0.0.1");
  f.port = port;
  std::snprintf(f.user, sizeof f.user, "%s", user);
  std::snprintf(f.password, sizeof f.password, "%s", password);
  return f;
}

std::string PortBytes(int port) { return std::string{char(port >> 8), char(port & 0xFF)}; }

// Greets the relay without a sign-in and asks for target; the relay's
// reply code (-1: no reply). The connection stays open in *fd.
int Connect(int relayPort, const std::string& target, int* fd) {
  *fd = nettest::ConnectLoopback(relayPort);
  if (*fd < 0) return -1;
  nettest::SendAll(*fd, std::string("\x05\x01\x00", 3));
  if (nettest::RecvN(*fd, 2) != std::string("\x05\x00", 2)) return -1;
  nettest::SendAll(*fd, std::string("\x05\x01\x00", 3) + target);
  std::string reply = nettest::RecvN(*fd, 10);
  return reply.size() == 10 ? static_cast<unsigned char>(reply[1]) : -1;
}

// A server that answers every line with the line and "!".
nettest::Server Echo() {
  return nettest::Server([](int fd) {
    std::string line = nettest::RecvUntil(fd, "\n");
    if (!line.empty()) nettest::SendAll(fd, line + "!");
  });
}

TEST(BriselRelay, SignsInToDanteForTheEngine) {
  if (!nettest::Installed(nettest::kDanted)) GTEST_SKIP() << "danted is not installed";
  if (!nettest::EnsureSocksUser("orvsocks", "s3cret")) GTEST_SKIP() << "needs root to make dante's user";
  auto dante = nettest::StartDante(nettest::FreePort(), true, true);
  ASSERT_TRUE(dante->ready()) << dante->Log();
  nettest::Server echo = Echo();
  const std::string ipv4 = std::string("\x01\x7F\x00\x00\x01", 5) + PortBytes(echo.port());
  const std::string name = std::string("\x03\x09", 2) + "127.0.0.1" + PortBytes(echo.port());
  struct Row {
    const char* name;
    const char* password;
    std::string target;
    int code;
  } rows[] = {
      {"the right password, an IPv4 target", "s3cret", ipv4, 0},
      {"the right password, a named target", "s3cret", name, 0},
      {"a wrong password", "wrong", ipv4, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BriselSocksRelay relay(Upstream(kProxySocks5, dante->port(), "orvsocks", row.password));
    const int port = relay.Start();
    ASSERT_GT(port, 0);
    int fd = -1;
    EXPECT_EQ(Connect(port, row.target, &fd), row.code) << dante->Log();
    if (row.code == 0) {
      nettest::SendAll(fd, "hello\n");
      EXPECT_EQ(nettest::RecvN(fd, 7), "hello\n!");
    } else {
      EXPECT_TRUE(nettest::PeerClosed(fd, 5000));
    }
    ::close(fd);
    relay.Stop();
  }
}

TEST(BriselRelay, GivesTheUserNameToASocks4ProxyAndRefusesWhatItCannotServe) {
  nettest::Server echo = Echo();
  std::string seen;
  std::mutex lock;
  // A SOCKS4 proxy that records the user id and connects nowhere: it answers
  // granted, then echoes itself.
  nettest::Server socks4([&](int fd) {
    std::string head = nettest::RecvN(fd, 8);
    if (head.size() != 8) return;
    std::string user = nettest::RecvUntil(fd, std::string(1, '\0'));
    {
      std::lock_guard<std::mutex> hold(lock);
      seen = user;
    }
    nettest::SendAll(fd, std::string("\x00\x5A\x00\x00\x00\x00\x00\x00", 8));
    std::string line = nettest::RecvUntil(fd, "\n");
    nettest::SendAll(fd, line + "!");
  });
  BriselSocksRelay relay(Upstream(kProxySocks4, socks4.port(), "orv", "unused"));
  const int port = relay.Start();
  ASSERT_GT(port, 0);
  int fd = -1;
  ASSERT_EQ(Connect(port, std::string("\x01\x7F\x00\x00\x01", 5) + PortBytes(echo.port()), &fd), 0);
  nettest::SendAll(fd, "four\n");
  EXPECT_EQ(nettest::RecvN(fd, 6), "four\n!");
  ::close(fd);
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(seen.substr(0, 3), "orv");
  }

  // An IPv6 target and a command other than CONNECT are answered with
  // their failure codes, and a greeting without "no sign-in" is turned down.
  ASSERT_EQ(Connect(port, std::string("\x04", 1) + std::string(16, '\0') + PortBytes(80), &fd), 8);
  ::close(fd);
  fd = nettest::ConnectLoopback(port);
  nettest::SendAll(fd, std::string("\x05\x01\x00\x05\x02\x00\x01\x7F\x00\x00\x01", 11) + PortBytes(80));
  EXPECT_EQ(nettest::RecvN(fd, 4), std::string("\x05\x00\x05\x07", 4));
  ::close(fd);
  fd = nettest::ConnectLoopback(port);
  nettest::SendAll(fd, std::string("\x05\x01\x02", 3));
  EXPECT_EQ(nettest::RecvN(fd, 2), std::string("\x05\xFF", 2));
  EXPECT_TRUE(nettest::PeerClosed(fd, 5000));
  ::close(fd);
  relay.Stop();
  EXPECT_EQ(relay.Served(), 4);
}

}  // namespace

}  // namespace brisel_relay_test
