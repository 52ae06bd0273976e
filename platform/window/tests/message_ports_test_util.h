// A private message-port folder for a test process: tests that start other
// processes talking over message ports keep them apart from any other run.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/window/win_user.h"

namespace porttest {

// Joins the test process to a new folder (mode 0700) under the temporary
// folder, named from prefix, and returns it (ending in '/'; empty when it
// could not be made or joined). The folder goes, with what is in it, when
// the process ends. A process joins one folder: later calls return the
// first call's.
inline const std::string& JoinPrivateMessagePorts(const char* prefix) {
  struct Joined {
    std::string path;
    ~Joined() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static Joined made;
  static const std::string joined = [prefix]() -> std::string {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return "";
    ::chmod(pattern.c_str(), 0700);
    made.path = pattern;
    return JoinMessagePorts(pattern + "/") ? pattern + "/" : "";
  }();
  return joined;
}

}  // namespace porttest
