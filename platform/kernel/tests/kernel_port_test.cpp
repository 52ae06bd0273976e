// The port's wire format, its files (made, scanned and connected to at
// once), and the command-line rules of process starts.
#include "platform/kernel/kernel_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel_process.h"
#include "platform/kernel/tests/kernel_test_folder.h"

namespace kernel_port_test {

namespace {

std::string Frame(std::uint8_t kind, std::uint32_t callId, const std::string& payload) {
  std::string out;
  EXPECT_TRUE(EncodePortFrame(PortFrame{kind, callId, payload}, &out));
  return out;
}

// The folder scans of the race below: every other port made waits between
// its bind and its listen until a scan has run from start to end since its
// bind, as a process held up there by a busy machine would (the others race
// at the machine's own pace).
struct Scans {
  std::mutex lock;
  std::condition_variable done;
  int count = 0;
  bool stopped = false;

  void Finished() {
    std::lock_guard<std::mutex> hold(lock);
    ++count;
    done.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> hold(lock);
    stopped = true;
    done.notify_all();
  }
  void WaitForOneAfterNow() {
    std::unique_lock<std::mutex> hold(lock);
    const int seen = count;
    done.wait_for(hold, std::chrono::seconds(2), [&] { return stopped || count >= seen + 2; });
  }
};
Scans* g_scans = nullptr;
std::atomic<int> g_held{0};
void HoldUntilScanned() {
  if (g_scans && g_held++ % 2 == 0) g_scans->WaitForOneAfterNow();
}

std::string PortName(std::uint32_t instance) {
  char name[16];
  std::snprintf(name, sizeof name, "%06x.port", instance);
  return name;
}

// A socket file bound at path, listening or not; -1 when it cannot be made.
int BoundSocket(const std::string& path, bool listening) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || (listening && ::listen(fd, 4) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

TEST(PortFrame, EncodesTheHeaderByteForByte) {
  std::string bytes = Frame(kPortCall, 0x01020304, "hi");
  EXPECT_EQ(bytes, std::string("ORVP\x01\x02\x00\x00\x04\x03\x02\x01\x02\x00\x00\x00hi", 18));
  std::string tooBig;
  EXPECT_FALSE(EncodePortFrame(PortFrame{kPortPost, 0, std::string(kPortMaxPayload + 1, 'x')}, &tooBig));
}

TEST(PortFrame, ReadsFramesFedInAnyPieces) {
  std::string stream = Frame(kPortPost, 0, "") + Frame(kPortReply, 7, std::string("a\0b", 3)) +
                       Frame(kPortQuery, 9, std::string(70000, 'q'));
  for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{16}, stream.size()}) {
    PortFrameReader reader;
    std::vector<PortFrame> frames;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.Feed(stream.data() + at, std::min(piece, stream.size() - at));
      PortFrame f;
      std::string error;
      PortFrameReader::Result r;
      while ((r = reader.Next(&f, &error)) == PortFrameReader::kFrame) frames.push_back(f);
      ASSERT_EQ(r, PortFrameReader::kNeedMore) << error;
    }
    ASSERT_EQ(frames.size(), 3u) << piece;
    EXPECT_EQ(frames[0].kind, kPortPost);
    EXPECT_EQ(frames[1].callId, 7u);
    EXPECT_EQ(frames[1].payload, std::string("a\0b", 3));
    EXPECT_EQ(frames[2].payload.size(), 70000u);
    EXPECT_FALSE(reader.Partial());
  }
}

TEST(PortFrame, RefusesBadBytesAsSoonAsTheyShow) {
  std::string good = Frame(kPortPost, 1, "abc");
  auto with = [&](std::size_t at, char value) {
    std::string s = good;
    s[at] = value;
    return s;
  };
  std::string huge = good.substr(0, kPortHeaderSize);
  huge[15] = static_cast<char>(0x80);  // 2^31
  std::string overCap = good.substr(0, kPortHeaderSize);
  std::uint32_t over = kPortMaxPayload + 1;
  for (int i = 0; i < 4; ++i) overCap[12 + i] = static_cast<char>((over >> (8 * i)) & 0xFF);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"garbage", "GET / HTTP/1.1\r\n"},
      {"first byte", "X"},
      {"version", with(4, 2)},
      {"kind 0", with(5, 0)},
      {"unknown kind", with(5, 0x7F)},
      {"reserved", with(6, 1)},
      {"length 2^31", huge},
      {"length over the cap", overCap},
  };
  for (const Case& c : cases) {
    PortFrameReader reader;
    reader.Feed(c.bytes.data(), c.bytes.size());
    PortFrame f;
    std::string error;
    EXPECT_EQ(reader.Next(&f, &error), PortFrameReader::kBad) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    reader.Feed(good.data(), good.size());
    EXPECT_EQ(reader.Next(&f, &error), PortFrameReader::kBad) << c.name << ": stays failed";
  }
  PortFrameReader cut;
  cut.Feed(good.data(), good.size() - 1);
  PortFrame f;
  EXPECT_EQ(cut.Next(&f, nullptr), PortFrameReader::kNeedMore);
  EXPECT_TRUE(cut.Partial());
}

TEST(PortFrame, FieldReadersStayInsideThePayload) {
  PortWriter w;
  w.U32(5);
  w.U64(0x1122334455667788ull);
  w.Bytes("xyz");
  std::string data = w.Data();
  PortReader r(data);
  std::uint32_t a = 0;
  std::uint64_t b = 0;
  std::string c;
  ASSERT_TRUE(r.U32(&a) && r.U64(&b) && r.Bytes(&c));
  EXPECT_EQ(a, 5u);
  EXPECT_EQ(b, 0x1122334455667788ull);
  EXPECT_EQ(c, "xyz");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_FALSE(r.U32(&a));
  // A length running past the end fails and consumes nothing.
  std::string lying("\xff\xff\xff\x7f" "ab", 6);
  PortReader l(lying);
  EXPECT_FALSE(l.Bytes(&c));
  EXPECT_TRUE(l.U32(&a));
  EXPECT_EQ(a, 0x7fffffffu);
}

TEST(PortThreadIds, NameTheirInstance) {
  EXPECT_EQ(PortInstanceOfThreadId(PortThreadIdOf(0xABCDEF)), 0xABCDEFu);
  EXPECT_EQ(PortInstanceOfThreadId(1), 0u) << "an ordinary thread id names no port";
  EXPECT_EQ(PortInstanceOfThreadId(0x7FFFFFFF), 0u);
}

// Ports are made back to back while a scan like every join's runs over the
// folder and senders connect to every port file they list: no port that
// listens loses its file, however long its process is held up between bind
// and listen.
TEST(PortFiles, ALivePortKeepsItsFileWhileScansAndSendersRace) {
  TestFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  Scans scans;
  g_scans = &scans;
  SetPortListenHookForTesting(HoldUntilScanned);
  std::atomic<bool> stop{false};
  std::atomic<int> made{0}, lost{0}, connected{0}, failed{0};
  // The race runs for a number of ports, not for a time: a loaded machine
  // makes fewer in a second. The bound only ends a run that hangs.
  constexpr int kPorts = 200;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);

  std::thread scanner([&] {
    while (!stop) {
      RemoveStalePorts(folder.Path(), 0);
      scans.Finished();
    }
  });
  std::vector<std::thread> senders;
  for (int i = 0; i < 2; ++i)
    senders.emplace_back([&] {
      while (!stop) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), error)) {
          if (entry.path().extension() != ".port") continue;
          const int fd = ConnectToPort(entry.path().string());
          if (fd >= 0) ++connected;
          if (fd >= 0) ::close(fd);
        }
      }
    });
  struct Made {
    int fd;
    std::string path;
    ino_t inode;  // 0: the file was gone at once
  };
  // Each maker keeps a few ports at a time, takes what was sent to them, and
  // before ending the oldest checks it still has its file.
  auto retire = [&](const Made& port) {
    struct stat info {};
    if (port.inode == 0 || ::lstat(port.path.c_str(), &info) != 0 || info.st_ino != port.inode) ++lost;
    ::unlink(port.path.c_str());
    ::close(port.fd);
  };
  std::vector<std::thread> makers;
  for (int i = 0; i < 2; ++i)
    makers.emplace_back([&] {
      std::deque<Made> live;
      while (made.load() < kPorts && std::chrono::steady_clock::now() < end) {
        std::uint32_t instance = 0;
        const int fd = MakePortListener(folder.Path(), &instance);
        if (fd < 0) {
          ++failed;
          break;
        }
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        struct stat info {};
        const std::string path = folder / PortName(instance);
        if (::lstat(path.c_str(), &info) != 0) info.st_ino = 0;
        live.push_back(Made{fd, path, info.st_ino});
        ++made;
        for (const Made& port : live)
          for (int taken; (taken = ::accept4(port.fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) ::close(taken);
        if (live.size() > 6) {
          retire(live.front());
          live.pop_front();
        }
      }
      for (const Made& port : live) retire(port);
    });
  for (std::thread& t : makers) t.join();
  stop = true;
  scans.Stop();
  scanner.join();
  for (std::thread& t : senders) t.join();
  SetPortListenHookForTesting(nullptr);
  g_scans = nullptr;

  EXPECT_EQ(failed.load(), 0);
  EXPECT_GE(made.load(), kPorts) << "the race ran";
  EXPECT_EQ(lost.load(), 0) << "of " << made.load() << " ports made (" << connected.load() << " connections)";
}

// What a scan removes: port files nobody listens on, and the bind names of
// processes that ended between bind and move (a bind name refuses from its
// bind to its listen while its process lives, so refusing alone is not
// enough for it); nothing else.
TEST(PortFiles, AScanRemovesStaleFilesAndBindNamesOfEndedProcesses) {
  TestFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  int ended = 0;
  ASSERT_TRUE(SpawnProcess("/bin/true", {}, "", &ended));
  ASSERT_TRUE(WaitProcess(ended, 10000, nullptr));
  const std::string self = std::to_string(::getpid());
  struct Case {
    const char* what;
    std::string name;
    bool listening;
    bool kept;
  } cases[] = {
      {"a port that listens", PortName(0x00abcd), true, true},
      {"a port nobody listens on", PortName(0x00abce), false, false},
      {"an ended process's bind name", "bind." + std::to_string(ended) + ".0", false, false},
      {"a live process's bind name before its listen", "bind.1.7", false, true},
      {"this process's bind name before its listen", "bind." + self + ".9", false, true},
      {"a live process's bind name that listens", "bind.1.8", true, true},
      {"another file that refuses", "bind.x.1", false, true},
      {"a port-like name that refuses", "0abcd.port", false, true},
  };
  std::vector<int> fds;
  for (const Case& c : cases) {
    const int fd = BoundSocket(folder / c.name, c.listening);
    ASSERT_GE(fd, 0) << c.what;
    fds.push_back(fd);
  }
  RemoveStalePorts(folder.Path(), 0);
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.name), c.kept) << c.what;
  for (int fd : fds) ::close(fd);
}

TEST(ProcessCommandLine, SplitsByBlanksAndQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {" Tamsel 2.1.0 http://h/update.ini", {"Tamsel", "2.1.0", "http://h/update.ini"}},
      {"a  \"b c\"\td", {"a", "b c", "d"}},
      {"\"\" x", {"", "x"}},
      {"pre\"mid dle\"post", {"premid dlepost"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"\"open", {"open"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

}  // namespace kernel_port_test
