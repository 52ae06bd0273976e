// The main of every test program (orv_test_executable links it): GoogleTest
// with the watchdog over each case (test_watchdog.h).
#include <gtest/gtest.h>

#include "tools/testmain/test_watchdog.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  orvtest::InstallWatchdog();
  return RUN_ALL_TESTS();
}
