// The main frame in the test desktop: the build's program folder as the
// working and install folder (pictures, res\pellune.db seed, pop.html), a
// fresh per-user data root, an application object whose main window is the
// frame, and recording placeholders in place of the other libraries'
// windows. Network tests add the simulated brokerage's HTTP side.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/config_store.h"
#include "foundation/server_directory.h"
#include "foundation/user_folders.h"
#include "platform/gdi/win_gdi.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_thread.h"
#include "platform/window/win_desktop.h"
#include "shell/frame_messages.h"
#include "shell/main_frame.h"
#include "shell/tests/support/frame_placeholders.h"
#include "stockpage/find_stock_view.h"

namespace frametest {

class TestApp : public CWinApp {};

// A stock key of a code (up to six characters), market and kind.
inline StockKey Key(const char* code, int market, int kind) {
  StockKey k{};
  std::memcpy(k.code, code, std::min<size_t>(std::strlen(code), 6));
  k.market = static_cast<uint8_t>(market);
  k.kind = static_cast<uint8_t>(kind);
  return k;
}

// A web command's text as the browser helper hands it over (the frame frees it).
inline char* HeapText(const std::string& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// The server's menu file the frame tests sign in with.
inline constexpr const char* kFrameMenus = R"({"menus":[
 {"displayStyle":"1","resourceName":"首页","resourceCode":"100001","url":"goto::home::http://127.0.0.1:1/home.html"},
 {"displayStyle":"1","resourceName":"行情","resourceCode":"100002","url":"goto::quote::main"},
 {"displayStyle":"1","resourceName":"行情报价","resourceCode":"100002001","url":"goto::quote::main"},
 {"displayStyle":"1","resourceName":"资讯","resourceCode":"100003","url":"goto::info::http://127.0.0.1:1/news.html"},
 {"displayStyle":"1","resourceName":"财经新闻","resourceCode":"100003001","url":"goto::info::http://127.0.0.1:1/n1.html::userid,sessionid"},
 {"displayStyle":"1","resourceName":"先到的子项","resourceCode":"100009001","url":"goto::info::x"},
 {"displayStyle":"1","resourceName":"战术","resourceCode":"100009","url":"goto::quote::tactic"},
 {"displayStyle":"1","resourceName":"三位","resourceCode":"123","url":"goto::info::y"},
 {"displayStyle":"1","resourceName":"重复一","resourceCode":"100010","url":"goto::info::http://127.0.0.1:1/first.html"},
 {"displayStyle":"1","resourceName":"重复二","resourceCode":"100010","url":"goto::info::http://127.0.0.1:1/second.html"},
 {"displayStyle":"1","resourceName":"交易","resourceCode":"100011","url":"goto::trade"},
 {"displayStyle":"1","resourceName":"分析","resourceCode":"100012","url":"goto::quote::analyze"}
]})";


// The titled top-level windows made while it exists (the dialogs and pages a
// command opened), in creation order. A window's title is read as it is
// destroyed, or when asked while it is still open. One at a time.
class OpenedWindows {
 public:
  OpenedWindows() {
    current_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &OpenedWindows::Hook, nullptr, GetCurrentThreadId());
  }
  ~OpenedWindows() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  OpenedWindows(const OpenedWindows&) = delete;
  OpenedWindows& operator=(const OpenedWindows&) = delete;

  std::vector<std::u16string> Titles() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::u16string> titles;
    for (Made& m : made_) {
      if (m.open) m.title = ::GetWindowTextString(m.hwnd);
      if (!m.title.empty()) titles.push_back(m.title);
    }
    return titles;
  }

 private:
  struct Made {
    HWND hwnd;
    bool open;
    std::u16string title;
  };
  static LRESULT Hook(int code, WPARAM w, LPARAM l) {
    OpenedWindows* self = current_;
    if (self != nullptr) self->Note(code, reinterpret_cast<HWND>(w), l);
    return CallNextHookEx(nullptr, code, w, l);
  }
  void Note(int code, HWND hwnd, LPARAM l) {
    std::lock_guard<std::mutex> hold(lock_);
    if (code == HCBT_CREATEWND) {
      const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(l)->lpcs;
      if ((cs->style & WS_CHILD) == 0) made_.push_back({hwnd, true, u""});
      return;
    }
    if (code != HCBT_DESTROYWND) return;
    for (Made& m : made_) {
      if (m.hwnd != hwnd || !m.open) continue;
      m.title = ::GetWindowTextString(hwnd);
      m.open = false;
    }
  }

  static inline OpenedWindows* current_ = nullptr;
  HHOOK hook_ = nullptr;
  std::mutex lock_;
  std::vector<Made> made_;
};

// Every window the frame made through its factories, kept for assertions.
struct Made {
  PlaceholderQuoteView* quote = nullptr;
  PlaceholderTradeView* trade = nullptr;
  PlaceholderPopMsgDialog* notice = nullptr;
  std::vector<PlaceholderBriselHelper*> helpers;  // home first
  std::vector<PlaceholderFindStockView*> wizards;
  std::vector<PlaceholderPopQuote*> popQuotes;
  std::vector<std::string> log;  // calls of all of them, in order
};

inline FrameFactories RecordingFactories(Made* made) {
  FrameFactories f;
  f.quoteView = [made] {
    auto p = std::make_unique<PlaceholderQuoteView>();
    p->sharedLog = &made->log;
    made->quote = p.get();
    return std::unique_ptr<IQuoteView>(std::move(p));
  };
  f.tradeView = [made] {
    auto p = std::make_unique<PlaceholderTradeView>();
    p->sharedLog = &made->log;
    made->trade = p.get();
    return std::unique_ptr<ITradeView>(std::move(p));
  };
  f.popMsgDialog = [made] {
    auto p = std::make_unique<PlaceholderPopMsgDialog>();
    made->notice = p.get();
    return std::unique_ptr<IPopMsgDialog>(std::move(p));
  };
  f.briselHelper = [made] {
    auto p = std::make_unique<PlaceholderBriselHelper>();
    p->sharedLog = &made->log;
    made->helpers.push_back(p.get());
    return std::unique_ptr<IBriselHelper>(std::move(p));
  };
  f.findStockView = [made] {
    auto p = std::make_unique<PlaceholderFindStockView>();
    made->wizards.push_back(p.get());
    return std::unique_ptr<IFindStockView>(std::move(p));
  };
  f.popQuote = [made] {
    auto p = std::make_unique<PlaceholderPopQuote>();
    made->popQuotes.push_back(p.get());
    return std::unique_ptr<IPopQuote>(std::move(p));
  };
  return f;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orv-frame-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    top_ = pattern + "/";
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    previousCwd_ = cwd;
    ASSERT_EQ(::chdir(ORV_BINARY_DIR), 0);
    SetInstallFolderForTesting(std::string(ORV_BINARY_DIR) + "/");
    SetResourceFolder(std::string(ORV_BINARY_DIR) + "/res/");  // the icons and bitmaps of the build
    SetAppDataFolderForTesting(top_ + "appdata/");
    SetTradeProgramFolderForTesting(top_ + "qarn_tmrq/");  // never the program folder's
    InitAppFolders();
    LoadConfig();
    desk_ = std::make_unique<TestDesktop>();
  }

  void TearDown() override {
    app_.m_pMainWnd = nullptr;
    frame_.reset();
    desk_.reset();
    FreeServerList();
    SetInstallFolderForTesting("");
    SetTradeProgramFolderForTesting("");
    SetResourceFolder("");
    SetAppDataFolderForTesting("");
    (void)::chdir(previousCwd_.c_str());
    std::filesystem::remove_all(top_);
  }

  // res\menu.json of the data root.
  void WriteMenu(const std::string& json) {
    ASSERT_TRUE(WriteDataFile("res\\menu.json", json.data(), static_cast<int>(json.size())));
  }

  // Makes the frame (sign-in results given as the start-up gives them) and
  // creates its window at the given size.
  void MakeFrame(int width = 1288, int height = 1032) { MakeFrameWith(RecordingFactories(&made_), width, height); }
  // The same with the given factories (a test swaps in a real window).
  void MakeFrameWith(FrameFactories factories, int width = 1288, int height = 1032) {
    frame_ = std::make_unique<CMainFrame>(std::move(factories));
    frame_->SetCredentials("10001", "0123456789abcdef0123456789abcdef");
    frame_->SetAccount("demo", "demo123");
    frame_->SetUserName(u"demo");
    app_.m_pMainWnd = frame_.get();
    ASSERT_TRUE(frame_->CreateFrame());
    frame_->MoveWindow(0, 0, width, height, TRUE);
    frame_->ShowWindow(SW_SHOW);
    desk_->RunUntilIdle();
  }
  // The frame with the real keyboard search in place of its placeholder
  // (search_ is the search window once it has been made).
  void MakeSearchFrame() {
    FrameFactories f = RecordingFactories(&made_);
    f.findStockView = [this] {
      auto p = std::make_unique<CFindStockView>();
      search_ = p.get();
      return std::unique_ptr<IFindStockView>(std::move(p));
    };
    MakeFrameWith(std::move(f));
  }

  PlaceholderBriselHelper* Home() const { return made_.helpers.at(0); }
  CRect ChildRect(CWnd* child) const {
    CRect rc;
    child->GetWindowRect(&rc);
    frame_->ScreenToClient(&rc);
    return rc;
  }
  size_t CountInLog(const std::string& entry) const {
    return static_cast<size_t>(std::count(made_.log.begin(), made_.log.end(), entry));
  }
  // The title of the tab that is selected, "" when none.
  std::string SelectedTab() const {
    for (const auto& t : frame_->Tabs())
      if (t->selected) return t->title;
    return "";
  }

  std::string top_;
  std::string previousCwd_;
  TestApp app_;
  std::unique_ptr<TestDesktop> desk_;
  Made made_;
  std::unique_ptr<CMainFrame> frame_;
  CFindStockView* search_ = nullptr;
};

}  // namespace frametest
