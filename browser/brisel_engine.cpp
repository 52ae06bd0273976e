#include "browser/brisel_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

bool BriselDrawsInSoftware(const std::string& driFolder, const char* libglAlwaysSoftware, const char* galliumDriver) {
  if (libglAlwaysSoftware && *libglAlwaysSoftware && std::strcmp(libglAlwaysSoftware, "0") != 0) return true;
  if (galliumDriver) {
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
      if (std::strcmp(galliumDriver, software) == 0) return true;
  }
  DIR* dir = ::opendir(driFolder.c_str());
  if (!dir) return true;
  bool gpu = false;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    int fd = ::open((driFolder + "/" + entry->d_name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    ::close(fd);
    gpu = true;
    break;
  }
  ::closedir(dir);
  return !gpu;
}

std::string BriselEngineFlags(bool software) {
  std::string flags = "--allow-pre-commit-input";
  if (software) flags += " --disable-gpu --disable-gpu-compositing";
  return flags;
}
