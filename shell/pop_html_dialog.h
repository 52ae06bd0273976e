// A pop-up web page: a skinned dialog whose whole client area is a page
// drawn by a Brisel process through its browser helper. The frame keeps its
// named pop-ups in a PopupPages list and reuses each by name; a page inside
// a pop-up can open one nested pop-up of its own. Pop-ups pass their pages'
// "goto::" commands on to their parent (the frame). UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/dialog_base.h"
#include "shell/brisel_helper.h"

class CPopHtmlDlg : public VexloDialog {
 public:
  static constexpr UINT kTemplateId = 133;
  // How long a page that answered "OnWindowClose" has to close itself.
  static constexpr UINT kCloseWaitMs = 2000;

  explicit CPopHtmlDlg(CWnd* owner = nullptr);
  ~CPopHtmlDlg() override;

  // Modeless creation from template 133 (hidden) with the parent (null: an
  // independent top-level window).
  BOOL CreatePage(CWnd* parent);

  VexloBriselHelper& Helper() { return helper_; }
  CPopHtmlDlg* Nested() const { return nested_.get(); }
  // Minimum tracking size 760 x 550 while set (set by construction).
  void SetMinimumSize(bool on) { minimumSize_ = on; }
  // Clear: kept inside the parent window while being moved.
  void SetFreeMove(bool on) { freeMove_ = on; }

  // Opens (or reuses) the nested pop-up on the address.
  void OpenNested(const WCHAR* address, const WCHAR* newsHtml);

  void OnOK() override {}  // Enter does not close the page
  void OnCancel() override;

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnMove(int x, int y) override;
  void OnTimer(UINT_PTR id) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;

 private:
  void FinishClosing();

  VexloBriselHelper helper_;
  std::unique_ptr<CPopHtmlDlg> nested_;
  POINT lastPos_{};
  bool freeMove_ = true;
  bool minimumSize_ = true;
  bool closing_ = false;  // waiting for the page to close itself
};

// The frame's named pop-ups. Records and dialogs stay for the list's life,
// so a name always finds the same dialog again.
class PopupPages {
 public:
  static constexpr const char* kFramePopupName = "pelluneinfo";

  PopupPages() = default;
  ~PopupPages();
  PopupPages(const PopupPages&) = delete;
  PopupPages& operator=(const PopupPages&) = delete;

  CPopHtmlDlg* Find(const std::string& name) const;

  // The frame's own pop-up on the address (WM_POP_HTML, menu commands,
  // rolling texts): size is the frame's pop-up size, userName the signed-in
  // user for the cookie list.
  CPopHtmlDlg* OpenFramePopup(CWnd* frame, const WCHAR* address, const WCHAR* newsHtml, SIZE size,
                              const std::string& userName);
  // "goto::popwindow::name::title::address": an owner-less window of that
  // name, titled, its browser always 800 x 600.
  CPopHtmlDlg* OpenNamedPopup(CWnd* frame, const std::string& name, const std::string& title,
                              const std::string& address, SIZE size, const std::string& userName);

 private:
  struct Record {
    std::string name;  // at most 127 bytes
    std::unique_ptr<CPopHtmlDlg> dialog;
  };
  CPopHtmlDlg* Make(const std::string& name, CWnd* owner, CWnd* parent);
  std::vector<Record> records_;
};

// The login dialog's sign-up page: a hidden page dialog of 550 x 250 made
// with the login dialog as parent; Open starts its browser on the address
// and shows it.
std::unique_ptr<CPopHtmlDlg> MakeSignUpPage(CWnd* loginDialog);
void OpenSignUpPage(CPopHtmlDlg* page, const std::string& address);
