#include "browser/brisel_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "foundation/proxy_handshake.h"
#include "platform/kernel/debug_sink.h"

namespace {

constexpr int kStepMs = 200;             // threads look at the running flag this often
constexpr int kGreetingLimitMs = 10000;  // the engine's greeting and request together
constexpr size_t kPipeBytes = 16384;

void Trace(const std::string& text) { OutputDebugStringA(("brisel relay: " + text + "\n").c_str()); }

// Waits until fd is readable or the time is up; false on time-out, an error
// or a stop.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& running) {
  while (running) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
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
bool ReadRequest(int fd, std::string* host, int* port, const std::atomic<bool>& running) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGreetingLimitMs);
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
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++active_;
    }
    ++served_;
    std::thread([this, client] {
      Serve(client);
      ::close(client);
      std::lock_guard<std::mutex> hold(lock_);
      --active_;
      ended_.notify_all();
    }).detach();
  }
  ::close(listener_);
  listener_ = -1;
}

void BriselSocksRelay::Serve(int client) {
  std::string host;
  int port = 0;
  if (!ReadRequest(client, &host, &port, running_)) return;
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
