// A peer program for the tests of windows between processes. The first
// argument chooses what it does; what it sees goes, one line at a time, to
// the file named by ORV_PEER_LOG.
//
//   window <title> [hidden|slot] [class]  a top-level window at (10, 20, 300x200)
//                                    (with a child window to embed into for slot)
//                                    that answers the test messages below and
//                                    logs the keys it gets ("key VK")
//   sleeper <ms>                     sleeps before its first look at the queue
//   poster <thread id> <count> <tag> posts count thread messages
//   sender <title> <msg> [log]       finds the window with that title ("found 1")
//                                    and sends msg to it (once the peer writing
//                                    log says "hang")
//   hostile <instance> <variant>     writes bad bytes to a port
//   lock <name>                      claims an instance lock and lives on
//   box                              shows one message box
//   second TITLE                     a box over TITLE's window before any window of its own
//   owned                            a window, a borderless modal dialog it owns and a
//                                    box over that dialog
//   embed <slot>                     puts a window of its own into the slot
//                                    (a child window of another process) and
//                                    ends when its window is destroyed; its
//                                    window answers kAskBox as a window's does
//                                    and passes the keys it gets to the window
//                                    "X宿主", as a page passes them to the terminal;
//                                    kKeysOnTheirWay leaves keys with the screen
//                                    (Qt's queue) until a file exists, and passes
//                                    them on by sends as they come, as a page's
//                                    engine does (lParam 0), or takes them into
//                                    the queue for its window, which passes them
//                                    on by sends as it handles them (lParam 1)
//   report [args...]                 reports its arguments, folder and
//                                    ORV_PEER_X, then exits with 5
//   starter                          starts two sleepers with ports, the first
//                                    ending with it ("ending PID INSTANCE"), the
//                                    other not ("staying PID INSTANCE"), then exits
#include "platform/kernel/kernel_clock.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_port.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_thread.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_user.h"
#include "platform/gdi/win_gdi.h"
#include "platform/mfc/afx.h"
#include "platform/window/win_internal.h"
#include "platform/window/win_qtkeys.h"
#include "platform/controls/win_controls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <algorithm>

namespace {

constexpr UINT kRecordPost = WM_USER + 1;  // posted to the window: recorded
constexpr UINT kSendBack = WM_USER + 2;    // posts kPing to wParam, sends kAsk to it, answers its result + 1000
constexpr UINT kAsk = WM_USER + 3;
constexpr UINT kHang = WM_USER + 4;        // sleeps lParam ms, answers 77
constexpr UINT kDie = WM_USER + 5;         // exits in the middle of the send
constexpr UINT kInSend = WM_USER + 6;      // answers InSendMessage()
constexpr UINT kState = WM_USER + 8;       // answers visible | active << 1 | enabled << 2
constexpr UINT kPing = WM_USER + 9;
constexpr UINT kDestroy = WM_USER + 11;    // posted: destroys the window
constexpr UINT kMoveSlot = WM_USER + 12;   // moves the slot to (wParam, wParam) sized LOWORD/HIWORD(lParam)
constexpr UINT kShowSlot = WM_USER + 13;   // ShowWindow(slot, wParam)
constexpr UINT kDestroySlot = WM_USER + 14;
constexpr UINT kTouchLastCopy = WM_USER + 15;  // reads the last WM_COPYDATA's bytes after that call ended
// Posted: the question "是否退出系统？" (OK and Cancel) in a box the window
// owns (wParam 0), in a box without owner (1), or a dialog the window owns
// that opens, once shown, a box without owner (2); "answer N" and
// "dialog N" logged as they are answered.
constexpr UINT kAskBox = WM_USER + 16;
constexpr UINT kShowSelf = WM_USER + 17;  // posted: ShowWindow(window, wParam), as the program shows its own
// Posted to an embedded window: the keys in wParam (one byte each, lowest
// first) wait in Qt's queue as the screen's keys would; "keys queued" is
// logged, and the thread waits until the file ORV_PEER_GO names exists.
// Each key then comes as Qt delivers it, and is sent to the window "X宿主"
// as kPageKey (as a page program sends its keys on as records).
constexpr UINT kKeysOnTheirWay = WM_USER + 18;
constexpr UINT kPageKey = WM_USER + 19;

const volatile char* g_lastCopy = nullptr;
constexpr UINT kThreadPost = WM_USER + 20;

HWND g_slot = nullptr;
// The window's sizes are logged once it is ready (its log opens with its
// slot and its readiness).
bool g_logSizes = false;

void Log(const std::string& line) {
  const char* path = std::getenv("ORV_PEER_LOG");
  if (!path) return;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text = line + "\n";
  (void)!::write(fd, text.data(), text.size());
  ::close(fd);
}

std::string Hex(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v));
  return buf;
}

std::uint32_t Checksum(const void* data, DWORD size) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  const auto* p = static_cast<const unsigned char*>(data);
  for (DWORD i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void LogTopLevels(HWND, UINT, UINT_PTR, DWORD);

INT_PTR AskingDialogProc(HWND h, UINT msg, WPARAM w, LPARAM) {
  if (msg == WM_INITDIALOG) {
    PostMessageW(h, WM_USER + 1, 0, 0);
    return TRUE;
  }
  if (msg == WM_USER + 1) {
    Log("answer " + std::to_string(MessageBoxW(nullptr, u"测试结果:成功。", u"代理测试", MB_OK)));
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(h, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

LRESULT PeerProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case kAskBox: {
      static bool logging = false;
      if (!logging) SetTimer(nullptr, 0, 100, LogTopLevels);
      logging = true;
      if (w == 2) {
        static const DialogTemplate kOptions = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER, 0, 0, 0, 200, 80,
                                                u"通讯设置", 9, u"MS Shell Dlg",
                                                {{IDOK, WC_BUTTON, u"确定", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                                  140, 58, 50, 14}}};
        Log("dialog " + std::to_string(DialogBoxIndirectParamW(nullptr, &kOptions, hwnd, AskingDialogProc, 0)));
        return 0;
      }
      Log("answer " + std::to_string(MessageBoxW(w == 1 ? nullptr : hwnd, u"是否退出系统？", u"提示", MB_OKCANCEL)));
      return 0;
    }
    case WM_COPYDATA: {
      auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
      Log("copy " + Hex(cds->dwData) + " " + std::to_string(cds->cbData) + " " + Hex(w));
      g_lastCopy = static_cast<const volatile char*>(cds->lpData);
      return Checksum(cds->lpData, cds->cbData);
    }
    case kRecordPost:
      Log("post " + std::to_string(w) + " " + std::to_string(l));
      return 0;
    case WM_KEYDOWN:
      Log("key " + std::to_string(w));
      return 0;
    case WM_SIZE:
      if (g_logSizes) Log("size type " + std::to_string(w));
      return 0;
    case kSendBack: {
      PostMessageW(reinterpret_cast<HWND>(w), kPing, 0, 0);
      LRESULT r = SendMessageW(reinterpret_cast<HWND>(w), kAsk, static_cast<WPARAM>(l), 0);
      return r + 1000;
    }
    case kHang:
      Log("hang");
      Sleep(static_cast<DWORD>(l));
      return 77;
    case kDie:
      ::_exit(3);
    case kInSend:
      return InSendMessage();
    case kTouchLastCopy:
      return g_lastCopy ? g_lastCopy[0] : -1;
    case kState:
      return (IsWindowVisible(hwnd) ? 1 : 0) | (GetActiveWindow() == hwnd ? 2 : 0) | (IsWindowEnabled(hwnd) ? 4 : 0);
    case kDestroy:
      DestroyWindow(hwnd);
      return 0;
    case kShowSelf:
      ShowWindow(hwnd, static_cast<int>(w));
      return 0;
    case kMoveSlot:
      return MoveWindow(g_slot, static_cast<int>(w), static_cast<int>(w), LOWORD(l), HIWORD(l), TRUE);
    case kShowSlot:
      ShowWindow(g_slot, static_cast<int>(w));
      return 1;
    case kDestroySlot:
      return DestroyWindow(g_slot);
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

// A key the screen gave, as Qt delivers it.
class ScreenKey : public QEvent {
 public:
  explicit ScreenKey(int key) : QEvent(static_cast<QEvent::Type>(QEvent::User + 1)), key(key) {}
  int key;
};
HWND g_own = nullptr;           // the embedded window
bool g_keysThroughQueue = false;  // kKeysOnTheirWay's lParam

class KeySender : public QObject {
 protected:
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User + 1) return QObject::event(e);
    const int key = static_cast<ScreenKey*>(e)->key;
    if (g_keysThroughQueue)
      TakeQtKeyFor(g_own, static_cast<UINT>(key));
    else if (HWND host = FindWindowW(nullptr, u"X宿主"))
      SendMessageW(host, kPageKey, 0, key);
    return true;
  }
};

void LeaveKeysWithTheScreen(WPARAM keys, LPARAM throughQueue) {
  static KeySender* sender = new KeySender;
  g_keysThroughQueue = throughQueue != 0;
  for (; keys != 0; keys >>= 8) QCoreApplication::postEvent(sender, new ScreenKey(static_cast<int>(keys & 0xFF)));
  Log("keys queued");
  const char* go = std::getenv("ORV_PEER_GO");
  for (int waited = 0; go && waited < 60000 && !FileExists(go); waited += 5) Sleep(5);
}

LRESULT EmbedProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case kAskBox:
      return PeerProc(hwnd, msg, w, l);
    case kKeysOnTheirWay:
      LeaveKeysWithTheScreen(w, l);
      return 0;
    case WM_KEYDOWN:
      if (HWND host = FindWindowW(nullptr, u"X宿主")) {
        if (g_keysThroughQueue)
          SendMessageW(host, kPageKey, 0, static_cast<LPARAM>(w));
        else
          PostMessageW(host, WM_KEYDOWN, w, l);
      }
      return 0;
    case WM_SIZE:
      Log("size " + std::to_string(LOWORD(l)) + " " + std::to_string(HIWORD(l)));
      return 0;
    case WM_SHOWWINDOW:
      Log("show " + std::to_string(w));
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH brush = CreateSolidBrush(RGB(0x20, 0x60, 0xC0));
      FillRect(dc, &rc, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      Log("destroyed");
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

// Every 100 ms each visible top-level window not told yet goes to the log:
// "top <native id> <window> <owner> <title>" (hexadecimal, the title UTF-8).
void LogTopLevels(HWND, UINT, UINT_PTR, DWORD) {
  static std::vector<HWND> told;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h) || std::find(told.begin(), told.end(), h) != told.end()) continue;
    QWindow* native = ScreenWindowOf(h);
    if (!native) continue;
    told.push_back(h);
    Log("top " + Hex(native->winId()) + " " + Hex(reinterpret_cast<std::uintptr_t>(h)) + " " +
        Hex(reinterpret_cast<std::uintptr_t>(GetWindow(h, GW_OWNER))) + " " + WideToUtf8(GetWindowTextString(h)));
  }
}

INT_PTR OwnedDialogProc(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    PostMessageW(h, WM_USER + 1, 0, 0);
    return TRUE;
  }
  if (msg == WM_USER + 1) {
    MessageBoxW(h, u"账号或密码错误", u"", MB_OK);
    return TRUE;
  }
  return FALSE;
}

int Pump() {
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    if (!m.hwnd) {
      Log("thread " + std::to_string(m.message) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return 0;
}

std::string HostileBytes(const std::string& variant) {
  PortFrame frame{kPortPost, 0, std::string(40, 'x')};
  std::string good;
  EncodePortFrame(frame, &good);
  if (variant == "garbage") return "GET / HTTP/1.0\r\n\r\n" + std::string(64, '\xff');
  if (variant == "huge") {
    std::string bytes = good.substr(0, kPortHeaderSize);
    bytes[12] = 0, bytes[13] = 0, bytes[14] = 0, bytes[15] = static_cast<char>(0x80);  // 2^31
    return bytes;
  }
  if (variant == "cut") return good.substr(0, kPortHeaderSize + 10);
  if (variant == "kind") {
    good[5] = 0x7F;
    return good;
  }
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  EndWithStarter();
  std::string mode = argc > 1 ? argv[1] : "";
  bool joined = JoinMessagePorts();
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) == "xcb") {
    InitUiThread();
    EnableScreenHost();
  }
  if (mode == "report") {
    std::string args;
    for (int i = 2; i < argc; ++i) args += std::string(argv[i]) + "|";
    char cwd[4096];
    const char* x = std::getenv("ORV_PEER_X");
    Log("args " + args);
    Log("cwd " + std::string(::getcwd(cwd, sizeof cwd) ? cwd : ""));
    Log("env " + std::string(x ? x : ""));
    Log("joined " + std::to_string(joined ? 1 : 0));
    return 5;
  }
  if (mode == "window" && argc > 2) {
    WString cls = argc > 4 ? Utf8ToWide(argv[4]) : u"OrvPeer";
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    bool hidden = argc > 3 && std::string(argv[3]) == "hidden";
    WString title = Utf8ToWide(argv[2]);
    HWND h = CreateWindowExW(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW | (hidden ? 0 : WS_VISIBLE), 10, 20,
                             300, 200, nullptr, nullptr, nullptr, nullptr);
    if (argc > 3 && std::string(argv[3]) == "slot") {
      g_slot = CreateWindowExW(0, cls.c_str(), u"", WS_CHILD | WS_VISIBLE, 5, 5, 120, 80, h, nullptr, nullptr, nullptr);
      Log("slot " + Hex(reinterpret_cast<std::uintptr_t>(g_slot)));
    }
    Log("ready " + Hex(reinterpret_cast<std::uintptr_t>(h)) + " " + std::to_string(GetCurrentThreadId()));
    g_logSizes = true;
    return Pump();
  }
  if (mode == "starter") {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    for (bool ending : {true, false}) {
      ProcessStart start{std::string(self, static_cast<size_t>(n)), {"sleeper", "0"}, "", {}, -1};
      start.endWithStarter = ending;
      int pid = 0;
      DWORD thread = 0;
      if (!StartProcessWithPort(start, &pid, &thread)) return 1;
      char line[64];
      std::snprintf(line, sizeof line, "%s %d %06x", ending ? "ending" : "staying", pid,
                    static_cast<unsigned>(PortInstanceOfThreadId(thread)));
      Log(line);
    }
    return 0;
  }
  if (mode == "sleeper" && argc > 2) {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])));
    Log("pumping");
    return Pump();
  }
  if (mode == "poster" && argc > 4) {
    DWORD tid = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    int count = std::atoi(argv[3]);
    WPARAM tag = static_cast<WPARAM>(std::atoi(argv[4]));
    int failed = 0;
    for (int i = 0; i < count; ++i)
      if (!PostThreadMessageW(tid, kThreadPost, tag, i)) ++failed;
    Log("posted " + std::to_string(count - failed));
    return 0;
  }
  if (mode == "sender" && argc > 3) {
    WString title = Utf8ToWide(argv[2]);
    HWND h = nullptr;
    for (ULONGLONG end = RealTickCount64() + 60000; !h && RealTickCount64() < end;) {
      h = FindWindowW(nullptr, title.c_str());
      if (!h) Sleep(50);
    }
    Log(std::string("found ") + (h ? "1" : "0"));
    // With a peer's log: sent only once that peer says it hangs (up to
    // 30 s), so that the send comes while the test waits on it.
    for (int i = 0; argc > 4 && i < 1500; ++i) {
      std::string text;
      if (ReadWholeFile(argv[4], &text) && text.find("hang\n") != std::string::npos) break;
      Sleep(20);
    }
    LRESULT r = SendMessageW(h, static_cast<UINT>(std::atoi(argv[3])), 0, 0);
    Log("sent " + std::to_string(r) + " " + std::to_string(GetLastError()));
    return 0;
  }
  if (mode == "hostile" && argc > 3) {
    auto instance = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16));
    bool ok = PortWriteRaw(instance, HostileBytes(argv[3]));
    Log(ok ? "written" : "not written");
    Sleep(30000);
    return 0;
  }
  if (mode == "lock" && argc > 2) {
    Log(std::string("lock ") + (ClaimInstanceLock(argv[2]) ? "1" : "0"));
    Sleep(60000);
    return 0;
  }
  if (mode == "embed" && argc > 2) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = EmbedProc;
    wc.lpszClassName = u"OrvEmbedClient";
    RegisterClassW(&wc);
    HWND own = CreateWindowExW(0, u"OrvEmbedClient", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_own = own;
    auto slot = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::strtoull(argv[2], nullptr, 16)));
    BOOL ok = EmbedIntoWindow(own, slot);
    RECT rc{};
    GetWindowRect(own, &rc);
    Log("embedded " + std::to_string(ok) + " " + std::to_string(rc.right - rc.left) + "x" +
        std::to_string(rc.bottom - rc.top) + " " + std::to_string(IsWindowVisible(own)));
    if (!ok) return 1;
    if (QWindow* native = ScreenWindowOf(own)) Log("xid " + Hex(native->winId()));
    Log("own " + Hex(reinterpret_cast<std::uintptr_t>(own)));
    Pump();
    return 0;
  }
  if (mode == "second" && argc > 2) {
    // A second start's notice: a box over the running instance's window,
    // asked for before this process has any window of its own.
    HWND other = FindWindowW(nullptr, Utf8ToWide(argv[2]).c_str());
    Log(std::string("found ") + (other ? "1" : "0"));
    SetTimer(nullptr, 0, 100, LogTopLevels);
    int answer = MessageBoxW(other, u"本程序已经在运行了！", u"二次启动", MB_OK);
    Log("answer " + std::to_string(answer));
    return 0;
  }
  if (mode == "owned") {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerProc;
    wc.lpszClassName = u"OrvPeer";
    RegisterClassW(&wc);
    HWND main = CreateWindowExW(0, u"OrvPeer", u"X主窗口", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                nullptr, nullptr);
    SetTimer(nullptr, 0, 100, LogTopLevels);
    static const DialogTemplate kLogin = {WS_POPUP | DS_CENTER, WS_EX_TOOLWINDOW, 0, 0, 200, 120, u"", 9,
                                          u"MS Shell Dlg", {}};
    INT_PTR r = DialogBoxIndirectParamW(nullptr, &kLogin, main, OwnedDialogProc, 0);
    Log("ended " + std::to_string(r));
    return 0;
  }
  if (mode == "box") {
    int answer = MessageBoxW(nullptr, u"文本\n第二行", u"标题", MB_YESNO);
    Log("answer " + std::to_string(answer));
    return 0;
  }
  return 2;
}
