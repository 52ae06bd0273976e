// What the session dialogs' tests share: a window that records the messages
// the dialogs post to the main window, the snapshot folder, and texts.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"

namespace dialogtest {

// A reply of the loopback brokerage reaching the dialog, or the end of a
// request's worker.
constexpr DWORD kWaitMs = 20000;

class TestApp : public CWinApp {};

// A hidden top-level window that records every message in [first, last].
class RecordingWindow : public CWnd {
 public:
  RecordingWindow(UINT first, UINT last) : first_(first), last_(last) {}
  bool Make() { return CreateEx(0, nullptr, u"main", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0) != FALSE; }
  ~RecordingWindow() override {
    if (m_hWnd) DestroyWindow();
  }
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> messages;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= first_ && message <= last_) {
      messages.push_back({message, wParam, lParam});
      return 1;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  UINT first_, last_;
};

inline std::string SnapshotFolder() {
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots/";
  std::filesystem::create_directories(folder);
  return folder;
}

// The rectangle of a dialog item in the dialog's client coordinates.
inline CRect ItemRect(HWND dialog, int id) {
  CRect r;
  ::GetWindowRect(::GetDlgItem(dialog, id), &r);
  ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.left));
  ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.right));
  return r;
}

inline void ClickItem(TestDesktop& desk, HWND dialog, int id) {
  const CRect r = ItemRect(dialog, id);
  desk.Click(dialog, r.CenterPoint().x, r.CenterPoint().y);
}

}  // namespace dialogtest
