// How a page process sets the web engine up: software drawing on a machine
// without a usable GPU.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "browser/brisel_engine.h"

namespace brisel_engine_test {

namespace {

namespace fs = std::filesystem;

// A folder standing for /dev/dri with the given entries (plain files).
class DriFolder {
 public:
  explicit DriFolder(std::initializer_list<const char*> entries)
      : path_(fs::temp_directory_path() / ("orv-dri-" + std::to_string(::getpid()) + "-" + std::to_string(next_++))) {
    fs::create_directories(path_);
    for (const char* e : entries) std::ofstream(path_ / e) << "";
  }
  ~DriFolder() { fs::remove_all(path_); }
  std::string Path() const { return path_.string(); }

 private:
  static inline int next_ = 0;
  fs::path path_;
};

TEST(BriselEngine, SoftwareWithoutARenderNodeOrWhenMesaIsToldTo) {
  DriFolder gpu({"card0", "renderD128"});
  DriFolder cardOnly({"card0"});
  DriFolder empty({});
  struct Row {
    const char* what;
    std::string folder;
    const char* alwaysSoftware;
    const char* gallium;
    bool software;
  } rows[] = {
      {"a render node", gpu.Path(), nullptr, nullptr, false},
      {"no DRI folder", empty.Path() + "/none", nullptr, nullptr, true},
      {"an empty DRI folder", empty.Path(), nullptr, nullptr, true},
      {"a display card without a render node", cardOnly.Path(), nullptr, nullptr, true},
      {"LIBGL_ALWAYS_SOFTWARE=1", gpu.Path(), "1", nullptr, true},
      {"LIBGL_ALWAYS_SOFTWARE=0", gpu.Path(), "0", nullptr, false},
      {"LIBGL_ALWAYS_SOFTWARE empty", gpu.Path(), "", nullptr, false},
      {"GALLIUM_DRIVER=llvmpipe", gpu.Path(), nullptr, "llvmpipe", true},
      {"GALLIUM_DRIVER=softpipe", gpu.Path(), nullptr, "softpipe", true},
      {"GALLIUM_DRIVER=iris", gpu.Path(), nullptr, "iris", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(BriselDrawsInSoftware(r.folder, r.alwaysSoftware, r.gallium), r.software) << r.what;
}

TEST(BriselEngine, SoftwareDrawingTurnsTheEngineGpuWorkOffAndAGpuKeepsIt) {
  const std::string software = BriselEngineFlags(true);
  EXPECT_NE(software.find("--disable-gpu"), std::string::npos) << software;
  EXPECT_NE(software.find("--disable-gpu-compositing"), std::string::npos) << software;
  // Nothing that would put two areas into one process or take the sandbox away.
  for (const char* never : {"--single-process", "--no-sandbox", "--no-zygote", "--process-per-site"})
    EXPECT_EQ(software.find(never), std::string::npos) << never;
  EXPECT_EQ(BriselEngineFlags(false).find("--disable-gpu"), std::string::npos);
  // Either way a key typed into a page's focused field is never dropped for
  // reaching the page before its first frame.
  for (bool drawsInSoftware : {true, false})
    EXPECT_NE(BriselEngineFlags(drawsInSoftware).find("--allow-pre-commit-input"), std::string::npos);
}

}  // namespace

}  // namespace brisel_engine_test
