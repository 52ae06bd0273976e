// The SOCKS relay without the web engine: a client speaks SOCKS5 without a
// sign-in to the relay, which opens the target through dante with the user
// name and password, or through scripted proxies that show what it sent.
// Who may use it: the user's own sockets only (another local user, played
// by a forked child as root, is turned away), a bounded number at once, and
// none that stays quiet.
#include "browser/brisel_relay.h"

#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/tests/real_proxy.h"
#include "platform/kernel/debug_sink.h"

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

const std::string kGreeting("\x05\x01\x00", 3);
const std::string kRefusal("\x05\xFF", 2);
// A CONNECT target the scripted SOCKS4 proxy grants without going anywhere.
const std::string kAnywhere = std::string("\x01\x7F\x00\x00\x01", 5) + PortBytes(9);

// A SOCKS4 proxy of the test that records every byte it receives, grants
// every request, then answers each line with the line and "!" until the
// relay closes the tunnel.
class RecordingSocks4 {
 public:
  RecordingSocks4() : server_([this](int fd) { Run(fd); }) {}
  int port() const { return server_.port(); }
  int accepted() const { return server_.accepted(); }
  std::string Received() { return received_.Get(); }

 private:
  void Run(int fd) {
    std::string head = nettest::RecvN(fd, 8);
    received_.Append(head);
    if (head.size() != 8) return;
    std::string user = nettest::RecvUntil(fd, std::string(1, '\0'));
    received_.Append(user);
    nettest::SendAll(fd, std::string("\x00\x5A\x00\x00\x00\x00\x00\x00", 8));
    for (;;) {
      std::string line = nettest::RecvUntil(fd, "\n", 120000);
      received_.Append(line);
      if (line.empty() || line.back() != '\n' || !nettest::SendAll(fd, line + "!")) return;
    }
  }

  nettest::Box received_;
  nettest::Server server_;  // last: its scripts use received_
};

// True when a line goes through the tunnel on fd and comes back answered.
bool Echoes(int fd, const std::string& text) {
  return nettest::SendAll(fd, text + "\n") && nettest::RecvN(fd, text.size() + 2) == text + "\n!";
}

// A connection the relay turns down: it greets, reads the answer and sees
// the relay close.
bool TurnedDown(int fd) {
  nettest::SendAll(fd, kGreeting);
  return nettest::RecvN(fd, 2) == kRefusal && nettest::PeerClosed(fd, 5000);
}

uid_t UnusedId() {
  for (uid_t id = 54321; id < 60000; ++id) {
    if (!getpwuid(id) && !getgrgid(id)) return id;
  }
  return 0;
}

// Runs attempt in a forked child that has become another user (uid and gid
// id, no supplementary groups). The child only makes system calls; its exit
// code is the answer (0-125), 126 when it could not drop to the user.
int AsAnotherUser(uid_t id, const std::function<int()>& attempt) {
  pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0 || geteuid() != id) _exit(126);
    _exit(attempt());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// The other user's try, in the child (system calls only): it connects to
// the relay and sends the greeting, the CONNECT request and a line at once,
// as a client that does not wait for answers would. 0 when the relay
// answered 05 FF and closed; 1 no connection; 2 another answer; 3 more bytes
// or no close.
int KnockOnTheRelay(int relayPort, const char* bytes, size_t length) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(relayPort));
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
  if (::send(fd, bytes, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) return 1;
  unsigned char answer[2];
  size_t got = 0;
  while (got < 2) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return 2;
    const ssize_t n = ::recv(fd, answer + got, 2 - got, 0);
    if (n <= 0) return 2;
    got += static_cast<size_t>(n);
  }
  if (answer[0] != 0x05 || answer[1] != 0xFF) return 2;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 10000) <= 0) return 3;
  unsigned char more = 0;
  const int closed = ::recv(fd, &more, 1, 0) <= 0 ? 0 : 3;  // an end or a reset
  ::close(fd);
  return closed;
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


// The owner of the far end is read from the row of the peer's own socket:
// not from the relay's end of the same connection (which is this user's),
// nor from a closing socket's stub. Rows as a little-endian machine's
// kernel prints them; the peer is 127.0.0.1:40000, the relay 127.0.0.1:35000.
TEST(BriselRelay, FindsTheOwnerOfTheFarEndInTheKernelsTable) {
  auto row = [](const char* local, const char* remote, const char* state, const char* uid, const char* inode) {
    return std::string("   7: ") + local + " " + remote + " " + state +
           " 00000000:00000000 00:00000000 00000000  " + uid + "        0 " + inode +
           " 1 0000000000000000 20 4 30 10 -1\n";
  };
  const char* peer4 = "0100007F:9C40";
  const char* relay4 = "0100007F:88B8";
  const char* peer6 = "0000000000000000FFFF00000100007F:9C40";
  const char* relay6 = "0000000000000000FFFF00000100007F:88B8";
  const std::string header =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  const std::string relaysEnd = row(relay4, peer4, "01", "0", "2001");
  struct Case {
    const char* name;
    std::string table;
    bool found;
    uid_t owner;
  } cases[] = {
      {"the peer's IPv4 socket beside the relay's end", header + relaysEnd + row(peer4, relay4, "01", "1000", "2002"),
       true, 1000},
      {"the peer's IPv6 socket with mapped addresses", header + row(peer6, relay6, "01", "1001", "2003"), true, 1001},
      {"only the relay's end", header + relaysEnd, false, 0},
      {"the peer's socket closing (a stub without an owner)", header + row(peer4, relay4, "06", "0", "0"), false, 0},
      {"another peer port", header + row("0100007F:9C41", relay4, "01", "1000", "2004"), false, 0},
      {"another relay port", header + row(peer4, "0100007F:88B9", "01", "1000", "2005"), false, 0},
      {"a cut row", header + "   7: 0100007F:9C40 0100007F:88B8 01 00000000:00000000\n", false, 0},
      {"an empty table", "", false, 0},
  };
  sockaddr_in peer{}, relay{};
  peer.sin_family = relay.sin_family = AF_INET;
  peer.sin_addr.s_addr = relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  peer.sin_port = htons(40000);
  relay.sin_port = htons(35000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uid_t owner = 4242;
    EXPECT_EQ(FindLoopbackPeerOwner(c.table, peer, relay, &owner), c.found);
    if (c.found) {
      EXPECT_EQ(owner, c.owner);
    }
  }
}

// A loopback connection of this process: a listener like the relay's on
// 127.0.0.1, a client of either family, and the listener's end of it.
struct Loopback {
  int listener = -1, client = -1, accepted = -1;
  sockaddr_in peer{}, local{};  // as the relay sees them at its accept
  bool Open(bool mapped) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return false;
    if (mapped) {
      client = ::socket(AF_INET6, SOCK_STREAM, 0);
      sockaddr_in6 to{};
      to.sin6_family = AF_INET6;
      to.sin6_port = at.sin_port;
      ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
      if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
    } else {
      client = ::socket(AF_INET, SOCK_STREAM, 0);
      if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return false;
    }
    size = sizeof peer;
    accepted = ::accept(listener, reinterpret_cast<sockaddr*>(&peer), &size);
    size = sizeof local;
    return accepted >= 0 && ::getsockname(accepted, reinterpret_cast<sockaddr*>(&local), &size) == 0;
  }
  ~Loopback() {
    for (int fd : {client, accepted, listener})
      if (fd >= 0) ::close(fd);
  }
};

bool MakesIpv6Sockets() {
  const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (probe >= 0) ::close(probe);
  return probe >= 0;
}

// The kernel is asked for the one socket at the far end: it names this
// user for an IPv4 socket and for an IPv6 socket that came by the mapped
// address, and knows no socket once the peer has closed its end or for a
// port nobody connected from. The tables agree on every case.
TEST(BriselRelay, AsksTheKernelForTheOwnerOfTheFarEnd) {
  struct Case {
    const char* name;
    bool mapped;
    bool closedFirst;  // the peer closes its socket before the lookup
    bool otherPort;    // the lookup names a port nobody connected from
    PeerOwnerSource source;
  } cases[] = {
      {"an IPv4 socket", false, false, false, PeerOwnerSource::kKernelQuery},
      {"an IPv6 socket by the mapped address", true, false, false, PeerOwnerSource::kKernelQuery},
      {"an IPv4 socket closed before the lookup", false, true, false, PeerOwnerSource::kNone},
      {"an IPv6 socket closed before the lookup", true, true, false, PeerOwnerSource::kNone},
      {"a port nobody connected from", false, false, true, PeerOwnerSource::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mapped && !MakesIpv6Sockets()) continue;
    Loopback connection;
    ASSERT_TRUE(connection.Open(c.mapped));
    if (c.closedFirst) {
      ::close(connection.client);
      connection.client = -1;
    }
    sockaddr_in peer = connection.peer;
    if (c.otherPort) peer.sin_port = htons(static_cast<uint16_t>(ntohs(peer.sin_port) ^ 1));
    uid_t owner = 4242;
    EXPECT_EQ(LookUpLoopbackPeerOwner(peer, connection.local, &owner), c.source);
    uid_t fromTables = 4242;
    EXPECT_EQ(ReadLoopbackPeerOwnerFromTables(peer, connection.local, &fromTables),
              c.source != PeerOwnerSource::kNone);
    if (c.source != PeerOwnerSource::kNone) {
      EXPECT_EQ(owner, ::geteuid());
      EXPECT_EQ(fromTables, ::geteuid());
    }
  }
}

// Where no netlink socket may be opened (a forked child whose system-call
// filter refuses them), the question is refused and the tables answer, for
// both families. The child answers with its exit code: 0 as expected, 1 the
// kernel still answered, 2 the tables found nothing, 3 another owner, 126
// no filter.
TEST(BriselRelay, ReadsTheTablesWhereTheKernelRefusesTheQuestion) {
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "mapped IPv6" : "IPv4");
    if (mapped && !MakesIpv6Sockets()) continue;
    Loopback connection;
    ASSERT_TRUE(connection.Open(mapped));
    const pid_t pid = ::fork();
    if (pid == 0) {
      sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 3),
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_NETLINK, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
      if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(126);
      uid_t owner = 4242;
      if (AskKernelForLoopbackPeerOwner(connection.peer, connection.local, &owner) != -1) _exit(1);
      if (LookUpLoopbackPeerOwner(connection.peer, connection.local, &owner) != PeerOwnerSource::kTables) _exit(2);
      _exit(owner == ::geteuid() ? 0 : 3);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 126) GTEST_SKIP() << "no system-call filter here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// The user's own sockets are served whether they are IPv4 sockets or IPv6
// sockets that reach the relay by the mapped IPv4 address.
TEST(BriselRelay, ServesTheUsersOwnSocketsOfEitherFamily) {
  const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (probe < 0) GTEST_SKIP() << "this machine makes no IPv6 sockets";
  ::close(probe);
  RecordingSocks4 upstream;
  BriselSocksRelay relay(Upstream(kProxySocks4, upstream.port(), "orv", "unused"));
  const int port = relay.Start();
  ASSERT_GT(port, 0);
  int fd = -1;
  ASSERT_EQ(Connect(port, kAnywhere, &fd), 0);
  EXPECT_TRUE(Echoes(fd, "four"));
  ::close(fd);

  fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 mapped{};
  mapped.sin6_family = AF_INET6;
  mapped.sin6_port = htons(static_cast<uint16_t>(port));
  ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr), 1);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped), 0);
  nettest::SendAll(fd, kGreeting);
  ASSERT_EQ(nettest::RecvN(fd, 2), std::string("\x05\x00", 2));
  nettest::SendAll(fd, std::string("\x05\x01\x00", 3) + kAnywhere);
  ASSERT_EQ(nettest::RecvN(fd, 10).substr(0, 2), std::string("\x05\x00", 2));
  EXPECT_TRUE(Echoes(fd, "six"));
  ::close(fd);
  relay.Stop();
  EXPECT_EQ(relay.Served(), 2);
}

// Another local user finds the port and tries to go through the user's
// proxy while the user's own tunnel carries data: it gets 05 FF and the
// connection closes, the proxy never hears of it, and the trace says whose
// socket it was. Needs root to play the other user.
TEST(BriselRelay, TurnsAnotherUserAwayWhileServingTheUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play a second local user (run the suite as root)";
  const uid_t other = UnusedId();
  ASSERT_NE(0u, other);
  RecordingSocks4 upstream;
  BriselSocksRelay relay(Upstream(kProxySocks4, upstream.port(), "orv", "unused"));
  const int port = relay.Start();
  ASSERT_GT(port, 0);
  int mine = -1;
  ASSERT_EQ(Connect(port, kAnywhere, &mine), 0);
  ASSERT_TRUE(Echoes(mine, "mine"));

  DebugCapture capture;
  ASSERT_TRUE(nettest::SendAll(mine, "while the other knocks\n"));
  const std::string knock = kGreeting + std::string("\x05\x01\x00", 3) + kAnywhere + "stranger\n";
  EXPECT_EQ(0, AsAnotherUser(other, [&] { return KnockOnTheRelay(port, knock.data(), knock.size()); }));
  EXPECT_EQ(nettest::RecvN(mine, 24), "while the other knocks\n!");
  EXPECT_TRUE(capture.Contains("its socket belongs to user " + std::to_string(other))) << capture.Text();

  // The user's tunnel and a new one both still work.
  EXPECT_TRUE(Echoes(mine, "still mine"));
  int again = -1;
  ASSERT_EQ(Connect(port, kAnywhere, &again), 0);
  EXPECT_TRUE(Echoes(again, "again"));
  ::close(again);
  ::close(mine);
  relay.Stop();
  EXPECT_EQ(relay.Served(), 2);
  EXPECT_EQ(upstream.accepted(), 2);
  EXPECT_EQ(upstream.Received().find("stranger"), std::string::npos) << upstream.Received();
}

// More connections than the cap at once: each extra one is turned down at
// once with 05 FF (it does not wait for a free place), the open tunnels keep
// working, and once one closes the relay serves a new one.
TEST(BriselRelay, TurnsDownConnectionsPastTheCapAtOnceAndServesAgainOnceOneCloses) {
  RecordingSocks4 upstream;
  BriselSocksRelay relay(Upstream(kProxySocks4, upstream.port(), "orv", "unused"));
  const int port = relay.Start();
  ASSERT_GT(port, 0);
  std::vector<int> open;
  for (int i = 0; i < BriselSocksRelay::kMaxConnections; ++i) {
    int fd = -1;
    ASSERT_EQ(Connect(port, kAnywhere, &fd), 0) << "connection " << i;
    open.push_back(fd);
  }
  DebugCapture capture;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const long long start = nettest::NowMs();
    const int fd = nettest::ConnectLoopback(port);
    EXPECT_TRUE(TurnedDown(fd));
    EXPECT_LT(nettest::NowMs() - start, 5000);
    ::close(fd);
  }
  EXPECT_TRUE(capture.Contains(std::to_string(BriselSocksRelay::kMaxConnections) + " connections are open already"))
      << capture.Text();
  // Past the cap no owner is looked up: another user's knock is turned down
  // for the cap, not for its owner.
  if (geteuid() == 0) {
    const uid_t other = UnusedId();
    EXPECT_EQ(0, AsAnotherUser(other, [&] { return KnockOnTheRelay(port, kGreeting.data(), kGreeting.size()); }));
    EXPECT_FALSE(capture.Contains("its socket belongs to user")) << capture.Text();
  }
  EXPECT_EQ(upstream.accepted(), BriselSocksRelay::kMaxConnections);
  EXPECT_TRUE(Echoes(open.front(), "first"));
  EXPECT_TRUE(Echoes(open.back(), "last"));

  ::close(open.back());
  open.pop_back();
  EXPECT_TRUE(nettest::WaitFor([&] {
    int fd = -1;
    if (Connect(port, kAnywhere, &fd) == 0) {
      open.push_back(fd);
      return true;
    }
    ::close(fd);
    return false;
  }));
  EXPECT_TRUE(Echoes(open.back(), "served again"));
  for (int fd : open) ::close(fd);
  relay.Stop();
  EXPECT_EQ(relay.Served(), BriselSocksRelay::kMaxConnections + 1);
}

// A connection that sends nothing, and one that greets but asks for
// nothing, are closed once the bound has passed, not before, and the proxy
// never hears of them.
TEST(BriselRelay, ClosesAConnectionThatSendsNoRequest) {
  RecordingSocks4 upstream;
  BriselSocksRelay relay(Upstream(kProxySocks4, upstream.port(), "orv", "unused"));
  const int port = relay.Start();
  ASSERT_GT(port, 0);
  DebugCapture capture;
  const long long start = nettest::NowMs();
  const int quiet = nettest::ConnectLoopback(port);
  const int greeted = nettest::ConnectLoopback(port);
  nettest::SendAll(greeted, kGreeting);
  ASSERT_EQ(nettest::RecvN(greeted, 2), std::string("\x05\x00", 2));
  for (int fd : {quiet, greeted}) {
    EXPECT_TRUE(nettest::PeerClosed(fd, BriselSocksRelay::kRequestLimitMs + 10000));
    EXPECT_GE(nettest::NowMs() - start, BriselSocksRelay::kRequestLimitMs - 50);
    ::close(fd);
  }
  EXPECT_TRUE(capture.Contains("sent no complete request")) << capture.Text();
  EXPECT_EQ(upstream.accepted(), 0);
}

}  // namespace

}  // namespace brisel_relay_test
