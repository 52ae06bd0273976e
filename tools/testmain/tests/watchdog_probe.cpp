// A test program the watchdog's tests start (watchdog_test.cpp): one case
// hangs, with a second thread waiting beside it; another takes a part of the
// bound it is given. No ctest group runs it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

std::mutex g_caseLock, g_helperLock;
std::condition_variable g_caseNever, g_helperNever;

// Wait for what never comes; named so the stacks can be looked for (each on
// its own variables, so the compiler keeps them apart).
[[gnu::noinline]] void HelperWaitsInProbe() {
  std::unique_lock<std::mutex> hold(g_helperLock);
  g_helperNever.wait(hold, [] { return false; });
}

[[gnu::noinline]] void CaseWaitsInProbe() {
  std::unique_lock<std::mutex> hold(g_caseLock);
  g_caseNever.wait(hold, [] { return false; });
}

TEST(WatchdogProbe, Hangs) {
  std::thread(HelperWaitsInProbe).detach();
  CaseWaitsInProbe();
}

// Runs for PROBE_CASE_MS milliseconds.
TEST(WatchdogProbe, TakesPartOfTheBound) {
  const char* ms = std::getenv("PROBE_CASE_MS");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::atoi(ms) : 0));
}

}  // namespace
