// The main program's side of one Brisel process (see
// controls/brisel_helper_interface.h and browser/brisel_catalogue.h).
//
// The browser's view cannot become a child window of ours on Linux, so the
// helper keeps a slot: a black child window of the host at the browser's
// rectangle (the start rectangle, then every MoveBrowser), shown and hidden
// with ShowBrowser. The attach message hands the slot to the browser, whose
// view goes inside it and takes its size. Destroying the slot (with the host
// or the helper's window) ends the browser's view and so its process. The
// view is sent a rectangle only when it differs from the last one it took
// (a send waits on the page process), so a page left where it is waits on
// nothing; a new process and a page back after its renderer's end are told
// their place again.
//
// A process starts when its area is first shown: a start asked while the
// slot cannot be seen (its host hidden, or an empty rectangle) is only
// noted, the owner is told WM_BROWSER_READY at once (what it sends the page
// then is kept as before any ready report), and the process starts when the
// slot is first painted or ShowBrowser shows it. Its ready report then sends
// the kept values without telling the owner again.
//
// A process that ends without the helper ending it (a crash, a kill) leaves
// the slot showing "页面已关闭，点击重新打开" (browser/brisel_page_line.h); a
// click on it, or the next Navigate, starts a new process with the last
// address, cookies, news HTML and host flag the helper was given. A page
// whose renderer ends while its process goes on shows the same line, drawn
// by the process in its view, and a click there loads the page again in that
// process; the owner hears 2000 with lParam 1.
#pragma once

#include <memory>
#include <string>

#include "controls/brisel_helper_interface.h"
#include "platform/mfc/afx.h"

class VexloBriselHelper : public CWnd, public IBriselHelper {
 public:
  VexloBriselHelper() = default;
  VexloBriselHelper(HWND owner, CWnd* host) : host_(host), owner_(owner) {}
  ~VexloBriselHelper() override;

  CWnd* Window() override { return this; }
  void SetOwner(HWND owner) override { owner_ = owner; }
  void SetHost(CWnd* host) override;

  void StartBrowser(const WCHAR* address, CWnd* host, const RECT& rect) override;
  void StartBrowserSized(const WCHAR* address, CWnd* host, int width, int height) override;
  BOOL TerminateBrowser() override;
  void Navigate(const WCHAR* address) override;
  void SetCookies(const WCHAR* cookies) override;
  void SetNewsHtml(const WCHAR* html) override;
  void MoveBrowser(const RECT& rect) override;
  int CallScript(const WCHAR* function) override;
  void BackToFirstPage() override;
  void SetHostFlag(int flag) override;
  void ShowBrowser(int showCommand) override;

  // For tests and diagnostics.
  int ProcessId() const { return pid_; }
  DWORD BrowserThread() const { return thread_; }
  HWND ViewWindow() const { return view_; }
  HWND SlotWindow() const;
  // The process ended by itself; the slot shows the message.
  bool PageEnded() const { return ended_; }
  // A start waits for the slot to be shown.
  bool StartWaiting() const { return waiting_; }
  // The address and the news HTML the helper was last given (empty: none).
  const std::u16string& LastAddress() const { return lastAddress_; }
  const std::u16string& LastNewsHtml() const { return lastNews_; }
  // The slot was clicked (while the page is gone) or painted (while a start
  // waits).
  void OnSlotClicked();
  void OnSlotPainted();

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnDestroy() override;

 private:
  LRESULT OnBrowserReady(HWND view);
  BOOL OnBrowserRecord(const COPYDATASTRUCT* record);
  // Makes the slot (placed after the sibling after, on top by default) or
  // moves it.
  void PlaceSlot(const RECT& rect, HWND after = HWND_TOP);
  void Launch(const std::u16string& address, const RECT& rect);
  void OnProcessEnded(int pid);
  void Restart();
  RECT SlotRect() const;
  LRESULT SendRecord(std::uintptr_t type, const void* data, DWORD bytes);
  LRESULT SendText(std::uintptr_t type, const std::u16string& text);
  void SendMove(const RECT& rect);
  void ForgetToldPlace();

  CWnd* host_ = nullptr;
  HWND owner_ = nullptr;
  std::unique_ptr<CWnd> slot_;
  HWND view_ = nullptr;
  int pid_ = 0;
  DWORD thread_ = 0;
  // Kept until the view is ready (empty: nothing kept).
  std::u16string keptAddress_;
  std::u16string keptNews_;
  std::u16string keptCookies_;
  RECT keptRect_{};
  // The place the current view last took (placeTold_ false: none since its
  // process started or its page came back).
  RECT toldRect_{};
  bool placeTold_ = false;
  // What the helper was last given, for a new process in the same area.
  std::u16string lastAddress_;
  std::u16string lastCookies_;
  std::u16string lastNews_;
  int lastHostFlag_ = -1;  // -1: never set
  bool waiting_ = false;    // a start waits for the slot to be shown
  std::u16string waitingAddress_;
  bool tellOwner_ = true;   // the next ready report is told to the owner
  bool ended_ = false;      // the process ended by itself
};

// Tests only: the program the helpers start instead of the program folder's
// Brisel (empty: back to Brisel).
void SetBriselProgramForTesting(const std::string& path);
// Tests only: how long a start waits for a browser that ends at once
// (0: back to 500 ms). A browser that ends is seen the moment it ends, so a
// long wait costs only a browser that keeps running.
void SetBriselStartWaitForTesting(int ms);
