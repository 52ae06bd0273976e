#include "shell/brisel_helper.h"

#include <atomic>
#include <cstring>

#include "browser/brisel_catalogue.h"
#include "browser/brisel_page_line.h"
#include "controls/control_messages.h"
#include "foundation/config_store.h"
#include "foundation/user_folders.h"
#include "platform/kernel/debug_sink.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_port.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_utf.h"

namespace {

// Posted to the helper itself: a pop-up address (heap WCHAR[] copy) to send
// on to the owner as WM_POP_HTML once the browser's send has returned.
constexpr UINT WM_BRISEL_POP_ADDRESS = WM_USER + 0x1B1;
// Posted to the helper itself: the process wParam ended (from a kernel
// thread); the slot was shown while a start waits for it.
constexpr UINT WM_BRISEL_ENDED = WM_USER + 0x1B2;
constexpr UINT WM_BRISEL_SLOT_SHOWN = WM_USER + 0x1B3;
// Posted to the helper itself: the key (lParam, as the owner takes it) of a
// record, to go on to the owner behind the keys posted before it.
constexpr UINT WM_BRISEL_RECORD_KEY = WM_USER + 0x1B4;

constexpr COLORREF kSlotColor = RGB(0, 0, 0);

std::string& ProgramOverride() {
  static std::string path;
  return path;
}

std::string BriselProgramPath() {
  if (!ProgramOverride().empty()) return ProgramOverride();
  std::string folder = InstallRoot();
  if (folder.empty()) folder = ProgramFolder();
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + kBriselProgram;
}

void Trace(const std::string& text) { OutputDebugStringA(("brisel helper: " + text + "\n").c_str()); }

std::u16string TextOf(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

// The black window the browser's view goes into; with the page gone it shows
// the line that offers a new one.
class BriselSlot : public CWnd {
 public:
  explicit BriselSlot(VexloBriselHelper* helper) : helper_(helper) {}

 protected:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (helper_->PageEnded())
      PaintPageEndedLine(dc, rc);
    else
      dc.FillSolidRect(&rc, kSlotColor);
    if (helper_->StartWaiting() && !rc.IsRectEmpty()) helper_->OnSlotPainted();
  }
  void OnLButtonDown(UINT flags, CPoint point) override {
    if (helper_->PageEnded()) helper_->OnSlotClicked();
    CWnd::OnLButtonDown(flags, point);
  }

 private:
  VexloBriselHelper* helper_;
};

template <typename Char>
Char* HeapCopy(const std::basic_string<Char>& text) {
  Char* copy = new Char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size() * sizeof(Char));
  copy[text.size()] = 0;
  return copy;
}

}  // namespace

void SetBriselProgramForTesting(const std::string& path) { ProgramOverride() = path; }

namespace {
std::atomic<int> g_startWaitMs{500};
}  // namespace

void SetBriselStartWaitForTesting(int ms) { g_startWaitMs = ms > 0 ? ms : 500; }

VexloBriselHelper::~VexloBriselHelper() {
  TerminateBrowser();
  if (slot_ && slot_->GetSafeHwnd()) slot_->DestroyWindow();
}

void VexloBriselHelper::OnDestroy() {
  // The area is gone with the helper's window: so is its slot (a closed
  // tab's page must not stay over the page area).
  if (slot_ && slot_->GetSafeHwnd()) slot_->DestroyWindow();
  slot_.reset();
  CWnd::OnDestroy();
}

RECT VexloBriselHelper::SlotRect() const {
  CRect rect;
  if (!slot_ || !slot_->GetSafeHwnd()) return rect;
  slot_->GetWindowRect(&rect);
  if (host_ && host_->GetSafeHwnd()) host_->ScreenToClient(&rect);
  return rect;
}

HWND VexloBriselHelper::SlotWindow() const { return slot_ ? slot_->GetSafeHwnd() : nullptr; }

void VexloBriselHelper::SetHost(CWnd* host) {
  if (host == host_) return;
  if (slot_ && slot_->GetSafeHwnd()) slot_->DestroyWindow();
  slot_.reset();
  host_ = host;
}

void VexloBriselHelper::PlaceSlot(const RECT& rect, HWND after) {
  if (!host_ || !host_->GetSafeHwnd()) return;
  if (!slot_ || !slot_->GetSafeHwnd()) {
    slot_ = std::make_unique<BriselSlot>(this);
    if (!slot_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, host_, 0)) {
      Trace("cannot create the browser's slot");
      slot_.reset();
      return;
    }
    ::SetWindowPos(slot_->GetSafeHwnd(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  slot_->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void VexloBriselHelper::StartBrowser(const WCHAR* address, CWnd* host, const RECT& rect) {
  TerminateBrowser();
  if (host) SetHost(host);
  PlaceSlot(rect);
  // An address asked for before the start is loaded after the start
  // address, so it stays the last one asked for.
  if (keptAddress_.empty()) lastAddress_ = TextOf(address);
  tellOwner_ = true;
  if (!slot_ || (::IsWindowVisible(slot_->GetSafeHwnd()) && !IsRectEmpty(&rect)) || !GetSafeHwnd()) {
    Launch(TextOf(address), rect);
    return;
  }
  // Not seen yet: the process starts when the slot is first shown. The owner
  // hears "ready" now and places, hides or navigates the page as it would.
  waiting_ = true;
  waitingAddress_ = TextOf(address);
  tellOwner_ = false;
  ::PostMessageW(owner_, WM_BROWSER_READY, reinterpret_cast<WPARAM>(static_cast<IBriselHelper*>(this)), 0);
}

void VexloBriselHelper::Launch(const std::u16string& address, const RECT& rect) {
  std::string proxy = MakeProxyString();
  ProcessStart start;
  start.exe = BriselProgramPath();
  start.args = BuildBriselArgs(WideToUtf8(address), BriselRect{rect.left, rect.top, rect.right, rect.bottom});
  start.env.push_back(std::string(kBriselProxyVariable) + "=" + proxy);
  start.endWithStarter = true;  // a page never outlives its terminal
  int pid = 0;
  DWORD thread = 0;
  if (!StartProcessWithPort(start, &pid, &thread)) {
    Trace("cannot start " + start.exe);
    return;
  }
  pid_ = pid;
  thread_ = thread;
  ForgetToldPlace();
  if (HWND self = GetSafeHwnd())
    OnProcessEnd(pid, [self, pid] { ::PostMessageW(self, WM_BRISEL_ENDED, static_cast<WPARAM>(pid), 0); });
  int code = 0;
  if (WaitProcess(pid, static_cast<DWORD>(g_startWaitMs.load()), &code)) {
    Trace("the browser ended at start with code " + std::to_string(code));
    pid_ = 0;
    thread_ = 0;
    return;
  }
  ::PostThreadMessageW(thread_, BRISEL_MSG_ATTACH, reinterpret_cast<WPARAM>(SlotWindow()),
                       reinterpret_cast<LPARAM>(GetSafeHwnd()));
  if (lastHostFlag_ >= 0 && !tellOwner_)  // a start of the helper's own: the flag the owner set before
    ::PostThreadMessageW(thread_, BRISEL_MSG_SET_HOST_FLAG, static_cast<WPARAM>(lastHostFlag_), 0);
}

void VexloBriselHelper::OnSlotPainted() {
  if (waiting_ && GetSafeHwnd()) PostMessage(WM_BRISEL_SLOT_SHOWN);
}

void VexloBriselHelper::OnSlotClicked() { Restart(); }

void VexloBriselHelper::OnProcessEnded(int pid) {
  if (pid <= 0 || pid != pid_) return;  // one the helper ended itself, or an earlier one
  Trace("the browser ended by itself");
  pid_ = 0;
  thread_ = 0;
  view_ = nullptr;
  ForgetToldPlace();
  ended_ = true;
  // A fresh slot: the old one's native window (where the page was) would
  // cover the message and take its clicks. It takes the old one's place
  // among its siblings: a window that lay above the page (the trade window
  // over a web tab) stays above the message and keeps its presses.
  if (!slot_ || !slot_->GetSafeHwnd()) return;
  const bool shown = (slot_->GetStyle() & WS_VISIBLE) != 0;
  const RECT rect = SlotRect();
  std::unique_ptr<CWnd> old = std::move(slot_);
  PlaceSlot(rect, old->GetSafeHwnd());
  old->DestroyWindow();
  if (slot_ && !shown) slot_->ShowWindow(SW_HIDE);
}

void VexloBriselHelper::Restart() {
  if (!ended_) return;
  ended_ = false;
  keptAddress_ = lastAddress_;
  keptCookies_ = lastCookies_;
  keptNews_ = lastNews_;
  keptRect_ = RECT{};
  tellOwner_ = false;
  if (slot_ && slot_->GetSafeHwnd()) slot_->Invalidate();
  Launch(u"about:blank", SlotRect());
}

void VexloBriselHelper::StartBrowserSized(const WCHAR* address, CWnd* host, int width, int height) {
  StartBrowser(address, host, RECT{0, 0, width, height});
}

BOOL VexloBriselHelper::TerminateBrowser() {
  view_ = nullptr;
  ForgetToldPlace();
  waiting_ = false;
  if (ended_) {
    ended_ = false;
    if (slot_ && slot_->GetSafeHwnd()) slot_->Invalidate();
  }
  if (pid_ <= 0) return FALSE;
  int pid = pid_;
  pid_ = 0;
  thread_ = 0;
  BOOL ok = TerminateProcessById(pid) ? TRUE : FALSE;
  WaitProcess(pid, 5000, nullptr);
  return ok;
}

LRESULT VexloBriselHelper::SendRecord(std::uintptr_t type, const void* data, DWORD bytes) {
  if (!view_) return 0;
  COPYDATASTRUCT record{type, bytes, const_cast<void*>(data)};
  return ::SendMessageW(view_, WM_COPYDATA, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                        reinterpret_cast<LPARAM>(&record));
}

LRESULT VexloBriselHelper::SendText(std::uintptr_t type, const std::u16string& text) {
  return SendRecord(type, text.data(), static_cast<DWORD>(text.size() * sizeof(char16_t)));
}

void VexloBriselHelper::Navigate(const WCHAR* address) {
  lastAddress_ = TextOf(address);
  if (ended_) return Restart();  // the next navigation brings the page back
  if (view_) SendText(BRISEL_COPY_NAVIGATE, TextOf(address));
  else keptAddress_ = TextOf(address);
}

void VexloBriselHelper::SetCookies(const WCHAR* cookies) {
  lastCookies_ = TextOf(cookies);
  if (view_) SendText(BRISEL_COPY_COOKIES, TextOf(cookies));
  else keptCookies_ = TextOf(cookies);
}

void VexloBriselHelper::SetNewsHtml(const WCHAR* html) {
  lastNews_ = TextOf(html);
  if (view_) SendText(BRISEL_COPY_NEWS_HTML, TextOf(html));
  else keptNews_ = TextOf(html);
}

void VexloBriselHelper::MoveBrowser(const RECT& rect) {
  if (slot_ && slot_->GetSafeHwnd())
    slot_->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  if (view_)
    SendMove(rect);
  else
    keptRect_ = rect;
}

// The page process hears only a place that differs from the one it last
// took: a send waits on the process, and one that is stopped or starved
// would hold the caller (a layout) for the send's time-out each time. A send
// that was not answered is not taken as told.
void VexloBriselHelper::SendMove(const RECT& rect) {
  if (placeTold_ && EqualRect(&toldRect_, &rect)) return;
  std::int32_t box[4] = {rect.left, rect.top, rect.right, rect.bottom};
  placeTold_ = SendRecord(BRISEL_COPY_MOVE, box, sizeof box) != 0;
  toldRect_ = rect;
}

void VexloBriselHelper::ForgetToldPlace() {
  placeTold_ = false;
  toldRect_ = RECT{};
}

int VexloBriselHelper::CallScript(const WCHAR* function) {
  return static_cast<int>(SendText(BRISEL_COPY_CALL_SCRIPT, TextOf(function)));
}

void VexloBriselHelper::BackToFirstPage() {
  if (thread_) ::PostThreadMessageW(thread_, BRISEL_MSG_BACK_TO_FIRST, 0, 0);
}

void VexloBriselHelper::SetHostFlag(int flag) {
  lastHostFlag_ = flag;
  if (thread_) ::PostThreadMessageW(thread_, BRISEL_MSG_SET_HOST_FLAG, static_cast<WPARAM>(flag), 0);
}

void VexloBriselHelper::ShowBrowser(int showCommand) {
  if (GetSafeHwnd()) ShowWindow(showCommand);
  if (slot_ && slot_->GetSafeHwnd()) slot_->ShowWindow(showCommand);
  if (thread_) ::PostThreadMessageW(thread_, BRISEL_MSG_SHOW, static_cast<WPARAM>(showCommand), 0);
}

LRESULT VexloBriselHelper::OnBrowserReady(HWND view) {
  // A report of a process this helper has ended since is not ours.
  DWORD from = 0;
  if (!pid_ || !::GetWindowThreadProcessId(view, &from) || static_cast<int>(from) != pid_) {
    Trace("a ready report from a browser that is not the current one");
    return 1;
  }
  view_ = view;
  ForgetToldPlace();  // a new view is told its place whatever an earlier one was told
  if (!keptNews_.empty()) SendText(BRISEL_COPY_NEWS_HTML, keptNews_);
  if (!IsRectEmpty(&keptRect_)) SendMove(keptRect_);
  if (!keptCookies_.empty()) SendText(BRISEL_COPY_COOKIES, keptCookies_);
  if (!keptAddress_.empty()) SendText(BRISEL_COPY_NAVIGATE, keptAddress_);
  keptNews_.clear();
  keptCookies_.clear();
  keptAddress_.clear();
  keptRect_ = RECT{};
  if (tellOwner_)
    ::PostMessageW(owner_, WM_BROWSER_READY, reinterpret_cast<WPARAM>(static_cast<IBriselHelper*>(this)), 0);
  tellOwner_ = false;
  return 1;
}

BOOL VexloBriselHelper::OnBrowserRecord(const COPYDATASTRUCT* record) {
  if (!record) return TRUE;
  switch (record->dwData) {
    case BRISEL_COPY_WEB_COMMAND: {
      std::string text(static_cast<const char*>(record->lpData), record->lpData ? record->cbData : 0);
      char* copy = HeapCopy(text);
      if (!::PostMessageW(owner_, WM_WEB_COMMAND, reinterpret_cast<WPARAM>(copy), 0)) delete[] copy;
      break;
    }
    case BRISEL_COPY_ACCESS_TOKEN: {
      std::u16string text = RecordText(record->lpData, record->cbData);
      UINT msg = text.find(u"&openid=") != std::u16string::npos ? WM_OAUTH_QQ_URL : WM_OAUTH_SINA_URL;
      WCHAR* copy = HeapCopy(text);
      if (!::PostMessageW(owner_, msg, reinterpret_cast<WPARAM>(copy), 0)) delete[] copy;
      break;
    }
    case BRISEL_COPY_NEW_WINDOW: {
      WCHAR* copy = HeapCopy(RecordText(record->lpData, record->cbData));
      if (!PostMessage(WM_BRISEL_POP_ADDRESS, reinterpret_cast<WPARAM>(copy), 0)) delete[] copy;
      break;
    }
    case BRISEL_COPY_KEY: {
      // A record is sent, and a send is served before anything posted: a
      // key the page program posted before its page loaded can still wait
      // in the queue (the terminal busy). The record's key goes through the
      // same queue, behind it, so the owner hears the keys as typed.
      const LPARAM key = static_cast<LPARAM>(ParseBriselKeyRecord(RecordText(record->lpData, record->cbData)));
      if (!GetSafeHwnd() || !PostMessage(WM_BRISEL_RECORD_KEY, 0, key)) ::PostMessageW(owner_, WM_KEY_COMMAND, 0, key);
      break;
    }
    default:
      break;
  }
  return TRUE;
}

LRESULT VexloBriselHelper::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BRISEL_MSG_VIEW_READY:
      return OnBrowserReady(reinterpret_cast<HWND>(wParam));
    case BRISEL_MSG_CLOSED:
      // The page's renderer ended (or the page closed itself): the page that
      // comes back is told its next place, even the one told before.
      ForgetToldPlace();
      ::PostMessageW(owner_, WM_BRISEL_CLOSED, wParam, lParam);
      return 1;
    case BRISEL_MSG_KEY:
      // A key the page program had before its first page loaded (the page's
      // window can hold the keyboard while it starts): it goes on as the
      // page's own keys do, so that F9 pressed while the area starts still
      // switches the tab.
      ::PostMessageW(owner_, WM_KEY_COMMAND, 0, static_cast<LPARAM>(BriselKeyCode(static_cast<int>(lParam))));
      return 1;
    case WM_BRISEL_RECORD_KEY:
      ::PostMessageW(owner_, WM_KEY_COMMAND, 0, lParam);
      return 0;
    case WM_COPYDATA:
      return OnBrowserRecord(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_BRISEL_ENDED:
      OnProcessEnded(static_cast<int>(wParam));
      return 0;
    case WM_BRISEL_SLOT_SHOWN:
      if (waiting_) {
        waiting_ = false;
        Launch(waitingAddress_, SlotRect());
      }
      return 0;
    case WM_BRISEL_POP_ADDRESS: {
      // WM_POP_HTML lends its address for the call (senders keep it valid
      // while the handler runs), so it is sent from here and freed after.
      WCHAR* address = reinterpret_cast<WCHAR*>(wParam);
      if (owner_ && ::IsWindow(owner_)) ::SendMessageW(owner_, WM_POP_HTML, wParam, 0);
      delete[] address;
      return 0;
    }
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}

void VexloBriselHelper::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  ::PostMessageW(owner_, WM_KEY_COMMAND, 0, static_cast<LPARAM>(key));
  CWnd::OnKeyDown(key, repeat, flags);
}

void VexloBriselHelper::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  CWnd::OnLButtonDown(flags, point);
}
