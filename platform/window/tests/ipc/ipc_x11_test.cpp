// Embedding on X11: two peers on a private X server (Xvfb), the X server's
// own answers checked with xwininfo.
#include "platform/window/tests/ipc/ipc_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

namespace ipc_x11_test {

namespace {

constexpr UINT kMoveSlot = WM_USER + 12;
constexpr UINT kShowSlot = WM_USER + 13;
constexpr UINT kDestroySlot = WM_USER + 14;
constexpr UINT kAskBox = WM_USER + 16;
constexpr UINT kShowSelf = WM_USER + 17;

bool OnPath(const char* program) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find(':', at);
    std::string dir = path.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace

class IpcX11Test : public IpcTest {
 protected:
  void SetUp() override {
    IpcTest::SetUp();
    if (!OnPath("Xvfb") || !OnPath("xwininfo")) GTEST_SKIP() << "Xvfb and xwininfo are needed";
    // The server writes its display number to descriptor 3 once it is ready.
    // It never resets: one that resets as its last client leaves drops a
    // client that connected meanwhile.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    bool started = StartProcess(
        ProcessStart{"Xvfb", {"-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, "", {},
                     fds[1]},
        &server_);
    ::close(fds[1]);
    ASSERT_TRUE(started);
    std::string number;
    // A loaded machine can take many seconds to bring the server up.
    ULONGLONG deadline = RealTickCount64() + 60000;
    while (number.find('\n') == std::string::npos && RealTickCount64() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 200) != 1) continue;
      char buf[16];
      ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    ASSERT_NE(number.find('\n'), std::string::npos) << "the X server did not start";
    display_ = ":" + number.substr(0, number.find('\n'));
  }
  void TearDown() override {
    IpcTest::TearDown();
    if (wm_ > 0) {
      TerminateProcessById(wm_);
      WaitProcess(wm_, 5000, nullptr);
    }
    if (server_ > 0) {
      TerminateProcessById(server_);
      WaitProcess(server_, 5000, nullptr);
    }
  }
  // The system's X keyboard library hands strndup unterminated names, which
  // AddressSanitizer's strict string checks report; the peers on X run
  // without those checks (and without leak checks for the toolkit's X state).
  std::vector<std::string> XEnv() const {
    return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display_, "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=0"};
  }

  // What a shell command (an X tool) printed, its output kept in the logs
  // under name; empty when it could not run or did not end within a minute.
  std::string ToolAnswer(const std::string& name, const std::string& command) {
    std::string out = logs_ + name + ".txt";
    int pid = 0;
    if (!SpawnProcess("/bin/sh", {"-c", command + " > " + out + " 2>&1"}, "", &pid) ||
        !WaitProcess(pid, kPeerWaitMs, nullptr))
      return "";
    std::string text;
    ReadWholeFile(out, &text);
    return text;
  }
  // A peer's window with the title on the X server (more: after the title),
  // as StartWindow; cross-process sends to it wait up to a minute.
  HWND StartXWindow(TestDesktop& desk, const std::string& name, const WString& title,
                    std::vector<std::string> more = {}) {
    SetCrossProcessSendTimeout(kPeerWaitMs);
    return StartWindow(desk, name, title, std::move(more), XEnv());
  }

  // The peer window "X宿主" with a slot (a child window to embed into), as
  // StartXWindow; the slot's handle, and its text as the peer logged it.
  HWND StartSlotHost(TestDesktop& desk, HWND* slot, std::string* slotText) {
    HWND top = StartXWindow(desk, "xhost", u"X宿主", {"slot"});
    if (!top) return nullptr;
    const std::string log = Log(last_);
    *slotText = log.substr(5, log.find('\n') - 5);
    *slot = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(*slotText, nullptr, 16)));
    return top;
  }

  // A page of another process embedded in a slot, given the keyboard.
  struct EmbeddedPage {
    Peer client;
    HWND own = nullptr;  // the page's own window in the client
    std::string xid;     // its X window, in decimal as xdotool writes it
  };
  // Starts a client that embeds its window in the slot (its text as
  // StartSlotHost gives it), waits until the X server shows the window and
  // clicks into it, which gives it the X input focus (unless click is false).
  ::testing::AssertionResult ClickIntoEmbeddedPage(TestDesktop& desk, const std::string& slotText,
                                                   EmbeddedPage* page, bool click = true) {
    page->client = Start("xclient", {"embed", slotText}, XEnv());
    if (!WaitLog(desk, page->client, "own ")) return ::testing::AssertionFailure() << "the client embedded nothing";
    const std::string log = Log(page->client);
    auto field = [&](const std::string& name) {
      size_t at = log.find(name + " ") + name.size() + 1;
      return log.substr(at, log.find('\n', at) - at);
    };
    page->own = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(field("own"), nullptr, 16)));
    page->xid = Decimal(field("xid"));
    int x = -1, y = -1;
    if (!desk.RunUntil([&] {
          std::string info = XInfo("-id " + page->xid);
          x = Field(info, "Absolute upper-left X"), y = Field(info, "Absolute upper-left Y");
          return info.find("IsViewable") != std::string::npos && x >= 0 && y >= 0;
        }, kPeerWaitMs))
      return ::testing::AssertionFailure() << "the page is not shown: " << XInfo("-id " + page->xid);
    if (!click) return ::testing::AssertionSuccess();
    Xdo("mousemove " + std::to_string(x + 20) + " " + std::to_string(y + 20) + " click 1");
    if (!desk.RunUntil([&] { return XFocus() == page->xid; }, kPeerWaitMs))
      return ::testing::AssertionFailure() << "the click gave the page no keyboard: it is on " << XFocus();
    return ::testing::AssertionSuccess();
  }

  // xwininfo's answer about one X window.
  std::string XInfo(const std::string& args) {
    return ToolAnswer("xwininfo", "xwininfo -display " + display_ + " " + args);
  }
  // xprop's answer about one X window (id in hexadecimal, without 0x).
  std::string XProp(const std::string& id) {
    return ToolAnswer("xprop", "xprop -display " + display_ + " -id 0x" + id);
  }
  // xdotool's answer (its arguments after the display), trimmed.
  std::string Xdo(const std::string& args) {
    std::string text = ToolAnswer("xdotool", "DISPLAY=" + display_ + " xdotool " + args);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  // The window the X server gives the keyboard to, in decimal as xdotool
  // writes it ("0" or nothing for no window).
  std::string XFocus() { return Xdo("getwindowfocus -f"); }
  // True while no window has the keyboard: the X server holds it on none,
  // on the pointer's window (1) or on the screen's root window.
  bool NoWindowHasTheKeyboard() {
    const std::string at = XFocus();
    if (at.empty() || at == "0" || at == "1") return true;
    std::smatch rootId;
    const std::string rootInfo = XInfo("-root");
    return std::regex_search(rootInfo, rootId, std::regex("Window id: 0x([0-9a-f]+)")) && at == Decimal(rootId[1]);
  }
  static std::string Decimal(const std::string& hex) { return std::to_string(std::stoull(hex, nullptr, 16)); }
  static std::string Hex(const std::string& decimal) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", std::stoull(decimal));
    return hex;
  }
  // The peer's top-level windows as it logged them.
  struct Top {
    std::string xid, hwnd, owner, title;
  };
  static std::vector<Top> Tops(const Peer& p) {
    std::vector<Top> tops;
    std::string text = Log(p);
    std::regex re("top ([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+) ?([^\\n]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
      tops.push_back(Top{(*it)[1], (*it)[2], (*it)[3], (*it)[4]});
    return tops;
  }
  // The X id, in decimal, of the window with the title the peer logged as
  // shown, among those it logged from the index from on (empty while there
  // is none).
  static std::string Shown(const Peer& p, const std::string& title, size_t from) {
    std::vector<Top> tops = Tops(p);
    for (size_t i = from; i < tops.size(); ++i)
      if (tops[i].title == title) return Decimal(tops[i].xid);
    return std::string();
  }
  static const Top* Owned(const std::vector<Top>& tops, const std::string& owner) {
    for (const Top& t : tops)
      if (t.owner == owner) return &t;
    return nullptr;
  }
  static std::string Line(const std::string& props, const std::string& name) {
    size_t at = props.find(name + "(");
    return at == std::string::npos ? "" : props.substr(at, props.find('\n', at) - at);
  }
  static int Field(const std::string& info, const std::string& name) {
    std::smatch m;
    std::regex re(name + ":\\s+(-?\\d+)");
    return std::regex_search(info, m, re) ? std::stoi(m[1]) : -1;
  }

  // Starts openbox on the server and waits until it takes requests. It names
  // its window on the root window early in its start, and what reaches it
  // before its start ends (a window's map, a request about it) waits there,
  // unanswered, until some later event comes: a window shown meanwhile was
  // never managed, nothing else coming. Once it tells how many desktops it
  // has, it is asked for one more and then for those it had, each request
  // sent again at each look: only its running event loop answers them.
  ::testing::AssertionResult StartWindowManager(TestDesktop& desk) {
    if (!StartProcess(ProcessStart{"openbox", {}, "", {"DISPLAY=" + display_, "HOME=" + logs_}}, &wm_))
      return ::testing::AssertionFailure() << "openbox did not start";
    auto desktops = [&] {
      std::smatch m;
      const std::string root = ToolAnswer("xprop", "xprop -display " + display_ + " -root _NET_NUMBER_OF_DESKTOPS");
      return std::regex_search(root, m, std::regex("= (\\d+)")) ? std::stoi(m[1]) : -1;
    };
    int had = -1;
    if (!desk.RunUntil([&] { return (had = desktops()) > 0; }, kPeerWaitMs))
      return ::testing::AssertionFailure() << "openbox does not look after the screen";
    for (const int wanted : {had + 1, had}) {
      if (!desk.RunUntil([&] {
            ToolAnswer("wmctrl", "DISPLAY=" + display_ + " wmctrl -n " + std::to_string(wanted));
            return desktops() == wanted;
          }, kPeerWaitMs))
        return ::testing::AssertionFailure() << "openbox does not answer requests: asked for " << wanted
                                             << " desktops, it has " << desktops();
    }
    return ::testing::AssertionSuccess();
  }

  // A top-level window's X id in hexadecimal (without 0x), and what the
  // screen says of it: its width, its _NET_WM_STATE maximised, its WM_STATE
  // iconic; WmMaximise asks the window manager to maximise it, as its key
  // or a task bar's menu does.
  static std::string HexId(HWND top) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(GetNativeWindowId(top)));
    return hex;
  }
  int XWidth(const std::string& hex) { return Field(XInfo("-id 0x" + hex), "Width"); }
  bool MaximisedOnScreen(const std::string& hex) {
    const std::string state = Line(XProp(hex), "_NET_WM_STATE");
    return state.find("MAXIMIZED_VERT") != std::string::npos && state.find("MAXIMIZED_HORZ") != std::string::npos;
  }
  bool Iconic(const std::string& hex) { return XProp(hex).find("window state: Iconic") != std::string::npos; }
  // Whether the window manager has taken the window (WM_STATE on it): a
  // request about a window it has not taken yet (a maximise, an activation)
  // goes unanswered, whatever it does with the window later.
  bool Managed(const std::string& hex) { return XProp(hex).find("window state: ") != std::string::npos; }
  void WmMaximise(const std::string& hex) {
    ToolAnswer("wmctrl", "DISPLAY=" + display_ + " wmctrl -i -r 0x" + hex + " -b add,maximized_vert,maximized_horz");
  }

  // What the screen shows of a top-level window and of the window manager,
  // for a failure's message: the window's map state and parent (a frame
  // once it is managed), its properties, the window manager's check window
  // and list of the windows it manages, whether it still runs, and the
  // peer's log.
  std::string ScreenReport(const std::string& hex, const Peer& peer) {
    std::string wm = "no window manager started";
    if (wm_ > 0) {
      int code = -1;
      if (WaitProcess(wm_, 0, &code)) {
        wm = "the window manager ended (" + std::to_string(code) + ")";
        wm_ = 0;
      } else {
        wm = "the window manager runs";
      }
    }
    return "\n--- the window 0x" + hex + ":\n" + XInfo("-id 0x" + hex) + XInfo("-tree -id 0x" + hex) + XProp(hex) +
           "--- the root window:\n" +
           ToolAnswer("xprop", "xprop -display " + display_ + " -root _NET_SUPPORTING_WM_CHECK _NET_CLIENT_LIST") +
           "--- " + wm + "\n--- the peer's log:\n" + Log(peer);
  }

  int server_ = 0;
  int wm_ = 0;
  std::string display_;
};

TEST_F(IpcX11Test, TheClientsNativeWindowLivesInTheSlotsAndFollowsIt) {
  TestDesktop desk;
  HWND slot = nullptr;
  std::string slotText;
  HWND top = StartSlotHost(desk, &slot, &slotText);
  ASSERT_NE(top, nullptr);
  std::uintptr_t slotXid = GetNativeWindowId(slot);
  ASSERT_NE(slotXid, 0u) << "the owner answers with its native window";

  Peer client = Start("xclient", {"embed", slotText}, XEnv());
  ASSERT_TRUE(WaitLog(desk, client, "xid "));
  std::string clientLog = Log(client);
  size_t at = clientLog.find("xid ");
  std::string clientXid = "0x" + clientLog.substr(at + 4, clientLog.find('\n', at) - at - 4);
  char slotHex[32];
  std::snprintf(slotHex, sizeof slotHex, "0x%llx", static_cast<unsigned long long>(slotXid));

  auto childOfSlot = [&] {
    std::string tree = XInfo(std::string("-children -id ") + slotHex);
    return tree.find(clientXid) != std::string::npos;
  };
  EXPECT_TRUE(desk.RunUntil(childOfSlot, kPeerWaitMs)) << XInfo(std::string("-children -id ") + slotHex);
  auto sized = [&](int w, int h) {
    return desk.RunUntil([&] {
      std::string info = XInfo("-id " + clientXid);
      return Field(info, "Width") == w && Field(info, "Height") == h && Field(info, "Relative upper-left X") == 0 &&
             Field(info, "Relative upper-left Y") == 0;
    }, kPeerWaitMs);
  };
  EXPECT_TRUE(sized(120, 80)) << XInfo("-id " + clientXid);

  // The slot moves and grows: the client keeps its size, inside it.
  ASSERT_TRUE(SendMessageW(top, kMoveSlot, 30, MAKELPARAM(260, 150)));
  EXPECT_TRUE(sized(260, 150)) << XInfo("-id " + clientXid);
  std::string slotInfo = XInfo(std::string("-id ") + slotHex);
  EXPECT_EQ(Field(slotInfo, "Width"), 260) << slotInfo;
  EXPECT_TRUE(childOfSlot());

  // Hidden with the slot.
  ASSERT_TRUE(SendMessageW(top, kShowSlot, SW_HIDE, 0));
  EXPECT_TRUE(desk.RunUntil([&] { return XInfo("-id " + clientXid).find("IsViewable") == std::string::npos; },
                            kPeerWaitMs))
      << XInfo("-id " + clientXid);

  // Ends with the slot.
  ASSERT_TRUE(SendMessageW(top, kDestroySlot, 0, 0));
  int code = -1;
  EXPECT_TRUE(WaitProcess(client.pid, kPeerWaitMs, &code));
  EXPECT_EQ(code, 0);
}

// Without a window manager: a page embedded in a slot has the keyboard (a
// click in it gave its window the X input focus). The page's own window
// hides first, so the X server hands the focus back to the slot's native
// window; then the slot hides too. The keyboard goes to the slot's top-level
// window, never to no window, where the keys typed next would be lost.
TEST_F(IpcX11Test, ASlotHidingWithThePagesKeyboardHandsItToItsWindow) {
  if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is needed";
  TestDesktop desk;
  HWND slot = nullptr;
  std::string slotText;
  HWND top = StartSlotHost(desk, &slot, &slotText);
  ASSERT_NE(top, nullptr);
  const std::string topXid = std::to_string(GetNativeWindowId(top));
  const std::string slotXid = std::to_string(GetNativeWindowId(slot));
  ASSERT_NE(slotXid, "0");

  EmbeddedPage page;
  ASSERT_TRUE(ClickIntoEmbeddedPage(desk, slotText, &page));
  ASSERT_TRUE(ShowWindow(page.own, SW_HIDE)) << "shown before";
  ASSERT_TRUE(desk.RunUntil([&] { return XFocus() == slotXid; }, kPeerWaitMs))
      << "the X server hands the focus to the slot: " << XFocus();
  ASSERT_TRUE(SendMessageW(top, kShowSlot, SW_HIDE, 0));
  EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == topXid; }, kPeerWaitMs))
      << "the focus is on " << XFocus() << ", not on the slot's window " << topXid;
}

// Without a window manager a box or dialog that starts takes the X input
// focus, whoever opened it (a posted message here: a reply, a menu's
// command), though the keyboard lay in a page of another process embedded in
// the window, where a click put it: Enter and Esc answer it, and as it goes
// the keyboard goes back to the window that had it. A box a dialog opens
// takes it from the dialog and gives it back to it.
TEST_F(IpcX11Test, ABoxTakesTheKeyboardAsItShowsAndGivesItBackWithoutAWindowManager) {
  if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is needed";
  TestDesktop desk;
  HWND slot = nullptr;
  std::string slotText;
  HWND top = StartSlotHost(desk, &slot, &slotText);
  ASSERT_NE(top, nullptr);
  const Peer host = last_;
  EmbeddedPage embedded;
  ASSERT_TRUE(ClickIntoEmbeddedPage(desk, slotText, &embedded));
  const std::string page = embedded.xid;

  auto shown = [&](const std::string& title, size_t from) { return Shown(host, title, from); };
  struct Case {
    const char* name;
    WPARAM kind;       // see kAskBox
    const char* keys;  // typed once the box has the keyboard
    const char* answer;
  };
  const Case cases[] = {
      {"a box the window owns, Enter", 0, "Return", "answer 1"},
      {"a box the window owns, Esc", 0, "Escape", "answer 2"},
      {"a box without owner, Enter", 1, "Return", "answer 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int answers = Lines(host, c.answer);
    const size_t logged = Tops(host).size();
    ASSERT_TRUE(PostMessageW(top, kAskBox, c.kind, 0));
    std::string box;
    ASSERT_TRUE(desk.RunUntil([&] { return !(box = shown("提示", logged)).empty(); }, kPeerWaitMs)) << Log(host);
    EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == box; }, kPeerWaitMs))
        << "the box " << box << " has no keyboard; it is on " << XFocus();
    Xdo(std::string("key ") + c.keys);
    ASSERT_TRUE(desk.RunUntil([&] { return Lines(host, c.answer) > answers; }, kPeerWaitMs))
        << c.keys << " did not answer the box: " << Log(host);
    EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == page; }, kPeerWaitMs))
        << "the keyboard is on " << XFocus() << ", not back on the page " << page;
  }

  // A dialog, then a box it opens: each takes the keyboard from the window
  // below it and gives it back.
  const size_t logged = Tops(host).size();
  const int answers = Lines(host, "answer 1");
  ASSERT_TRUE(PostMessageW(top, kAskBox, 2, 0));
  std::string dialog, box;
  ASSERT_TRUE(desk.RunUntil([&] {
    dialog = shown("通讯设置", logged), box = shown("代理测试", logged);
    return !dialog.empty() && !box.empty();
  }, kPeerWaitMs)) << Log(host);
  EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == box; }, kPeerWaitMs)) << "the dialog's box has no keyboard";
  Xdo("key Return");
  ASSERT_TRUE(desk.RunUntil([&] { return Lines(host, "answer 1") > answers; }, kPeerWaitMs)) << Log(host);
  EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == dialog; }, kPeerWaitMs))
      << "the keyboard is on " << XFocus() << ", not back on the dialog " << dialog;
  Xdo("key Escape");
  ASSERT_TRUE(desk.RunUntil([&] { return Lines(host, "dialog 2") > 0; }, kPeerWaitMs)) << Log(host);
  EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == page; }, kPeerWaitMs))
      << "the keyboard is on " << XFocus() << ", not back on the page " << page;
}

// Without a window manager a box takes the keyboard only from the program:
// from a page of another process embedded in its window, from a window of
// its own, from the window its process's page lives in (a page's box), or
// when no window has it. While another program's window has it (a reply's
// box opens as the user types there), the box shows without it: an Enter
// typed in that program reaches that program, not the box. Given the
// keyboard later (the user turning to it), the box hands it on to the
// window it stood over as it goes: for a page's box, the page's window
// (its owner, inside the host's window), whose keys go on to the host, or
// the host's window when the page is hidden meanwhile.
TEST_F(IpcX11Test, ABoxTakesTheKeyboardOnlyFromTheProgramWithoutAWindowManager) {
  if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is needed";
  TestDesktop desk;
  HWND slot = nullptr;
  std::string slotText;
  HWND top = StartSlotHost(desk, &slot, &slotText);
  ASSERT_NE(top, nullptr);
  const Peer host = last_;
  const std::string topXid = std::to_string(GetNativeWindowId(top));
  EmbeddedPage page;
  ASSERT_TRUE(ClickIntoEmbeddedPage(desk, slotText, &page));
  // Another program, its window over the host's.
  HWND other = StartXWindow(desk, "other", u"X别的程序");
  ASSERT_NE(other, nullptr);
  const Peer program = last_;
  const std::string otherXid = std::to_string(GetNativeWindowId(other));
  ASSERT_NE(otherXid, "0");
  auto noWindow = [&] { return NoWindowHasTheKeyboard(); };

  enum class Holder { OtherProgram, Page, OurWindow, NoWindow };
  // Who asks: the host (a box its window owns), the page's process (a box
  // without owner, or one the page's window owns).
  enum class Asker { Host, PageUnowned, PageOwned };
  struct Case {
    const char* name;
    Holder holder;    // the keyboard's place as the box opens
    Asker asker;
    bool takes;
    bool pageHides = false;  // the page's window hides before the box is answered
  };
  const Case cases[] = {
      {"another program's window", Holder::OtherProgram, Asker::Host, false},
      {"another program's window, the page's box", Holder::OtherProgram, Asker::PageOwned, false},
      {"another program's window, the box of a page hidden since", Holder::OtherProgram, Asker::PageOwned, false,
       true},
      {"a page embedded in the window", Holder::Page, Asker::Host, true},
      {"the window itself", Holder::OurWindow, Asker::Host, true},
      {"the window the asking page lives in", Holder::OurWindow, Asker::PageUnowned, true},
      {"no window (another program's window went with it)", Holder::NoWindow, Asker::Host, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = c.holder == Holder::Page        ? page.xid
                               : c.holder == Holder::OurWindow ? topXid
                                                               : otherXid;
    Xdo("windowfocus --sync " + before);
    ASSERT_TRUE(desk.RunUntil([&] { return XFocus() == before; }, kPeerWaitMs)) << "the keyboard is on " << XFocus();
    if (c.holder == Holder::NoWindow) {
      ASSERT_TRUE(ShowWindow(other, SW_HIDE)) << "shown before";
      ASSERT_TRUE(desk.RunUntil(noWindow, kPeerWaitMs)) << "the keyboard is on " << XFocus();
    }
    const bool pagesBox = c.asker != Asker::Host;
    const Peer& asker = pagesBox ? page.client : host;
    const int answered = Lines(asker, "answer "), ok = Lines(asker, "answer 1"), cancel = Lines(asker, "answer 2");
    const int typed = Lines(program, "key 13");
    const size_t logged = Tops(asker).size();
    ASSERT_TRUE(PostMessageW(pagesBox ? page.own : top, kAskBox, c.asker == Asker::PageUnowned ? 1 : 0, 0));
    std::string box;
    ASSERT_TRUE(desk.RunUntil([&] { return !(box = Shown(asker, "提示", logged)).empty(); }, kPeerWaitMs))
        << Log(asker);
    if (c.takes) {
      EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == box; }, kPeerWaitMs))
          << "the box " << box << " has no keyboard; it is on " << XFocus();
      Xdo("key Return");
      ASSERT_TRUE(desk.RunUntil([&] { return Lines(asker, "answer 1") > ok; }, kPeerWaitMs))
          << "Return did not answer the box: " << Log(asker);
      // Back where it was; from no window, to the window the box stood over.
      const std::string back = c.holder == Holder::NoWindow ? topXid : before;
      EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == back; }, kPeerWaitMs))
          << "the keyboard is on " << XFocus() << ", not back on " << back;
      continue;
    }
    EXPECT_EQ(XFocus(), before) << "the box " << box << " took the keyboard";
    Xdo("key Return");
    ASSERT_TRUE(desk.RunUntil([&] { return Lines(program, "key 13") > typed || Lines(asker, "answer ") > answered; },
                              kPeerWaitMs));
    ASSERT_EQ(Lines(asker, "answer "), answered) << "Return typed in the other program answered the box: " << Log(asker);
    EXPECT_EQ(Lines(program, "key 13"), typed + 1);
    // The user turns to the box and answers it: the keyboard goes to the
    // window it stood over, and the next key reaches the host.
    if (c.pageHides) {
      ASSERT_TRUE(ShowWindow(page.own, SW_HIDE)) << "shown before";
      ASSERT_TRUE(desk.RunUntil([&] { return XInfo("-id " + page.xid).find("IsViewable") == std::string::npos; },
                                kPeerWaitMs));
    }
    Xdo("windowfocus --sync " + box);
    Xdo("key Escape");
    ASSERT_TRUE(desk.RunUntil([&] { return Lines(asker, "answer 2") > cancel; }, kPeerWaitMs)) << Log(asker);
    const std::string over = pagesBox && !c.pageHides ? page.xid : topXid;
    EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == over; }, kPeerWaitMs))
        << "the keyboard is on " << XFocus() << ", not on the window " << over;
    const int f2 = Lines(host, "key 113");
    Xdo("key F2");
    EXPECT_TRUE(desk.RunUntil([&] { return Lines(host, "key 113") > f2; }, kPeerWaitMs))
        << "F2 did not reach the host: the keyboard is on " << XFocus();
    if (c.pageHides) {
      ShowWindow(page.own, SW_SHOW);
      ASSERT_TRUE(desk.RunUntil([&] { return XInfo("-id " + page.xid).find("IsViewable") != std::string::npos; },
                                kPeerWaitMs));
    }
  }
}

// Without a window manager a window the program shows itself (the main
// window as it first shows after sign-in) takes the keyboard as a box does,
// from no window (the X server's focus left on its root, where the keys go
// to whatever lies under the pointer), never from another program's window:
// the key typed next reaches the window, wherever the pointer lies, or stays
// with that other program.
TEST_F(IpcX11Test, AWindowTakesTheKeyboardAsItShowsOnlyFromTheProgramWithoutAWindowManager) {
  if (!OnPath("xdotool")) GTEST_SKIP() << "xdotool is needed";
  TestDesktop desk;
  HWND other = StartXWindow(desk, "other", u"X别的程序");
  ASSERT_NE(other, nullptr);
  const Peer program = last_;
  const std::string otherXid = std::to_string(GetNativeWindowId(other));
  ASSERT_NE(otherXid, "0");
  auto noWindow = [&] { return NoWindowHasTheKeyboard(); };
  struct Case {
    const char* name;
    bool otherHasIt;  // another program's window has the keyboard, else no window
  };
  const Case cases[] = {
      {"another program's window has the keyboard", true},
      {"no window has the keyboard", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherHasIt) {
      Xdo("windowfocus --sync " + otherXid);
      ASSERT_TRUE(desk.RunUntil([&] { return XFocus() == otherXid; }, kPeerWaitMs)) << "the keyboard is on " << XFocus();
    } else {
      ShowWindow(other, SW_HIDE);
      ASSERT_TRUE(desk.RunUntil(noWindow, kPeerWaitMs)) << "the keyboard is on " << XFocus();
    }
    const WString title = u"X主窗口" + WString(1, static_cast<char16_t>(u'0' + n++));
    HWND top = StartXWindow(desk, "hidden" + std::to_string(n), title, {"hidden"});
    ASSERT_NE(top, nullptr);
    const Peer shown = last_;
    const std::string topXid = std::to_string(GetNativeWindowId(top));
    ASSERT_NE(topXid, "0");
    ASSERT_TRUE(PostMessageW(top, kShowSelf, SW_SHOW, 0));
    ASSERT_TRUE(desk.RunUntil([&] { return XInfo("-id " + topXid).find("IsViewable") != std::string::npos; },
                              kPeerWaitMs));
    // The pointer away from the window, over the screen's root.
    Xdo("mousemove 1000 700");
    const int typedThere = Lines(program, "key 113"), typedHere = Lines(shown, "key 113");
    if (c.otherHasIt) {
      EXPECT_EQ(XFocus(), otherXid) << "the window took the keyboard from another program";
      // The key ends the wait wherever it lands: in the window shown the
      // test ends at once (the next case would wait in vain for the
      // keyboard to leave it).
      Xdo("key F2");
      ASSERT_TRUE(desk.RunUntil(
          [&] { return Lines(program, "key 113") > typedThere || Lines(shown, "key 113") > typedHere; }, kPeerWaitMs))
          << "F2 reached no window: the keyboard is on " << XFocus();
      ASSERT_EQ(Lines(shown, "key 113"), typedHere) << "F2 reached the window shown: it took the keyboard";
      EXPECT_GT(Lines(program, "key 113"), typedThere) << "F2 did not stay with the other program";
      continue;
    }
    ASSERT_TRUE(desk.RunUntil([&] { return XFocus() == topXid; }, kPeerWaitMs))
        << "the window " << topXid << " has no keyboard as it shows; it is on " << XFocus();
    Xdo("key F2");
    EXPECT_TRUE(desk.RunUntil([&] { return Lines(shown, "key 113") > typedHere; }, kPeerWaitMs))
        << "F2 did not reach the window shown: the keyboard is on " << XFocus();
  }
}

// With a window manager, the same page's box (its owner embedded in the
// host's window) opened while another program had the keyboard, turned to
// and answered: the keyboard goes back to the host's window, not to the
// other program the window manager focused before the box, and the next key
// reaches the host. The window manager is asked for the host's own window
// (the one it manages, under its frame), as every window manager takes the
// request: openbox takes its frame too.
TEST_F(IpcX11Test, WithAWindowManagerAPagesBoxAnsweredHandsTheKeyboardToTheHost) {
  if (!OnPath("xdotool") || !OnPath("openbox") || !OnPath("wmctrl") || !OnPath("xprop"))
    GTEST_SKIP() << "xdotool, openbox, wmctrl, xprop are needed";
  TestDesktop desk;
  ASSERT_TRUE(StartWindowManager(desk));
  HWND slot = nullptr;
  std::string slotText;
  HWND top = StartSlotHost(desk, &slot, &slotText);
  ASSERT_NE(top, nullptr);
  const Peer host = last_;
  const std::string topXid = std::to_string(GetNativeWindowId(top));
  EmbeddedPage page;
  ASSERT_TRUE(ClickIntoEmbeddedPage(desk, slotText, &page, false));
  HWND other = StartXWindow(desk, "other", u"X别的程序");
  ASSERT_NE(other, nullptr);
  const std::string otherXid = std::to_string(GetNativeWindowId(other));
  ASSERT_TRUE(desk.RunUntil([&] { return Managed(HexId(other)); }, kPeerWaitMs)) << ScreenReport(HexId(other), last_);
  Xdo("windowactivate --sync " + otherXid);
  ASSERT_TRUE(desk.RunUntil([&] { return XFocus() == otherXid; }, kPeerWaitMs)) << "the keyboard is on " << XFocus();

  const int cancel = Lines(page.client, "answer 2");
  const size_t logged = Tops(page.client).size();
  ASSERT_TRUE(PostMessageW(page.own, kAskBox, 0, 0));
  std::string box;
  ASSERT_TRUE(desk.RunUntil([&] { return !(box = Shown(page.client, "提示", logged)).empty(); }, kPeerWaitMs))
      << Log(page.client);
  const std::string boxHex = Hex(box);
  ASSERT_TRUE(desk.RunUntil([&] { return Managed(boxHex); }, kPeerWaitMs)) << ScreenReport(boxHex, page.client);
  Xdo("windowactivate --sync " + box);
  ASSERT_TRUE(desk.RunUntil([&] { return XFocus() == box; }, kPeerWaitMs)) << "the keyboard is on " << XFocus();
  // The requests to the window manager from now on, as any program on the
  // screen sees them (once one of the pager's own shows, the watcher is in).
  const std::string requests = logs_ + "requests.txt";
  int watcher = 0;
  ASSERT_TRUE(SpawnProcess(
      "/bin/sh", {"-c", "exec stdbuf -oL xev -display " + display_ + " -root -event substructure > " + requests}, "",
      &watcher));
  pids_.push_back(watcher);
  auto requested = [&](const std::string& type) {
    std::string text;
    ReadWholeFile(requests, &text);
    std::vector<std::string> windows;
    std::regex re("window 0x([0-9a-f]+),\\s+message_type 0x[0-9a-f]+ \\(" + type + "\\)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
      windows.push_back(Decimal((*it)[1]));
    return windows;
  };
  ASSERT_TRUE(desk.RunUntil([&] {
    Xdo("set_desktop 0");
    return !requested("_NET_CURRENT_DESKTOP").empty();
  }, kPeerWaitMs)) << "the watcher sees no request";
  Xdo("key Escape");
  ASSERT_TRUE(desk.RunUntil([&] { return Lines(page.client, "answer 2") > cancel; }, kPeerWaitMs))
      << Log(page.client);
  EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == topXid || XFocus() == page.xid; }, kPeerWaitMs))
      << "the keyboard is on " << XFocus() << ", not in the host's window " << topXid;
  // The watcher may write the request down after the window manager has
  // acted on it.
  std::vector<std::string> asked;
  EXPECT_TRUE(desk.RunUntil([&] {
    asked = requested("_NET_ACTIVE_WINDOW");
    return std::find(asked.begin(), asked.end(), topXid) != asked.end();
  }, kPeerWaitMs)) << "the window manager was not asked for the host's window " << topXid << ": asked for "
                   << ::testing::PrintToString(asked);
  const int f2 = Lines(host, "key 113");
  Xdo("key F2");
  EXPECT_TRUE(desk.RunUntil([&] { return Lines(host, "key 113") > f2; }, kPeerWaitMs))
      << "F2 did not reach the host: the keyboard is on " << XFocus();
}

// With a window manager, a window it maximised (its key, its window menu:
// a _NET_WM_STATE request) is the program's maximised window: minimised by
// the program and restored, it comes back maximised on the screen, and the
// program's restore then brings back the rectangle it had before.
TEST_F(IpcX11Test, WithAWindowManagerItsMaximiseOutlastsTheProgramsMinimise) {
  if (!OnPath("openbox") || !OnPath("wmctrl") || !OnPath("xprop")) GTEST_SKIP() << "openbox, wmctrl, xprop are needed";
  TestDesktop desk;
  ASSERT_TRUE(StartWindowManager(desk));
  HWND top = StartXWindow(desk, "xmain", u"X主窗口");
  ASSERT_NE(top, nullptr);
  const Peer peer = last_;
  const std::string hex = HexId(top), id = "0x" + hex;
  auto width = [&] { return XWidth(hex); };
  auto maximisedOnScreen = [&] { return MaximisedOnScreen(hex); };
  auto iconic = [&] { return Iconic(hex); };
  ASSERT_TRUE(desk.RunUntil([&] { return Managed(hex) && width() == 300; }, kPeerWaitMs)) << ScreenReport(hex, peer);

  WmMaximise(hex);
  ASSERT_TRUE(desk.RunUntil([&] { return maximisedOnScreen() && width() == 1024; }, kPeerWaitMs))
      << ScreenReport(hex, peer);
  ASSERT_TRUE(PostMessageW(top, WM_SYSCOMMAND, SC_MINIMIZE, 0));
  ASSERT_TRUE(desk.RunUntil(iconic, kPeerWaitMs)) << ScreenReport(hex, peer);
  ASSERT_TRUE(PostMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0));
  ASSERT_TRUE(desk.RunUntil([&] { return !iconic(); }, kPeerWaitMs)) << XProp(hex);
  EXPECT_TRUE(desk.RunUntil([&] { return maximisedOnScreen() && width() == 1024; }, kPeerWaitMs))
      << "not back maximised: " << XProp(hex) << XInfo("-id " + id);
  ASSERT_TRUE(PostMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0));
  EXPECT_TRUE(desk.RunUntil([&] { return !maximisedOnScreen() && width() == 300; }, kPeerWaitMs))
      << "the program's restore did not restore it: " << XProp(hex) << XInfo("-id " + id);
}

// With a window manager, its maximise of an iconified window (a task bar's
// menu; its new rectangle reported at once, while the window is iconified)
// is taken as the window comes back: the window is told it is maximised
// (its caption's button shows restore), and the program's restore then
// brings back the rectangle it had and lifts the screen's state.
TEST_F(IpcX11Test, WithAWindowManagerItsMaximiseWhileIconifiedIsTakenAsTheWindowComesBack) {
  if (!OnPath("openbox") || !OnPath("wmctrl") || !OnPath("xprop")) GTEST_SKIP() << "openbox, wmctrl, xprop are needed";
  constexpr DWORD kToldWithinMs = 30000;  // after the window's return
  TestDesktop desk;
  ASSERT_TRUE(StartWindowManager(desk));
  HWND top = StartXWindow(desk, "xmain", u"X主窗口");
  ASSERT_NE(top, nullptr);
  const Peer peer = last_;
  const std::string hex = HexId(top), id = "0x" + hex;
  auto width = [&] { return XWidth(hex); };
  auto maximisedOnScreen = [&] { return MaximisedOnScreen(hex); };
  auto iconic = [&] { return Iconic(hex); };
  ASSERT_TRUE(desk.RunUntil([&] { return Managed(hex) && width() == 300; }, kPeerWaitMs)) << ScreenReport(hex, peer);

  ASSERT_TRUE(PostMessageW(top, WM_SYSCOMMAND, SC_MINIMIZE, 0));
  ASSERT_TRUE(desk.RunUntil(iconic, kPeerWaitMs)) << ScreenReport(hex, peer);
  WmMaximise(hex);
  ASSERT_TRUE(desk.RunUntil([&] { return maximisedOnScreen() && width() == 1024; }, kPeerWaitMs))
      << ScreenReport(hex, peer);
  ASSERT_TRUE(iconic());
  const int told = Lines(peer, "size type 2");  // SIZE_MAXIMIZED
  ToolAnswer("wmctrl", "DISPLAY=" + display_ + " wmctrl -i -a " + id);
  ASSERT_TRUE(desk.RunUntil([&] { return !iconic(); }, kPeerWaitMs)) << XProp(hex);
  // Back on the screen, and maximised there: the peer reads the state with
  // the window's return, within moments even on a loaded machine.
  EXPECT_TRUE(desk.RunUntil([&] { return Lines(peer, "size type 2") > told; }, kToldWithinMs))
      << "the window was not told it is maximised: " << Log(peer);
  ASSERT_TRUE(PostMessageW(top, WM_SYSCOMMAND, SC_RESTORE, 0));
  EXPECT_TRUE(desk.RunUntil([&] { return !maximisedOnScreen() && width() == 300; }, kPeerWaitMs))
      << "the program's restore did not restore it: " << XProp(hex) << XInfo("-id " + id);
}

// Without a window manager nobody iconifies a window: one minimised is
// unmapped, and restored (a second start's ShowWindow) it is mapped again,
// with the keyboard.
TEST_F(IpcX11Test, AMinimisedWindowIsUnmappedWithoutAWindowManager) {
  TestDesktop desk;
  HWND top = StartXWindow(desk, "xmin", u"X最小化");
  ASSERT_NE(top, nullptr);
  char xid[32];
  std::snprintf(xid, sizeof xid, "0x%llx", static_cast<unsigned long long>(GetNativeWindowId(top)));
  auto mapState = [&] {
    std::smatch m;
    std::string info = XInfo(std::string("-id ") + xid);
    return std::regex_search(info, m, std::regex("Map State: (\\w+)")) ? m[1].str() : info;
  };
  ASSERT_TRUE(desk.RunUntil([&] { return mapState() == "IsViewable"; }, kPeerWaitMs)) << mapState();

  EXPECT_TRUE(ShowWindow(top, SW_MINIMIZE));
  EXPECT_TRUE(desk.RunUntil([&] { return mapState() == "IsUnMapped"; }, kPeerWaitMs)) << mapState();
  EXPECT_TRUE(ShowWindow(top, SW_SHOWNORMAL));
  EXPECT_TRUE(desk.RunUntil([&] { return mapState() == "IsViewable"; }, kPeerWaitMs)) << mapState();
  if (OnPath("xdotool")) {
    EXPECT_TRUE(desk.RunUntil([&] { return XFocus() == Decimal(xid + 2); }, kPeerWaitMs)) << XFocus();
  }
}

// What the window manager reads of owned windows: a borderless modal dialog
// (the trade login) is a managed dialog, transient for its owner, without
// decorations, modal and off the task bar, so the box it opens (transient
// for it, modal) is stacked above it; an empty title stays empty.
TEST_F(IpcX11Test, OwnedWindowsTellTheWindowManagerTheyStandAboveTheirOwners) {
  TestDesktop desk;
  Peer peer = Start("owned", {"owned"}, XEnv());
  const Top *main = nullptr, *dialog = nullptr, *box = nullptr;
  std::vector<Top> tops;
  ASSERT_TRUE(desk.RunUntil([&] {
    tops = Tops(peer);
    main = nullptr;
    for (const Top& t : tops)
      if (t.title == "X主窗口") main = &t;
    dialog = main ? Owned(tops, main->hwnd) : nullptr;
    box = dialog ? Owned(tops, dialog->hwnd) : nullptr;
    return box != nullptr;
  }, kPeerWaitMs)) << Log(peer);

  const std::string d = XProp(dialog->xid);
  EXPECT_NE(Line(d, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << d;
  EXPECT_NE(Line(d, "WM_TRANSIENT_FOR").find("0x" + main->xid), std::string::npos) << d;
  EXPECT_NE(Line(d, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos) << d;
  EXPECT_NE(Line(d, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << d;
  std::smatch hints;
  const std::string motif = Line(d, "_MOTIF_WM_HINTS");
  ASSERT_TRUE(std::regex_search(motif, hints, std::regex("= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"))) << d;
  EXPECT_EQ(hints[3], "0x0") << "no decorations: " << motif;
  EXPECT_NE(XInfo("-id 0x" + dialog->xid).find("Override Redirect State: no"), std::string::npos);

  const std::string b = XProp(box->xid);
  EXPECT_NE(Line(b, "WM_TRANSIENT_FOR").find("0x" + dialog->xid), std::string::npos) << b;
  EXPECT_NE(Line(b, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos) << b;
  EXPECT_EQ(Line(b, "_NET_WM_NAME").find("ipc_peer"), std::string::npos) << "an empty title: " << b;
}

// A second start's box over the running instance's window: transient for
// that window, another process's.
TEST_F(IpcX11Test, ASecondStartsBoxStandsAboveTheFirstInstancesWindow) {
  TestDesktop desk;
  HWND top = StartXWindow(desk, "first", u"X运行中");
  ASSERT_NE(top, nullptr);
  const std::uintptr_t firstXid = GetNativeWindowId(top);
  ASSERT_NE(firstXid, 0u) << "the running instance answers with its window's native id";
  char firstHex[32];
  std::snprintf(firstHex, sizeof firstHex, "0x%llx", static_cast<unsigned long long>(firstXid));

  Peer second = Start("second", {"second", "X运行中"}, XEnv());
  std::vector<Top> tops;
  ASSERT_TRUE(desk.RunUntil([&] { return !(tops = Tops(second)).empty(); }, kPeerWaitMs)) << Log(second);
  const std::string b = XProp(tops[0].xid);
  EXPECT_NE(Line(b, "WM_TRANSIENT_FOR").find(firstHex), std::string::npos) << b;
}

}  // namespace ipc_x11_test
