#include "browser/brisel_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "foundation/proxy_handshake.h"
#include "platform/kernel/debug_sink.h"

namespace {

constexpr int kStepMs = 200;  // threads look at the running flag this often
constexpr size_t kPipeBytes = 16384;
constexpr size_t kTableLimit = 64u << 20;  // a kernel table longer than this is not read to its end

void Trace(const std::string& text) { OutputDebugStringA(("brisel relay: " + text + "\n").c_str()); }

// Waits until fd is readable or the time is up; false on time-out, an error
// or a stop.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& running) {
  while (running) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kStepMs)));
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) return false;
  }
  return false;
}

// Reads exactly length bytes before the deadline.
bool ReadExactly(int fd, void* buffer, size_t length, std::chrono::steady_clock::time_point deadline,
                 const std::atomic<bool>& running) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < length) {
    if (!WaitReadable(fd, deadline, running)) return false;
    const ssize_t n = ::recv(fd, out + got, length - got, 0);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t length) {
  const auto* in = static_cast<const unsigned char*>(data);
  size_t sent = 0;
  while (sent < length) {
    const ssize_t n = ::send(fd, in + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A SOCKS5 reply with the given code and an empty IPv4 bound address.
bool Reply(int fd, unsigned char code) {
  const unsigned char reply[] = {0x05, code, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
  return WriteAll(fd, reply, sizeof reply);
}

// Reads the engine's greeting and CONNECT request. True with the target's
// host text and port; on a request it cannot serve it answers the failure
// itself and returns false.
bool ReadRequest(int fd, std::string* host, int* port, std::chrono::steady_clock::time_point deadline,
                 const std::atomic<bool>& running) {
  unsigned char head[2];
  if (!ReadExactly(fd, head, 2, deadline, running) || head[0] != 0x05) return false;
  unsigned char methods[255];
  if (!ReadExactly(fd, methods, head[1], deadline, running)) return false;
  if (std::memchr(methods, 0x00, head[1]) == nullptr) {
    const unsigned char none[] = {0x05, 0xFF};
    WriteAll(fd, none, sizeof none);
    return false;
  }
  const unsigned char noSignIn[] = {0x05, 0x00};
  if (!WriteAll(fd, noSignIn, sizeof noSignIn)) return false;
  unsigned char request[4];
  if (!ReadExactly(fd, request, 4, deadline, running) || request[0] != 0x05) return false;
  if (request[1] != 0x01) {  // CONNECT only
    Reply(fd, 0x07);
    return false;
  }
  if (request[3] == 0x01) {
    unsigned char address[4];
    if (!ReadExactly(fd, address, 4, deadline, running)) return false;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, address, text, sizeof text);
    *host = text;
  } else if (request[3] == 0x03) {
    unsigned char length = 0;
    char name[256] = {};
    if (!ReadExactly(fd, &length, 1, deadline, running) || length == 0 ||
        !ReadExactly(fd, name, length, deadline, running))
      return false;
    *host = std::string(name, length);
  } else {
    Reply(fd, 0x08);  // IPv6 targets: the proxies are reached by IPv4
    return false;
  }
  unsigned char portBytes[2];
  if (!ReadExactly(fd, portBytes, 2, deadline, running)) return false;
  *port = portBytes[0] << 8 | portBytes[1];
  return *port > 0;
}

// Copies bytes both ways until one side ends or the relay stops.
void Pump(int a, int b, const std::atomic<bool>& running) {
  unsigned char buffer[kPipeBytes];
  while (running) {
    pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    const int r = ::poll(p, 2, kStepMs);
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if ((p[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !WriteAll(p[1 - i].fd, buffer, static_cast<size_t>(n))) return;
    }
  }
}

// Turns a connection down before reading anything from it: the SOCKS5
// answer that no method is acceptable, then close. What the client already
// sent is read and dropped first, so that the close does not reset the
// connection before the answer is read.
void Refuse(int fd) {
  const unsigned char none[] = {0x05, 0xFF};
  (void)::send(fd, none, sizeof none, MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(fd, SHUT_WR);
  unsigned char sink[1024];
  for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
  ::close(fd);
}

// The whole text of a file of /proc (their sizes are not known ahead).
bool ReadTable(const char* path, std::string* text) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > kTableLimit) break;
  }
  ::close(fd);
  return ok;
}

std::string Endpoint(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

// An address and port as the kernel's tables print them: the address's
// 32-bit words in host order, then the port, in upper-case hexadecimal.
std::string TableAddress(const sockaddr_in& a, bool mapped) {
  char text[48];
  if (!mapped) {
    std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(a.sin_addr.s_addr), ntohs(a.sin_port));
  } else {
    unsigned char bytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    std::memcpy(bytes + 12, &a.sin_addr.s_addr, 4);
    uint32_t words[4];
    std::memcpy(words, bytes, sizeof words);
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", static_cast<unsigned>(words[0]),
                  static_cast<unsigned>(words[1]), static_cast<unsigned>(words[2]), static_cast<unsigned>(words[3]),
                  ntohs(a.sin_port));
  }
  return text;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

bool Digits(std::string_view text) {
  return !text.empty() && text.size() <= 10 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One question to the kernel on the sock_diag socket fd: the TCP socket of
// the family (AF_INET6: with mapped IPv4 addresses) whose own address is
// self and whose remote address is far. 1 with its owner and state, 0 when
// there is none, -1 when the question is not answered.
int AskForSocket(int fd, int family, const sockaddr_in& self, const sockaddr_in& far, uid_t* owner, int* state) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = static_cast<__u32>(family);
  inet_diag_req_v2& r = message.request;
  r.sdiag_family = static_cast<__u8>(family);
  r.sdiag_protocol = IPPROTO_TCP;
  r.idiag_states = ~0u;
  r.id.idiag_sport = self.sin_port;  // network order, as the kernel wants them
  r.id.idiag_dport = far.sin_port;
  r.id.idiag_cookie[0] = r.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  if (family == AF_INET) {
    r.id.idiag_src[0] = self.sin_addr.s_addr;
    r.id.idiag_dst[0] = far.sin_addr.s_addr;
  } else {
    r.id.idiag_src[2] = r.id.idiag_dst[2] = htonl(0xFFFF);
    r.id.idiag_src[3] = self.sin_addr.s_addr;
    r.id.idiag_dst[3] = far.sin_addr.s_addr;
  }
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  ssize_t sent;
  do {
    sent = ::sendto(fd, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
  } while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(sizeof message)) return -1;
  alignas(nlmsghdr) char answer[8192];
  ssize_t got;
  do {
    got = ::recv(fd, answer, sizeof answer, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return -1;
  int size = static_cast<int>(got);
  for (auto* h = reinterpret_cast<nlmsghdr*>(answer); NLMSG_OK(h, size); h = NLMSG_NEXT(h, size)) {
    if (h->nlmsg_seq != message.header.nlmsg_seq) continue;
    if (h->nlmsg_type == NLMSG_ERROR) {
      // ENOENT: no such socket; any other error: the question is not answered here.
      const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
      return h->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT ? 0 : -1;
    }
    if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) continue;
    const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
    if (m->id.idiag_sport != self.sin_port || m->id.idiag_dport != far.sin_port) continue;
    *owner = static_cast<uid_t>(m->idiag_uid);
    *state = m->idiag_state;
    return 1;
  }
  return 0;
}

}  // namespace

BriselSocksRelay::BriselSocksRelay(const ProxyFields& upstream) : upstream_(upstream) {}

BriselSocksRelay::~BriselSocksRelay() { Stop(); }

int BriselSocksRelay::Start() {
  if (running_ || listener_ >= 0) return 0;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Trace("no socket: " + std::string(std::strerror(errno)));
    return 0;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    Trace("cannot listen on 127.0.0.1: " + std::string(std::strerror(errno)));
    ::close(fd);
    return 0;
  }
  listener_ = fd;
  address_ = address;
  running_ = true;
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return ntohs(address.sin_port);
}

void BriselSocksRelay::Stop() {
  running_ = false;
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock<std::mutex> hold(lock_);
  ended_.wait(hold, [this] { return active_ == 0; });
}

void BriselSocksRelay::AcceptLoop() {
  while (running_) {
    pollfd p{listener_, POLLIN, 0};
    const int r = ::poll(&p, 1, kStepMs);
    if (r <= 0) continue;
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int client = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    if (client < 0) continue;
    // The cap first: a connection past it is turned down without a lookup.
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (active_ >= kMaxConnections) {
        Trace("refused the connection from " + Endpoint(peer) + ": " + std::to_string(kMaxConnections) +
              " connections are open already");
        Refuse(client);
        continue;
      }
      ++active_;
    }
    std::string why;
    if (!Admit(peer, &why)) {
      Trace("refused the connection from " + Endpoint(peer) + ": " + why);
      Refuse(client);
      std::lock_guard<std::mutex> hold(lock_);
      --active_;
      ended_.notify_all();
      continue;
    }
    try {
      std::thread([this, client] {
        Serve(client);
        ::close(client);
        std::lock_guard<std::mutex> hold(lock_);
        --active_;
        ended_.notify_all();
      }).detach();
      ++served_;
    } catch (const std::system_error& e) {
      Trace("refused the connection from " + Endpoint(peer) + ": no thread for it (" + e.what() + ")");
      Refuse(client);
      std::lock_guard<std::mutex> hold(lock_);
      --active_;
      ended_.notify_all();
    }
  }
  ::close(listener_);
  listener_ = -1;
}

bool BriselSocksRelay::Admit(const sockaddr_in& peer, std::string* why) const {
  uid_t owner = 0;
  if (LookUpLoopbackPeerOwner(peer, address_, &owner) == PeerOwnerSource::kNone) {
    *why = "the owner of its socket cannot be established (the kernel knows no such connection)";
    return false;
  }
  if (owner != ::geteuid()) {
    *why = "its socket belongs to user " + std::to_string(owner) + ", not to this user (" +
           std::to_string(::geteuid()) + ")";
    return false;
  }
  return true;
}

void BriselSocksRelay::Serve(int client) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestLimitMs);
  std::string host;
  int port = 0;
  if (!ReadRequest(client, &host, &port, deadline, running_)) {
    if (running_ && std::chrono::steady_clock::now() >= deadline)
      Trace("closed a connection that sent no complete request within " + std::to_string(kRequestLimitMs / 1000) +
            " s");
    return;
  }
  TunnelContext context;
  context.running = &running_;
  SOCKET upstream = INVALID_SOCKET;
  if (OpenTunnel(upstream_, host.c_str(), port, context, &upstream) != kTunnelOk) {
    Trace("the proxy " + std::string(upstream_.address) + ":" + std::to_string(upstream_.port) + " did not open " +
          host + ":" + std::to_string(port) + " (unreachable, or it refused the user name and password)");
    Reply(client, 0x01);
    return;
  }
  if (Reply(client, 0x00)) Pump(client, upstream, running_);
  CloseSocket(upstream);
}

int AskKernelForLoopbackPeerOwner(const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return -1;
  const timeval limit{1, 0};  // the kernel answers while the request is sent; this only bounds a surprise
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // An IPv4 socket first, then an IPv6 socket that reached the relay by the
  // mapped address: each is one lookup in the kernel's table of connections.
  int result = 0;
  bool known = false;  // the kernel named a socket of that pair, in whatever state
  for (const int family : {AF_INET, AF_INET6}) {
    uid_t uid = 0;
    int state = 0;
    const int asked = AskForSocket(fd, family, peer, local, &uid, &state);
    if (asked < 0) {
      result = -1;
      break;
    }
    if (asked == 1 && state == TCP_ESTABLISHED) {
      *owner = uid;
      result = 1;
      break;
    }
    known = known || asked == 1;
  }
  // No socket at all, and the kernel has not named any socket yet in this
  // process: the relay's own end of the connection, which exists while the
  // relay holds it, is asked for as well. A kernel that does not know that
  // one either answers no TCP questions here (no TCP diagnostics): the
  // question counts as refused. Once it has named a socket, its "none" holds
  // (a peer that closed at once costs no read of the tables).
  static std::atomic<bool> answers{false};
  if (result == 1 || known) answers = true;
  uid_t uid = 0;
  int state = 0;
  if (result == 0 && !answers) {
    if (AskForSocket(fd, AF_INET, local, peer, &uid, &state) == 1) {
      answers = true;
    } else {
      result = -1;
    }
  }
  ::close(fd);
  return result;
}

bool ReadLoopbackPeerOwnerFromTables(const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner) {
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::string table;
    if (ReadTable(path, &table) && FindLoopbackPeerOwner(table, peer, local, owner)) return true;
  }
  return false;
}

PeerOwnerSource LookUpLoopbackPeerOwner(const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner) {
  switch (AskKernelForLoopbackPeerOwner(peer, local, owner)) {
    case 1:
      return PeerOwnerSource::kKernelQuery;
    case 0:
      return PeerOwnerSource::kNone;
    default:
      return ReadLoopbackPeerOwnerFromTables(peer, local, owner) ? PeerOwnerSource::kTables : PeerOwnerSource::kNone;
  }
}

bool FindLoopbackPeerOwner(std::string_view table, const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner) {
  // A row: "sl: local remote state tx:rx tr:when retransmits uid timeout
  // inode ...". Only an established socket counts: a closing one's row may
  // be a stub with the owner 0 and no inode.
  const std::string peer4 = TableAddress(peer, false), local4 = TableAddress(local, false);
  const std::string peer6 = TableAddress(peer, true), local6 = TableAddress(local, true);
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    const std::string_view line = table.substr(start, end - start);
    start = end + 1;
    std::string_view fields[10];
    size_t count = 0, at = 0;
    while (count < 10) {
      at = line.find_first_not_of(" \t", at);
      if (at == std::string_view::npos) break;
      const size_t stop = std::min(line.find_first_of(" \t", at), line.size());
      fields[count++] = line.substr(at, stop - at);
      at = stop;
    }
    if (count < 10 || fields[3] != "01" || !Digits(fields[7]) || !Digits(fields[9]) || fields[9] == "0") continue;
    const bool ours4 = SameText(fields[1], peer4) && SameText(fields[2], local4);
    const bool ours6 = SameText(fields[1], peer6) && SameText(fields[2], local6);
    if (!ours4 && !ours6) continue;
    const unsigned long long uid = std::stoull(std::string(fields[7]));
    if (uid > 0xFFFFFFFFull) continue;
    *owner = static_cast<uid_t>(uid);
    return true;
  }
  return false;
}
