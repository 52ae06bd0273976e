// The start-up every test program shares (test_main.cpp is its main): a
// watchdog over each test case, and the report a test helper outside
// GoogleTest's reach (the test desktop) files as a failure of the running case.
//
// The watchdog arms a bound as each case starts and disarms it as the case
// ends. A case still running when its bound passes is a hang: the watchdog
// writes the case's name, then every thread's stack (gdb attached to the
// process where gdb is installed, else each thread's own backtrace taken in a
// signal handler and turned into functions and lines by addr2line), and ends
// the process with exit status 1, long before ctest's time-out would kill it
// without a word.
//
// The bound, in seconds (fractions allowed), is ORV_TEST_CASE_SECONDS: each
// ctest group sets half its own time-out (cmake/Orvenna.cmake), so the
// sanitizer trees' longer time-outs give longer bounds. Run by hand, a program
// takes kDefaultCaseSeconds (three times that under the sanitizers). 0 turns
// the watchdog off (a case being debugged). ORV_TEST_WATCHDOG_NO_GDB=1 takes
// the stacks without gdb (the watchdog's own test of that path).
#pragma once

namespace orvtest {

// Appends the watchdog to GoogleTest's listeners and starts its thread.
// Called by the shared main after InitGoogleTest; a program with a main of
// its own calls it there.
void InstallWatchdog();

}  // namespace orvtest

// A failure of the running test case at file:line, reported by code that
// cannot link GoogleTest itself (the window layer's test desktop looks this
// up as a weak symbol). The program's GoogleTest records it as a non-fatal
// failure; outside a case it is written to standard error.
extern "C" void OrvTestFailure(const char* file, int line, const char* message);
