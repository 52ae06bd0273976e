#include "shell/pop_msg_dialog.h"

#include <cstdlib>
#include <cstring>

#include "controls/control_messages.h"
#include "foundation/config_store.h"
#include "foundation/draw_helpers.h"
#include "foundation/http_request.h"
#include "foundation/json_reader.h"
#include "foundation/server_directory.h"
#include "platform/kernel/kernel_utf.h"

using namespace pop_msg_ids;

namespace {

constexpr UINT kCheckEveryMs = 300000;
constexpr UINT kShowForMs = 15000;
constexpr size_t kPageAddressBytes = 1024;
constexpr size_t kUserNameBytes = 511;
constexpr COLORREF kMessageColor = 0x673101;  // COLORREF: dark blue

const DialogTemplate kPopMsgTemplate = {
    WS_POPUP | DS_SETFONT, 0, 0, 0, 160, 100, nullptr, 10, u"MS Shell Dlg", {},
};

// At most max bytes of text, never ending inside a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

bool ReadMessageCheckReply(const char* body, int length, MessageCheckReply* reply) {
  if (body == nullptr || length <= 0) return false;
  const std::string text(body, static_cast<size_t>(length));
  JsonNode* root = nullptr;
  if (ParseJsonTextOnce(&root, text.c_str()) != kJsonDone) return false;
  const bool object = root && root->type == kJsonObject;
  for (JsonNode* member = object ? root->firstChild : nullptr; member; member = member->next) {
    const char* label = member->text ? member->text : "";
    const char* value = member->firstChild && member->firstChild->text ? member->firstChild->text : "";
    if (std::strstr(label, "timestamp")) {
      reply->hasTimestamp = true;
      reply->timestamp = CutUtf8(value, 127);
    } else if (std::strstr(label, "count")) {
      reply->count = std::atoi(value);
    } else if (std::strstr(label, "url")) {
      reply->hasUrl = true;
      reply->url = CutUtf8(value, kPageAddressBytes);
    }
  }
  FreeJsonTree(&root);
  return object;
}

std::string MessageCheckAddress(const std::string& service, const std::string& user, const std::string& timestamp) {
  std::string address = service + "userid=" + PercentEncode(user);
  if (!timestamp.empty()) address += "&timestamp=" + PercentEncode(timestamp);
  return address;
}

CPopMsgDialog::CPopMsgDialog(const char* userName, CWnd* parent) : CDialog(static_cast<UINT>(kTemplate), parent) {
  if (!FindDialogTemplate(kTemplate)) RegisterDialogTemplate(kTemplate, &kPopMsgTemplate);
  SetUserName(userName);
  background_.Load(u"res\\popmsg_bg.png");
}

CPopMsgDialog::~CPopMsgDialog() {
  AbandonCheck();
  if (font_) DeleteObject(font_);
}

void CPopMsgDialog::SetUserName(const char* userName) { userName_ = CutUtf8(userName ? userName : "", kUserNameBytes); }

BOOL CPopMsgDialog::CreateNotice(CWnd* parent) {
  if (!Create(kTemplate, parent)) return FALSE;
  ShowWindow(SW_HIDE);
  return TRUE;
}

BOOL CPopMsgDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  replyTarget_ = m_hWnd;
  const int w = background_.IsNull() ? 260 : background_.GetWidth();
  const int h = background_.IsNull() ? 160 : background_.GetHeight();

  close_.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(w - 34, 1, w - 1, 27), this, kClose);
  ok_.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(w - 76, h - 32, w - 10, h - 10), this, kOk);
  for (FooButton* button : {&close_, &ok_}) button->SetButtonType(1);
  close_.SetNormalImage(u"res\\popmsg_close.png", 0xFF00FF);
  close_.SetHotImage(u"res\\popmsg_close_sel.png", 0xFF00FF);
  ok_.SetNormalImage(u"res\\popmsg_OK.png", 0xFF00FF);
  ok_.SetHotImage(u"res\\popmsg_ok.png", 0xFF00FF);
  // The title reaches to the close button: the layout's 148 pixels wrap the
  // title in the fonts of this system.
  title_.Create(u"OrvennaVIP终端提醒", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(2, 2, w - 36, 35), this, kTitle);
  message_.Create(messageText_.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, CRect(1, 56, w - 1, 91), this, kMessage);
  font_ = CreateUiFont(GetUiFontFace(), 15);
  title_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  message_.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  SetWindowPos(nullptr, GetSystemMetrics(SM_CXFULLSCREEN) - w, GetSystemMetrics(SM_CYFULLSCREEN) - h, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);
  char* service = ChooseServer("PCCheckNewMessage", 0);
  service_ = service ? service : "";
  std::free(service);
  return FALSE;
}

void CPopMsgDialog::AbandonCheck() {
  const int id = requestId_.exchange(0);
  if (id) AbandonHttpRequest(id);
}

void CPopMsgDialog::CheckMessages() {
  if (service_.empty()) return;
  AbandonCheck();
  const std::string address = MessageCheckAddress(service_, userName_, timestamp_);
  requestId_ = StartHttpRequest(address.c_str(), nullptr, 0, MakeProxyString(), &CPopMsgDialog::OnMessageReply, this);
  if (m_hWnd) SetTimer(kCheckTimer, kCheckEveryMs, nullptr);
}

void CPopMsgDialog::OnMessageReply(HttpRequest* request, void* user, const char* body, int length, int status) {
  if (status != kHttpCompleted) return;  // failures and time-outs change nothing
  auto* dialog = static_cast<CPopMsgDialog*>(user);
  MessageCheckReply reply;
  if (!ReadMessageCheckReply(body, length, &reply)) return;
  {
    std::lock_guard<std::mutex> hold(dialog->replyLock_);
    dialog->reply_ = reply;
    dialog->replyId_ = request->id;
  }
  const HWND target = dialog->replyTarget_;
  if (target) ::PostMessageW(target, WM_POPMSG_REPLY, 0, request->id);
}

void CPopMsgDialog::ShowMessageCount(const MessageCheckReply& reply) {
  if (reply.hasTimestamp) timestamp_ = reply.timestamp;
  if (reply.hasUrl) pageAddress_ = Utf8ToWide(reply.url);
  if (reply.count <= 0) return;
  const std::string text = "您的消息箱有" + std::to_string(reply.count) + "条新消息";
  messageText_ = Utf8ToWide(text);
  if (!m_hWnd) return;
  message_.SetWindowText(messageText_.c_str());
  Invalidate();
  // Shown without taking the keyboard: it comes whenever a check answers,
  // and the keys the user is typing (a code, its Enter) stay with the window
  // they were meant for. A click on it still activates it.
  ShowWindow(SW_SHOWNOACTIVATE);
}

LRESULT CPopMsgDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_POPMSG_REPLY) {
    MessageCheckReply reply;
    {
      std::lock_guard<std::mutex> hold(replyLock_);
      if (replyId_ != static_cast<int>(lParam)) return 0;  // a later check replaced it
      reply = reply_;
      replyId_ = 0;
    }
    ShowMessageCount(reply);
    return 0;
  }
  if (message == WM_SHOWWINDOW && wParam) SetTimer(kHideTimer, kShowForMs, nullptr);
  return CDialog::WindowProc(message, wParam, lParam);
}

void CPopMsgDialog::OnTimer(UINT_PTR id) {
  if (id == kCheckTimer) {
    KillTimer(kCheckTimer);
    CheckMessages();
    return;
  }
  if (id == kHideTimer) {
    KillTimer(kHideTimer);
    ShowWindow(SW_HIDE);
    return;
  }
  CDialog::OnTimer(id);
}

void CPopMsgDialog::Hide() {
  KillTimer(kHideTimer);
  ShowWindow(SW_HIDE);
}

BOOL CPopMsgDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == kOk || LOWORD(wParam) == kClose) && lParam != 0) {
    if (LOWORD(wParam) == kOk) {
      // WM_POP_HTML lends its address for the call: sent, so the frame has
      // read it before the next check may change it or the notice goes.
      if (CWnd* parent = GetParent()) parent->SendMessage(WM_POP_HTML, reinterpret_cast<WPARAM>(pageAddress_.c_str()), 0);
    }
    Hide();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CPopMsgDialog::OnCancel() { Hide(); }

void CPopMsgDialog::OnDestroy() {
  replyTarget_ = nullptr;
  AbandonCheck();
  CDialog::OnDestroy();
}

BOOL CPopMsgDialog::OnEraseBkgnd(CDC*) { return TRUE; }

void CPopMsgDialog::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (background_.IsNull()) dc.FillSolidRect(&client, RGB(247, 249, 252));
  else background_.Draw(dc.m_hDC, 0, 0, client.Width(), client.Height());
}

HBRUSH CPopMsgDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) {
  if (ctlColor == CTLCOLOR_STATIC) {
    dc->SetBkMode(TRANSPARENT);
    if (wnd && wnd->GetDlgCtrlID() == kMessage) dc->SetTextColor(kMessageColor);
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }
  return CDialog::OnCtlColor(dc, wnd, ctlColor);
}
