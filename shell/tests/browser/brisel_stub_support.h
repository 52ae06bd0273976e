// What the tests of windows that start the browser program share: a private
// message-port folder for the test process and a fresh log folder for the
// stub program that stands in for the browser.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/window/tests/message_ports_test_util.h"
#include "platform/window/win_user.h"

namespace brisel_test {

// Joins the test process to a new message-port folder (mode 0700) under the
// temporary folder, named from prefix; it goes when the process ends. A
// process joins one folder: later calls report the first call's result.
inline bool JoinPrivateMessagePorts(const char* prefix) { return !porttest::JoinPrivateMessagePorts(prefix).empty(); }

// A new folder (ending in '/') for the stub's log "stub.log", which
// BRISEL_STUB_LOG now names; empty when the folder cannot be made.
inline std::string UseNewStubLog(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return "";
  const std::string folder = pattern + "/";
  ::setenv("BRISEL_STUB_LOG", (folder + "stub.log").c_str(), 1);
  return folder;
}

}  // namespace brisel_test
