#include "tools/testmain/test_watchdog.h"

#include <dirent.h>
#include <errno.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace orvtest {
namespace {

// Half the longest group time-out (600 s), for a program run by hand.
constexpr double kDefaultCaseSeconds = 300;
#ifdef ORV_SANITIZED_BUILD
constexpr double kSlowdown = 3;
#else
constexpr double kSlowdown = 1;
#endif
// gdb reading a large test program's debug information on a loaded machine.
constexpr auto kGdbBound = std::chrono::seconds(180);
// A thread asked for its stack by a signal; one that has it blocked never answers.
constexpr int kSignalAnswerSeconds = 3;
constexpr int kMaxFrames = 64;

using Clock = std::chrono::steady_clock;

// Written with write(2): the thread that hangs may hold stdio's locks.
void Put(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// What the program printed so far reaches the log, unless the hanging thread
// is inside a print.
void FlushStdout() {
  if (ftrylockfile(stdout) != 0) return;
  fflush_unlocked(stdout);
  funlockfile(stdout);
}

std::string Seconds(double s) {
  char text[32];
  snprintf(text, sizeof text, "%g", s);
  return text;
}

double CaseSeconds() {
  const char* env = getenv("ORV_TEST_CASE_SECONDS");
  if (env && *env) {
    char* end = nullptr;
    double v = strtod(env, &end);
    if (end != env && v >= 0) return v;
  }
  return kDefaultCaseSeconds * kSlowdown;
}

// What runs now: a case, or a suite's set-up or tear-down between cases.
// Never destroyed: the watchdog's thread waits on it past main's end.
struct Watch {
  std::mutex lock;
  std::condition_variable changed;
  std::string running;  // empty: nothing armed
  Clock::time_point deadline;
};
Watch& TheWatch() {
  static Watch* watch = new Watch;
  return *watch;
}

void Arm(std::string what, double seconds) {
  Watch& w = TheWatch();
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.running = std::move(what);
    w.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  }
  w.changed.notify_all();
}

void Disarm() {
  Watch& w = TheWatch();
  {
    std::lock_guard<std::mutex> hold(w.lock);
    w.running.clear();
  }
  w.changed.notify_all();
}

// ---------------------------------------------------------------------------
// Stacks through gdb.

// Runs argv with its standard output (and error, when both) into a pipe;
// returns the child and the pipe's read end, or -1.
pid_t Spawn(const std::vector<std::string>& args, bool withErrors, int* readEnd) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (withErrors) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  int rc = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return -1;
  }
  *readEnd = fds[0];
  return child;
}

// Reads fd to its end (or the deadline), handing each piece to sink.
// Returns false when the deadline passed first.
template <typename Sink>
bool ReadAll(int fd, Clock::time_point deadline, Sink sink) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    sink(buffer, static_cast<size_t>(n));
  }
}

// The child is reaped here unless the program's own reaper got it first.
void EndChild(pid_t child, bool kill) {
  if (kill) ::kill(child, SIGKILL);
  int status;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

bool StacksFromGdb() {
  // A Yama-restricted machine lets only a process's ancestors attach to it.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::vector<std::string> args = {"gdb", "-batch", "-nx", "-p", std::to_string(getpid()),
                                         "-ex", "set pagination off", "-ex", "thread apply all bt"};
  int fd = -1;
  pid_t child = Spawn(args, true, &fd);
  if (child < 0) return false;
  // Passed on as it comes; the stacks were taken when "#0" lines show.
  bool sawFrames = false;
  std::string line;
  bool whole = ReadAll(fd, Clock::now() + kGdbBound, [&](const char* p, size_t n) {
    Put(std::string(p, n));
    for (size_t i = 0; i < n; ++i) {
      if (p[i] != '\n') {
        line += p[i];
        continue;
      }
      if (line.rfind("#0 ", 0) == 0 || line.rfind("#0  ", 0) == 0) sawFrames = true;
      line.clear();
    }
  });
  ::close(fd);
  EndChild(child, !whole);
  return whole && sawFrames;
}

// ---------------------------------------------------------------------------
// Stacks from the threads themselves.

struct StackSlot {
  void* frames[kMaxFrames];
  int count = 0;
};
std::atomic<StackSlot*> g_slot{nullptr};
sem_t g_answered;
constexpr int kStackSignal = 40;  // a real-time signal nothing else here uses

void TakeStack(int) {
  const int saved = errno;
  if (StackSlot* slot = g_slot.exchange(nullptr)) {
    slot->count = backtrace(slot->frames, kMaxFrames);
    sem_post(&g_answered);
  }
  errno = saved;
}

struct Module {
  std::string path;
  uintptr_t bias = 0;
};

// The program's own file (for addr2line, whose /proc/self/exe is its own).
std::string ProgramPath() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("/proc/self/exe");
}

// The loaded object holding address, and its load bias.
bool ModuleOf(uintptr_t address, Module* out) {
  struct Search {
    uintptr_t address;
    Module* out;
    bool found;
  } search{address, out, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD) continue;
          const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
          if (s->address < start || s->address >= start + ph.p_memsz) continue;
          s->out->path = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : ProgramPath();
          s->out->bias = info->dlpi_addr;
          s->found = true;
          return 1;
        }
        return 0;
      },
      &search);
  return search.found;
}

// "function at file:line" for each offset in the module, by addr2line.
std::vector<std::string> Symbolize(const std::string& path, const std::vector<uintptr_t>& offsets) {
  std::vector<std::string> args = {"addr2line", "-C", "-f", "-i", "-p", "-e", path};
  for (uintptr_t o : offsets) {
    char text[32];
    snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(o));
    args.push_back(text);
  }
  std::vector<std::string> out;
  int fd = -1;
  pid_t child = Spawn(args, false, &fd);
  if (child < 0) return out;
  std::string all;
  bool whole = ReadAll(fd, Clock::now() + std::chrono::seconds(60), [&](const char* p, size_t n) { all.append(p, n); });
  ::close(fd);
  EndChild(child, !whole);
  // One line an address; what was inlined there follows on " (inlined by)" lines.
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (line.rfind(" (inlined by)", 0) == 0 && !out.empty()) out.back() += "\n        " + line.substr(1);
    else out.push_back(line);
  }
  return out;
}

void PrintStack(const StackSlot& slot) {
  struct Frame {
    uintptr_t address;
    Module module;
    bool known;
    std::string where;
  };
  std::vector<Frame> frames;
  std::map<std::string, std::vector<size_t>> byModule;
  for (int i = 0; i < slot.count; ++i) {
    Frame f{reinterpret_cast<uintptr_t>(slot.frames[i]), {}, false, {}};
    // A return address points past its call.
    const uintptr_t lookup = i > 0 ? f.address - 1 : f.address;
    f.known = ModuleOf(lookup, &f.module);
    if (f.known) byModule[f.module.path].push_back(frames.size());
    frames.push_back(f);
  }
  for (auto& [path, indices] : byModule) {
    std::vector<uintptr_t> offsets;
    for (size_t i : indices) offsets.push_back((i > 0 ? frames[i].address - 1 : frames[i].address) - frames[i].module.bias);
    std::vector<std::string> names = Symbolize(path, offsets);
    for (size_t k = 0; k < indices.size() && k < names.size(); ++k) frames[indices[k]].where = names[k];
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    char head[64];
    snprintf(head, sizeof head, "  #%-2zu 0x%016lx ", i, static_cast<unsigned long>(frames[i].address));
    std::string line = head;
    line += frames[i].where.empty() ? "??" : frames[i].where;
    if (frames[i].known) line += "  (" + frames[i].module.path + ")";
    Put(line + "\n");
  }
}

std::string ThreadName(const std::string& tid) {
  std::string name;
  if (FILE* f = fopen(("/proc/self/task/" + tid + "/comm").c_str(), "r")) {
    char text[64] = {};
    if (fgets(text, sizeof text, f)) name = text;
    fclose(f);
  }
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

void StacksFromSignals() {
  sem_init(&g_answered, 0, 0);
  struct sigaction action {};
  action.sa_handler = TakeStack;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(kStackSignal, &action, nullptr);
  const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
  std::vector<std::string> tids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir))
      if (e->d_name[0] != '.') tids.push_back(e->d_name);
    closedir(dir);
  }
  for (const std::string& tid : tids) {
    const pid_t t = static_cast<pid_t>(atoi(tid.c_str()));
    if (t == self) continue;
    Put("\nThread " + tid + " (" + ThreadName(tid) + "):\n");
    StackSlot slot;
    g_slot.store(&slot);
    if (syscall(SYS_tgkill, getpid(), t, kStackSignal) != 0) {
      g_slot.store(nullptr);
      Put("  (gone)\n");
      continue;
    }
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += kSignalAnswerSeconds;
    int rc;
    while ((rc = sem_timedwait(&g_answered, &until)) != 0 && errno == EINTR) {
    }
    if (rc != 0 && g_slot.exchange(nullptr) != nullptr) {
      Put("  (no stack: the thread has the signal blocked)\n");
      continue;
    }
    if (rc != 0) sem_wait(&g_answered);  // taken just as the wait ended
    PrintStack(slot);
  }
}

[[noreturn]] void Expire(const std::string& what, double seconds) {
  FlushStdout();
  Put("\n[ WATCHDOG ] " + what + " still runs after " + Seconds(seconds) +
      " s, the bound of one test case (ORV_TEST_CASE_SECONDS): the stacks of every thread follow.\n");
  const char* noGdb = getenv("ORV_TEST_WATCHDOG_NO_GDB");
  const bool gdb = !(noGdb && *noGdb && strcmp(noGdb, "0") != 0) && StacksFromGdb();
  if (!gdb) {
    Put("[ WATCHDOG ] each thread's own backtrace:\n");
    StacksFromSignals();
  }
  Put("\n[  FAILED  ] " + what + " (timed out after " + Seconds(seconds) + " s; the program ends)\n");
  _exit(1);
}

void Watchdog(double seconds) {
  pthread_setname_np(pthread_self(), "test-watchdog");
  Watch& w = TheWatch();
  std::unique_lock<std::mutex> hold(w.lock);
  for (;;) {
    if (w.running.empty()) {
      w.changed.wait(hold);
    } else if (Clock::now() < w.deadline) {
      w.changed.wait_until(hold, w.deadline);
    } else {
      const std::string what = w.running;
      hold.unlock();
      Expire(what, seconds);
    }
  }
}

// Each case has the bound, and so has each stretch between cases (a suite's
// SetUpTestSuite, the tear-down after its last case).
class WatchdogListener : public testing::EmptyTestEventListener {
 public:
  explicit WatchdogListener(double seconds) : seconds_(seconds) {}
  void OnTestSuiteStart(const testing::TestSuite& suite) override {
    Arm(std::string(suite.name()) + " (its set-up, before the first case)", seconds_);
  }
  void OnTestStart(const testing::TestInfo& info) override {
    Arm(std::string(info.test_suite_name()) + "." + info.name(), seconds_);
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    Arm(std::string(info.test_suite_name()) + " (after " + info.name() + ")", seconds_);
  }
  void OnTestSuiteEnd(const testing::TestSuite&) override { Disarm(); }

 private:
  const double seconds_;
};

}  // namespace

void InstallWatchdog() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const double seconds = CaseSeconds();
  if (seconds <= 0) return;
  // The first backtrace loads the unwinder; never inside the signal handler.
  void* warm[2];
  backtrace(warm, 2);
  testing::UnitTest::GetInstance()->listeners().Append(new WatchdogListener(seconds));
  std::thread(Watchdog, seconds).detach();
}

}  // namespace orvtest

extern "C" void OrvTestFailure(const char* file, int line, const char* message) {
  ADD_FAILURE_AT(file, line) << message;
}
