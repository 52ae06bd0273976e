// The simbroker program's end on SIGTERM: its trade service stops answering
// at once, whatever else is still ending, and the program then exits.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sim_trade_service_end_test {

namespace {

// Every wait here is for something that must come, on a loaded machine under
// the sanitizers.
constexpr int kWaitMs = 20000;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A loopback port nothing listens on now.
int FreePort() {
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

int Connect(int port) {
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

// One trade POST (its body need not decode: a malformed request is answered
// too). True when an HTTP reply came back.
bool TradeAnswers(int port) {
  int fd = Connect(port);
  if (fd < 0) return false;
  const std::string body = "||x";
  const std::string request = "POST /trade HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char chunk[512];
  pollfd p{fd, POLLIN, 0};
  while (reply.size() < 12 && poll(&p, 1, kWaitMs) > 0) {
    ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    reply.append(chunk, static_cast<size_t>(n));
  }
  close(fd);
  return reply.rfind("HTTP/1.1 ", 0) == 0;
}

TEST(SimTradeServiceEnd, ATermSignalStopsTheTradeServiceAtOnce) {
  const int market = FreePort();
  const int trade = FreePort();
  const int http = FreePort();
  const std::string program = std::string(ORV_BINARY_DIR) + "/tools/simbroker/simbroker";
  char folder[] = "/tmp/orv-simbroker-end-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::vector<std::string> args = {program,          "--quote-port", std::to_string(market),
                                   "--trade-port",   std::to_string(trade),
                                   "--history-port", "0",
                                   "--http-port",    std::to_string(http),
                                   "--http-watch-list-file", std::string(folder) + "/watchlists.txt"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder);  // whatever it writes stays out of the build
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Both sides serve (the HTTP side starts last).
  long long until = NowMs() + kWaitMs;
  int slow = -1;
  while (NowMs() < until) {
    if (TradeAnswers(trade) && (slow = Connect(http)) >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (slow < 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "simbroker did not start serving";
  }
  // A client of the HTTP side that sends its request a byte at a time keeps
  // that side busy ending for as long as it goes on.
  std::atomic<bool> trickle{true};
  std::thread slowClient([&] {
    const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (size_t i = 0; trickle; ++i) {
      char byte = i < head.size() ? head[i] : 'x';
      send(slow, &byte, 1, MSG_NOSIGNAL);
      for (int step = 0; step < 10 && trickle; ++step) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  // From the signal on, an order gets no answer: nothing is taken that the
  // brokerage may not finish.
  until = NowMs() + kWaitMs;
  bool answered = true;
  while ((answered = TradeAnswers(trade)) && NowMs() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(answered) << "the trade service still answered " << kWaitMs << " ms after SIGTERM";

  trickle = false;
  slowClient.join();
  close(slow);
  int status = 0;
  until = NowMs() + 3 * kWaitMs;
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && NowMs() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended != pid) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "simbroker did not end after SIGTERM";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace sim_trade_service_end_test
