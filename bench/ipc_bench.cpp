// Windows between processes against raw Unix-domain sockets, in one run:
//   a SendMessageW(WM_COPYDATA) round trip with 1 KiB  vs  a raw 1 KiB ping-pong,
//                                                      and the same ping-pong handed between threads
//   10,000 PostMessageW to another process's window    vs  10,000 raw small writes
// and the ratios.
//
// A send wakes four threads on its way: the receiver's port thread reads the
// request and hands it to the receiver's UI thread (the window procedure runs
// there), whose answer is read by the sender's port thread and handed to the
// sender's waiting UI thread. The raw ping-pong wakes two (each side reads its
// own socket). On a quiet machine each wake-up of an idle core costs most of
// a round trip, so the ratio to the raw ping-pong follows the machine's idle
// state more than our code (1.8x on a loaded machine, 5-7x on a quiet one).
// The like-for-like reference is the handed ping-pong: the same 1 KiB over
// the same socket with the same four hand-overs (a reader thread passing each
// record to the thread that answers it, and the answer's reader passing it
// back to the waiting thread). The budget: the send within 2x the handed
// ping-pong; the ratio to the raw ping-pong is reported.
// The program starts itself again as the peer ("--peer").
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_reporter.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_port.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_thread.h"
#include "platform/window/win_user.h"

namespace {

constexpr UINT kCount = WM_USER + 1;  // posted: lParam is the index; the last one answers
constexpr UINT kDone = WM_USER + 2;
constexpr int kPosts = 10000;
constexpr size_t kRecord = 1024;

int g_raw = -1;     // our end of the raw socket pair; the forked echo holds the other
int g_handed = -1;  // our end of the handed pair; the forked handed echo holds the other
HWND g_peer = nullptr;

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_COPYDATA) return static_cast<LRESULT>(reinterpret_cast<COPYDATASTRUCT*>(l)->cbData);
  if (msg == kCount) {
    if (l == kPosts - 1) PostThreadMessageW(static_cast<DWORD>(w), kDone, 0, 0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, w, l);
}

int RunPeer() {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the benchmark
  if (::getppid() == 1) return 0;
  JoinMessagePorts();
  WNDCLASSW wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = u"OrvBenchPeer";
  RegisterClassW(&wc);
  CreateWindowExW(0, u"OrvBenchPeer", u"OrvBenchPeer", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  return 0;
}

// The raw side: 'p' + 1 KiB is echoed; 's' + n small records is answered with one byte.
[[noreturn]] void RunEcho(int fd) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    char kind;
    if (::read(fd, &kind, 1) != 1) ::_exit(0);
    if (kind == 'p') {
      size_t got = 0;
      while (got < kRecord) {
        ssize_t n = ::read(fd, buf.data() + got, kRecord - got);
        if (n <= 0) ::_exit(0);
        got += static_cast<size_t>(n);
      }
      (void)!::write(fd, buf.data(), kRecord);
    } else {
      size_t want = static_cast<size_t>(kPosts) * 40, got = 0;
      while (got < want) {
        ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), want - got));
        if (n <= 0) ::_exit(0);
        got += static_cast<size_t>(n);
      }
      (void)!::write(fd, "k", 1);
    }
  }
}

void ReadAll(int fd, char* p, size_t n);

// One record handed from the thread that read it to the thread that takes
// it, as a port thread hands a request to the UI thread.
struct Handover {
  std::mutex lock;
  std::condition_variable ready;
  std::vector<char> record;
  bool full = false;
  void Give(const char* p, size_t n) {
    std::lock_guard<std::mutex> g(lock);
    record.assign(p, p + n);
    full = true;
    ready.notify_one();
  }
  std::vector<char> Take() {
    std::unique_lock<std::mutex> g(lock);
    ready.wait(g, [this] { return full; });
    full = false;
    return std::move(record);
  }
};

// The handed echo: its reader thread reads each 1 KiB record and hands it to
// the answering thread, which writes it back.
[[noreturn]] void RunHandedEcho(int fd) {
  static Handover in;
  std::thread reader([fd] {
    std::vector<char> buf(kRecord);
    for (;;) {
      size_t got = 0;
      while (got < kRecord) {
        ssize_t n = ::read(fd, buf.data() + got, kRecord - got);
        if (n <= 0) ::_exit(0);
        got += static_cast<size_t>(n);
      }
      in.Give(buf.data(), kRecord);
    }
  });
  reader.detach();
  for (;;) {
    std::vector<char> record = in.Take();
    (void)!::write(fd, record.data(), record.size());
  }
}

// Our side of the handed ping-pong: the answer is read by a reader thread and
// handed to the thread that waits for it.
Handover* g_answers = nullptr;

void StartHandedReader() {
  g_answers = new Handover;
  std::thread([] {
    std::vector<char> buf(kRecord);
    for (;;) {
      size_t got = 0;
      while (got < kRecord) {
        ssize_t n = ::read(g_handed, buf.data() + got, kRecord - got);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
      g_answers->Give(buf.data(), kRecord);
    }
  }).detach();
}

void ReadAll(int fd, char* p, size_t n) {
  while (n) {
    ssize_t r = ::read(fd, p, n);
    if (r <= 0) return;
    p += r;
    n -= static_cast<size_t>(r);
  }
}

double SendOnce() {
  static std::string payload(kRecord, 'd');
  COPYDATASTRUCT cds{1, static_cast<DWORD>(payload.size()), payload.data()};
  auto t0 = std::chrono::steady_clock::now();
  LRESULT r = SendMessageW(g_peer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  if (r != static_cast<LRESULT>(kRecord)) std::fprintf(stderr, "send failed\n");
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

double RawPingOnce() {
  static std::string record = "p" + std::string(kRecord, 'd');
  static std::vector<char> back(kRecord);
  auto t0 = std::chrono::steady_clock::now();
  (void)!::write(g_raw, record.data(), record.size());
  ReadAll(g_raw, back.data(), back.size());
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

double HandedPingOnce() {
  static std::string record(kRecord, 'd');
  auto t0 = std::chrono::steady_clock::now();
  (void)!::write(g_handed, record.data(), record.size());
  std::vector<char> back = g_answers->Take();
  benchmark::DoNotOptimize(back.data());
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

double PostsOnce() {
  DWORD self = GetCurrentThreadId();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kPosts; ++i) PostMessageW(g_peer, kCount, self, i);
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0))
    if (m.message == kDone) break;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double RawStreamOnce() {
  static const std::string small(40, 's');
  char done;
  auto t0 = std::chrono::steady_clock::now();
  (void)!::write(g_raw, "s", 1);
  for (int i = 0; i < kPosts; ++i) (void)!::write(g_raw, small.data(), small.size());
  ReadAll(g_raw, &done, 1);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SendCopyData1KiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SendOnce());
}
void BM_RawPingPong1KiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RawPingOnce());
}
void BM_HandedPingPong1KiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(HandedPingOnce());
}
void BM_Post10000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PostsOnce());
}
void BM_RawStream10000(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RawStreamOnce());
}
BENCHMARK(BM_SendCopyData1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawPingPong1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandedPingPong1KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Post10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawStream10000)->Unit(benchmark::kMillisecond);

double Median(double (*once)(), int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) t.push_back(once());
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peer") return RunPeer();
  // The raw echo is forked before any thread exists.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 1;
  pid_t echo = ::fork();
  if (echo == 0) {
    ::close(pair[0]);
    RunEcho(pair[1]);
  }
  ::close(pair[1]);
  g_raw = pair[0];
  int handed[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handed) != 0) return 1;
  pid_t handedEcho = ::fork();
  if (handedEcho == 0) {
    ::close(handed[0]);
    ::close(g_raw);
    RunHandedEcho(handed[1]);
  }
  ::close(handed[1]);
  g_handed = handed[0];
  StartHandedReader();

  char folder[] = "/tmp/orv-ipc-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  ::chmod(folder, 0700);
  InitUiThread();
  if (!JoinMessagePorts(folder)) return 1;
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  int peer = 0;
  if (!StartProcessWithPort(ProcessStart{self, {"--peer"}, "", {}, -1}, &peer, nullptr)) return 1;
  for (int i = 0; i < 200 && !g_peer; ++i) {
    g_peer = FindWindowW(nullptr, u"OrvBenchPeer");
    if (!g_peer) ::usleep(20000);
  }
  if (!g_peer) return 1;

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double send = Median(SendOnce, 2001), ping = Median(RawPingOnce, 2001), handedPing = Median(HandedPingOnce, 2001);
  double posts = Median(PostsOnce, 21), stream = Median(RawStreamOnce, 21);
  std::printf("\nsend round trip (WM_COPYDATA, 1 KiB): %.1f us, handed ping-pong %.1f us, ratio %.2f (budget 2); "
              "raw ping-pong %.1f us, ratio %.2f\n", send, handedPing, send / handedPing, ping, send / ping);
  std::printf("10,000 posts: %.2f ms, raw stream of 10,000 writes %.2f ms, ratio %.2f\n", posts, stream,
              posts / stream);
  PrintGoalRow("cross-process send (WM_COPYDATA, 1 KiB), against the ping-pong handed between threads",
               Figure("%.2fx (%.1f us against %.1f us)", send / handedPing, send, handedPing), "<= 2x",
               send / handedPing <= 2.0);
  PrintGoalRow("cross-process send (WM_COPYDATA, 1 KiB), against a raw socket ping-pong",
               Figure("%.2fx (%.1f us against %.1f us)", send / ping, send, ping), "", -1);
  TerminateProcessById(peer);
  WaitProcess(peer, 5000, nullptr);
  ::close(g_raw);
  ::shutdown(g_handed, SHUT_RDWR);
  ::waitpid(echo, nullptr, 0);
  ::waitpid(handedEcho, nullptr, 0);
  DeleteFolderTree(folder);  // the port folder and whatever remains in it
  return 0;
}
