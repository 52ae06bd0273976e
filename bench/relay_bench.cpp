// The owner lookup the page program's SOCKS relay makes at each accept,
// among 10,000 TCP sockets (5,000 loopback connections the benchmark opens
// itself, both ends counted, beside whatever the machine holds):
//   the kernel's answer for the one socket (sock_diag)  vs  a read of the
//   kernel's tables of every TCP socket (/proc/net/tcp and tcp6),
// for an IPv4 peer and for an IPv6 peer that came by the mapped address.
// The budget: at most 0.5 ms per accept for the slower of the two peers.
// The descriptors' soft limit is raised as far as the hard one allows; with
// a lower hard limit fewer connections are opened and the row says so.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_reporter.h"
#include "browser/brisel_relay.h"

namespace {

constexpr int kWantedSockets = 10000;

struct Connection {
  sockaddr_in peer{}, local{};
};

int g_listener = -1;
std::vector<int> g_fds;
std::vector<Connection> g_ipv4;
Connection g_mapped;
bool g_haveMapped = false;

bool Accept(Connection* c) {
  socklen_t size = sizeof c->peer;
  const int fd = ::accept(g_listener, reinterpret_cast<sockaddr*>(&c->peer), &size);
  if (fd < 0) return false;
  g_fds.push_back(fd);
  size = sizeof c->local;
  return ::getsockname(fd, reinterpret_cast<sockaddr*>(&c->local), &size) == 0;
}

// Opens the connections: as many as the descriptors allow, up to 5,000.
bool OpenConnections(int* opened, std::string* why) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const long room = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 64;  // stdio, the benchmark's own
  const int connections = static_cast<int>(std::min<long>(kWantedSockets / 2, room / 2));
  g_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  if (::bind(g_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(g_listener, 128) != 0 ||
      ::getsockname(g_listener, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    *why = "no listener on 127.0.0.1";
    return false;
  }
  for (int i = 0; i < connections; ++i) {
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      *why = "connection " + std::to_string(i) + " failed";
      return false;
    }
    g_fds.push_back(client);
    Connection c;
    if (!Accept(&c)) {
      *why = "accept " + std::to_string(i) + " failed";
      return false;
    }
    g_ipv4.push_back(c);
  }
  const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = at.sin_port;
  ::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr);
  if (client >= 0 && ::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    g_fds.push_back(client);
    g_haveMapped = Accept(&g_mapped);
  }
  *opened = connections;
  return true;
}

double g_kernel4 = 0, g_kernel6 = 0, g_tables4 = 0, g_tables6 = 0;

// Runs one lookup per iteration, the IPv4 peers in turn; *perCallMs the
// mean time of one.
template <typename Lookup>
void Measure(benchmark::State& state, bool mapped, Lookup lookup, double* perCallMs) {
  if (g_ipv4.empty() || (mapped && !g_haveMapped)) {
    state.SkipWithError("no connection to look up");
    return;
  }
  size_t next = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const Connection& c = mapped ? g_mapped : g_ipv4[next++ % g_ipv4.size()];
    uid_t owner = 0;
    if (!lookup(c, &owner) || owner != ::geteuid()) state.SkipWithError("the owner was not found");
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0) *perCallMs = ms / static_cast<double>(state.iterations());
}

bool AskKernel(const Connection& c, uid_t* owner) { return AskKernelForLoopbackPeerOwner(c.peer, c.local, owner) == 1; }
bool ReadTables(const Connection& c, uid_t* owner) {
  return ReadLoopbackPeerOwnerFromTables(c.peer, c.local, owner);
}

void BM_KernelQueryIpv4(benchmark::State& state) { Measure(state, false, AskKernel, &g_kernel4); }
void BM_KernelQueryMappedIpv6(benchmark::State& state) { Measure(state, true, AskKernel, &g_kernel6); }
void BM_ProcTablesIpv4(benchmark::State& state) { Measure(state, false, ReadTables, &g_tables4); }
void BM_ProcTablesMappedIpv6(benchmark::State& state) { Measure(state, true, ReadTables, &g_tables6); }
BENCHMARK(BM_KernelQueryIpv4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KernelQueryMappedIpv6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcTablesIpv4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcTablesMappedIpv6)->Unit(benchmark::kMillisecond);

// TCP sockets the machine holds now (rows of both tables).
int SocketsInTables() {
  int rows = 0;
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    FILE* f = std::fopen(path, "r");
    if (!f) continue;
    int c;
    while ((c = std::fgetc(f)) != EOF) rows += c == '\n';
    std::fclose(f);
    --rows;  // the heading
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  int connections = 0;
  std::string why;
  if (!OpenConnections(&connections, &why)) {
    std::fprintf(stderr, "bench_relay: %s\n", why.c_str());
    PrintGoalRow("Relay owner lookup per accept at 10,000 TCP sockets", "not set up: " + why, "<= 0.5 ms", 0);
    return 1;
  }
  const int sockets = SocketsInTables();
  std::printf("bench_relay: %d loopback connections opened (%d sockets), %d TCP sockets on the machine\n",
              connections, 2 * connections, sockets);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double kernel = std::max(g_kernel4, g_kernel6);
  const std::string row = "Relay owner lookup per accept, " + std::to_string(sockets) + " TCP sockets" +
                          (2 * connections < kWantedSockets ? " (fewer: the descriptor limit)" : "") +
                          ", kernel query (IPv4, mapped IPv6)";
  PrintGoalRow(row.c_str(),
               Figure("%.3f ms, %.3f ms (/proc tables %.1f ms, %.1f ms)", g_kernel4, g_kernel6, g_tables4, g_tables6),
               "<= 0.5 ms", kernel > 0 && kernel <= 0.5);
  for (int fd : g_fds) ::close(fd);
  ::close(g_listener);
  return 0;
}
