// CPopMsgDialog: the new-message notice. A borderless window at the bottom-
// right of the screen that asks the "PCCheckNewMessage" service every 300 s
// how many new messages wait for the user, shows itself for 15 s when there
// are some, and opens the message page (WM_POP_HTML to its parent) from its
// OK button.
//
// UI thread only. The check's reply is decoded on its worker thread, which
// hands the values over under a lock and posts a wake-up; the window, its
// text and its timers change on the UI thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "controls/foo_button.h"
#include "platform/mfc/afx_controls.h"
#include "shell/pop_msg_interface.h"

struct HttpRequest;

namespace pop_msg_ids {
constexpr int kTemplate = 4800;
constexpr int kClose = 0;
constexpr int kOk = 1;
constexpr int kMessage = 3;
constexpr int kTitle = 4;
constexpr UINT_PTR kCheckTimer = 0;  // 300,000 ms: the next check
constexpr UINT_PTR kHideTimer = 1;   // 15,000 ms: hides the notice
}  // namespace pop_msg_ids

constexpr UINT WM_POPMSG_REPLY = WM_APP + 0x142;  // a check's reply is waiting (0, request id)

// The values a check's reply carried.
struct MessageCheckReply {
  bool hasTimestamp = false;
  std::string timestamp;
  int count = 0;
  bool hasUrl = false;
  std::string url;  // at most 1,024 bytes, cut on a character boundary
};
// Reads a reply: false when it is no JSON object. Top-level members are
// recognised by a label containing, in this order, "timestamp", "count" or
// "url".
bool ReadMessageCheckReply(const char* body, int length, MessageCheckReply* reply);

// "<address>userid=<user>[&timestamp=<timestamp>]", the two values
// percent-encoded.
std::string MessageCheckAddress(const std::string& service, const std::string& user, const std::string& timestamp);

class CPopMsgDialog : public CDialog, public IPopMsgDialog {
 public:
  explicit CPopMsgDialog(const char* userName = nullptr, CWnd* parent = nullptr);
  ~CPopMsgDialog() override;

  // IPopMsgDialog.
  CWnd* Window() override { return this; }
  void SetUserName(const char* userName) override;
  BOOL CreateNotice(CWnd* parent) override;
  void CheckMessages() override;

  static void OnMessageReply(HttpRequest* request, void* user, const char* body, int length, int status);
  // Applies a reply's values (UI thread).
  void ShowMessageCount(const MessageCheckReply& reply);

  const WString& MessageText() const { return messageText_; }
  const std::string& Timestamp() const { return timestamp_; }
  const WString& PageAddress() const { return pageAddress_; }
  const std::string& ServiceAddress() const { return service_; }
  int CheckRequest() const { return requestId_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnDestroy() override;
  void OnPaint() override;
  BOOL OnEraseBkgnd(CDC* dc) override;
  void OnTimer(UINT_PTR id) override;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Hide();
  void AbandonCheck();

  FooButton ok_;
  FooButton close_;
  CStatic message_;
  CStatic title_;
  HFONT font_ = nullptr;
  CImage background_;
  std::atomic<int> requestId_{0};
  std::atomic<HWND> replyTarget_{nullptr};
  std::string service_;
  std::string timestamp_;
  std::string userName_;
  WString pageAddress_;
  WString messageText_ = u"测试";
  std::mutex replyLock_;  // reply_, replyId_
  MessageCheckReply reply_;
  int replyId_ = 0;
};
