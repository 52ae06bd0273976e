// The build's simbroker program run by a test: started on loopback ports the
// test chose, in a working folder of its own under /tmp (whatever it writes
// stays out of the build), ended and waited for.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace simbroker_test {

inline long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A loopback port nothing listens on now.
inline int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t size = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
  close(fd);
  return ntohs(a.sin_port);
}

// A socket connected to 127.0.0.1:port; -1 when nothing accepts there.
inline int ConnectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One run of build/tools/simbroker/simbroker with the given arguments, its
// standard output thrown away. The destructor kills a program still running
// and waits for it, then removes its folder.
class RunningSimbroker {
 public:
  explicit RunningSimbroker(const std::vector<std::string>& args) {
    char folder[] = "/tmp/orv-simbroker-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    const std::string program = std::string(ORV_BINARY_DIR) + "/tools/simbroker/simbroker";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~RunningSimbroker() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  RunningSimbroker(const RunningSimbroker&) = delete;
  RunningSimbroker& operator=(const RunningSimbroker&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Its working folder.
  const std::string& Folder() const { return folder_; }
  // Waits up to ms for the program's end: true, with its wait status, once
  // it ended; false while it still runs.
  bool WaitForEnd(int ms, int* status) {
    const long long until = NowMs() + ms;
    pid_t ended = 0;
    while ((ended = waitpid(pid_, status, WNOHANG)) == 0 && NowMs() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended != pid_) return false;
    pid_ = 0;
    return true;
  }

 private:
  std::string folder_;
  pid_t pid_ = 0;
};

}  // namespace simbroker_test
