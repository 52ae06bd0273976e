// A SOCKS5 relay on 127.0.0.1 for the web engine, which cannot sign in to a
// SOCKS proxy. The engine uses the relay as its proxy without a sign-in; the
// relay opens each connection through the user's SOCKS4 or SOCKS5 proxy
// with the user name and password, by the same handshake as the terminal's
// own connections (OpenTunnel), and then copies bytes both ways.
//
// Only this process reaches it: it listens on an ephemeral port of the
// loopback address. It accepts the engine's CONNECT requests (IPv4 or host
// name targets; the name is resolved here, as OpenTunnel does); anything
// else is answered with a SOCKS5 failure and closed. A connection the proxy
// refuses (a wrong password, an unreachable target) gets a SOCKS5 failure,
// so the engine shows its error page, and a trace says why.
//
// Threads: one accepting thread and one thread per connection. Stop (and
// the destructor) ends them all within about a fifth of a second.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/proxy_setting.h"

class BriselSocksRelay {
 public:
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
  void Serve(int client);

  const ProxyFields upstream_;      // the user's proxy, read only
  int listener_ = -1;               // owned by the accepting thread once it runs
  std::atomic<bool> running_{false};
  std::atomic<int> served_{0};
  std::thread acceptor_;
  std::mutex lock_;                 // guards active_
  std::condition_variable ended_;   // a connection thread has ended
  int active_ = 0;                  // connection threads still running
};
