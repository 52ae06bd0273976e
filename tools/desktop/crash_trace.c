/* The stage's crash trace: loaded into the terminal by the desktop stage
 * (LD_PRELOAD), it writes a fatal signal's name, the faulting address, the
 * thread and its stack to the terminal's standard error (the stage's
 * korvane.log), then lets the signal end the process as it would have. The
 * stage turns the frames into functions and lines (stage.sh,
 * terminal_ended). Only the terminal installs it: the pages' processes
 * inherit the preload and ignore it.
 *
 * Everything in the handler writes with write(2) from a stack buffer: the
 * process may have crashed inside the allocator. backtrace(3) is warmed up
 * at load, so that its first call does not load libgcc_s in the handler. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

static char alt_stack[256 * 1024];

static void put(const char* s) {
  size_t n = strlen(s);
  while (n > 0) {
    ssize_t w = write(STDERR_FILENO, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= (size_t)w;
  }
}

static void put_hex(uintptr_t v) {
  char buf[2 + 2 * sizeof v + 1];
  char* p = buf + sizeof buf - 1;
  *p = '\0';
  do {
    *--p = "0123456789abcdef"[v & 15];
    v >>= 4;
  } while (v != 0);
  *--p = 'x';
  *--p = '0';
  put(p);
}

static void put_dec(long v) {
  char buf[24];
  char* p = buf + sizeof buf - 1;
  *p = '\0';
  unsigned long u = v < 0 ? -(unsigned long)v : (unsigned long)v;
  do {
    *--p = (char)('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) *--p = '-';
  put(p);
}

/* The faulting instruction as backtrace_symbols_fd writes a frame:
 * MODULE(+0xOFFSET)[0xADDRESS]. */
static void put_place(uintptr_t pc) {
  Dl_info info;
  if (dladdr((void*)pc, &info) != 0 && info.dli_fname != NULL) {
    put(info.dli_fname);
    put("(+");
    put_hex(pc - (uintptr_t)info.dli_fbase);
    put(")");
  }
  put("[");
  put_hex(pc);
  put("]");
}

static void on_fatal(int sig, siginfo_t* info, void* context) {
  char thread[17] = "";
  prctl(PR_GET_NAME, thread, 0, 0, 0);
  put("korvane: crash trace: signal ");
  put_dec(sig);
  put(" (");
  put(sigabbrev_np(sig) != NULL ? sigabbrev_np(sig) : "?");
  put(") code ");
  put_dec(info->si_code);
  put(" address ");
  put_hex((uintptr_t)info->si_addr);
  put(" in thread ");
  put_dec((long)syscall(SYS_gettid));
  put(" (");
  put(thread);
  put(getpid() == (pid_t)syscall(SYS_gettid) ? ", the main thread)\n" : ")\n");
#if defined(__x86_64__)
  put("korvane: crash trace: at ");
  put_place((uintptr_t)((ucontext_t*)context)->uc_mcontext.gregs[REG_RIP]);
  put("\n");
#else
  (void)context;
#endif
  void* frames[96];
  int count = backtrace(frames, 96);
  put("korvane: crash trace: stack:\n");
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  put("korvane: crash trace: end\n");
  /* SA_RESETHAND put the default action back: a fault happens again on
   * return, a raised signal is raised again. */
  if (info->si_code <= 0) raise(sig);
}

__attribute__((constructor)) static void install_crash_trace(void) {
  if (strcmp(program_invocation_short_name, "Korvane") != 0) return;
  void* warm[2];
  backtrace(warm, 2);
  stack_t stack;
  memset(&stack, 0, sizeof stack);
  stack.ss_sp = alt_stack;
  stack.ss_size = sizeof alt_stack;
  sigaltstack(&stack, NULL);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = on_fatal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  const int fatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  for (size_t i = 0; i < sizeof fatal / sizeof fatal[0]; ++i) sigaction(fatal[i], &action, NULL);
}
