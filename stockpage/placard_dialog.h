// CPlacardDlg: the modal 弹出公告 window that pages through the engine's
// announcements, one at a time, rendered by a browser-program process, with
// "上一条" (1082) and "下一条" (1080).
//
// A text announcement is written as "<h1>title</h1><h2>撰写作者:author
// &nbsp;x4 发布日期:date</h2><h3>content</h3>" into the element "news" of the
// program folder's res\default_html\pop.html (its file:// address); a web
// address announcement is shown as it is. The announcements are copied when
// the dialog is given them, so a later fill of the engine's list cannot
// change what it pages.
//
// The browser helper is made by the frame's helper factory, registered with
// SetPlacardHelperFactory (the main frame does it at construction); without
// one, or when its window cannot be made, the window opens with its buttons
// and no page. "goto::" commands of the page (WM_WEB_COMMAND, a heap copy)
// are posted on to the owner, unchanged, with lParam = the dialog; the
// owner frees them. UI thread only.
#pragma once

#include "controls/brisel_helper_interface.h"
#include "controls/dialog_base.h"
#include "marketdata/announcements.h"

#include <functional>
#include <memory>
#include <string>

struct QuoteEngine;

constexpr UINT IDD_PLACARD = 161;
constexpr int IDC_PLACARD_NEXT = 1080;
constexpr int IDC_PLACARD_PREVIOUS = 1082;

using PlacardHelperFactory = std::function<std::unique_ptr<IBriselHelper>()>;
// The factory the announcement windows make their browser helper with
// (empty: none).
void SetPlacardHelperFactory(PlacardHelperFactory factory);

// The file:// address of an absolute path (bytes outside the unreserved
// characters and "/" percent-encoded).
std::string FileUrlOfPath(const std::string& path);

class CPlacardDlg : public VexloDialog {
 public:
  explicit CPlacardDlg(CWnd* owner);
  ~CPlacardDlg() override;

  // Copies count records (null or 0: none).
  void SetAnnouncements(const AnnouncementRecord* records, int count);

  int CurrentIndex() const { return current_; }
  int Count() const { return count_; }
  IBriselHelper* Browser() const { return browser_.get(); }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCmdMsg(UINT id, int code) override;
  void OnClose() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void ShowAnnouncement(int index);
  void Next();
  void Previous();

 private:
  CWnd* owner_ = nullptr;
  AnnouncementRecord* records_ = nullptr;
  int count_ = 0;
  int current_ = 0;
  std::unique_ptr<IBriselHelper> browser_;
};

// Builds the dialog on the stack with a copy of the engine's list and the
// owner and runs it modally; the dialog's result.
INT_PTR RunAnnouncementDialog(QuoteEngine* engine, CWnd* owner);
