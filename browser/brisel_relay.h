// A SOCKS5 relay on 127.0.0.1 for the web engine, which cannot sign in to a
// SOCKS proxy. The engine uses the relay as its proxy without a sign-in; the
// relay opens each connection through the user's SOCKS4 or SOCKS5 proxy
// with the user name and password, by the same handshake as the terminal's
// own connections (OpenTunnel), and then copies bytes both ways.
//
// Who may use it. It listens on an ephemeral port of the loopback address,
// which every local user can reach, and what it opens is the user's proxy
// account. So it serves only connections whose far end is a socket of this
// process's user (its effective uid). At each accept, before anything is
// read, it asks the kernel for the peer's one socket (a sock_diag query
// for the exact address pair: the established TCP socket whose own address
// and port are the peer's and whose remote address and port are the
// relay's, IPv4 or IPv6 with mapped IPv4 addresses) and reads its owner;
// the question costs the same however many sockets the machine holds. Only
// where the kernel refuses the question (no netlink socket may be opened
// here, or it knows no TCP socket at all, not even the relay's own end of
// the connection) does it read the kernel's tables of TCP sockets instead
// (/proc/net/tcp and /proc/net/tcp6), a read of every socket. A socket of
// another user, and one whose owner cannot be established (no such socket:
// the peer went away, or neither way answers), gets the SOCKS5 answer "no
// acceptable method" (05 FF) and is closed before a byte goes to the proxy;
// a trace says why.
//
// Why the user and not the engine's own processes (the socket's inode among
// the descriptors of this process and its children): a process of the same
// user can read this process's environment, where the password arrives, and
// the user's settings file that keeps it, so the boundary that protects the
// account is the one between users; the owner is one question to the
// kernel, whichever process of the engine holds its network sockets (this
// one or a child, depending on the engine's version and flags), where a
// search of the descriptors would walk every process of the tree at each
// connection and fail whenever the engine moves its network service.
//
// Bounded. At most kMaxConnections connections are served at once; the
// next one gets the same 05 FF answer at once, from the accepting thread,
// and is closed (it does not wait, starts no thread, and its owner is not
// looked up: a flood past the cap costs no lookups). The engine opens
// at most 32 connections to one proxy for pages and 32 for WebSockets; the
// cap leaves half as much again for connections whose end the relay has not
// noticed yet. A connection that has not sent its greeting and CONNECT
// request within kRequestLimitMs is closed (the engine sends them as soon as
// it connects). An open tunnel has no time limit: a long poll or a
// WebSocket may be quiet for minutes.
//
// It accepts the engine's CONNECT requests (IPv4 or host name targets; the
// name is resolved here, as OpenTunnel does); anything else is answered
// with a SOCKS5 failure and closed. A connection the proxy refuses (a wrong
// password, an unreachable target) gets a SOCKS5 failure, so the engine
// shows its error page, and a trace says why.
//
// Threads: one accepting thread and one thread per served connection. Stop
// (and the destructor) ends them all within about a fifth of a second.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "foundation/proxy_setting.h"

class BriselSocksRelay {
 public:
  static constexpr int kMaxConnections = 96;
  static constexpr int kRequestLimitMs = 10000;

  // upstream: the user's SOCKS4 or SOCKS5 proxy with its user name and password.
  explicit BriselSocksRelay(const ProxyFields& upstream);
  ~BriselSocksRelay();
  BriselSocksRelay(const BriselSocksRelay&) = delete;
  BriselSocksRelay& operator=(const BriselSocksRelay&) = delete;

  // Starts listening on 127.0.0.1. The port (1..65535), or 0 when no socket
  // could be made (a trace says why). Once only.
  int Start();
  // Stops accepting, ends every connection and waits for the threads.
  void Stop();
  // Connections served since Start (accepted and handed to a thread).
  int Served() const { return served_; }

 private:
  void AcceptLoop();
  // True when the connection from peer may be served; otherwise why not.
  bool Admit(const sockaddr_in& peer, std::string* why) const;
  void Serve(int client);

  const ProxyFields upstream_;      // the user's proxy, read only
  int listener_ = -1;               // owned by the accepting thread once it runs
  sockaddr_in address_{};           // where it listens
  std::atomic<bool> running_{false};
  std::atomic<int> served_{0};
  std::thread acceptor_;
  std::mutex lock_;                 // guards active_
  std::condition_variable ended_;   // a connection thread has ended
  int active_ = 0;                  // connection threads still running
};

// Where the owner of the far end of a connection was found.
enum class PeerOwnerSource {
  kNone,         // no such established socket (or no way to ask)
  kKernelQuery,  // the kernel's answer for the one socket (sock_diag)
  kTables,       // the kernel's tables of every TCP socket (/proc/net/tcp, tcp6)
};

// The owner of the far end of a loopback connection from peer to local
// (the relay's end): asked of the kernel for that one socket, the tables
// read only where the question is refused.
PeerOwnerSource LookUpLoopbackPeerOwner(const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner);
// The kernel's answer alone: 1 with *owner, 0 when it has no such
// established socket, -1 when it refuses the question (or, before it has
// named any socket in this process, knows neither end of the connection).
int AskKernelForLoopbackPeerOwner(const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner);
// The tables alone: true with *owner when a row names the socket.
bool ReadLoopbackPeerOwnerFromTables(const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner);

// The owner of the far end of a loopback connection, from the text of one
// of the kernel's tables of TCP sockets (/proc/net/tcp or /proc/net/tcp6):
// the established row whose own address is peer and whose remote address is
// local (the relay's end), IPv4 or IPv6 with mapped IPv4 addresses. False
// when the table has no such row.
bool FindLoopbackPeerOwner(std::string_view table, const sockaddr_in& peer, const sockaddr_in& local, uid_t* owner);
