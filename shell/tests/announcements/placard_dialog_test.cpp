// The announcement window over the real browser helper and the stub browser
// (shell/tests/browser/brisel_stub.cpp): paging and its boxes, the records a
// text and an address announcement send (kept until the browser is ready),
// the geometry, the "goto::" relay to the owner, closing, an empty list and
// the quote view's message 5333 through the frame's helper factory.
#include <QImage>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/brisel_catalogue.h"
#include "marketdata/announcements.h"
#include "marketdata/quote_engine.h"
#include "platform/kernel/kernel_files.h"
#include "platform/kernel/kernel_process.h"
#include "platform/kernel/kernel_utf.h"
#include "platform/window/win_desktop.h"
#include "shell/brisel_helper.h"
#include "stockpage/placard_dialog.h"
#include "shell/tests/browser/brisel_stub_support.h"

namespace placard_dialog_test {

namespace {

// Records the page commands passed on to it and frees their texts, as the
// frame does.
class Owner : public CWnd {
 public:
  struct Command {
    std::string text;
    LPARAM from;
  };
  std::vector<Command> commands;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_WEB_COMMAND) {
      char* text = reinterpret_cast<char*>(w);
      commands.push_back({text, l});
      delete[] text;
      return 1;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

AnnouncementRecord Text(const char* title, const char* author, const char* date, const char* content) {
  AnnouncementRecord r{};
  r.content = const_cast<char*>(content);
  std::strncpy(r.title, title, sizeof r.title - 1);
  std::strncpy(r.author, author, sizeof r.author - 1);
  std::strncpy(r.date, date, sizeof r.date - 1);
  return r;
}

AnnouncementRecord Address(const char* url) {
  AnnouncementRecord r = Text("", "", "", "");
  r.isUrl = 1;
  std::strncpy(r.url, url, sizeof r.url - 1);
  return r;
}

bool ProcessGone(int pid) { return pid > 0 && ::kill(pid, 0) != 0; }

class PlacardDlgTest : public ::testing::Test {
 protected:
  // A stub process started, ended or heard from: a start of the sanitizer
  // build on a busy machine can take seconds.
  static constexpr DWORD kWaitMs = 60000;
  // A synchronous send the stub answers at once.
  static constexpr DWORD kSendMs = 20000;

  static void SetUpTestSuite() { ASSERT_TRUE(brisel_test::JoinPrivateMessagePorts("orvplacard")); }

  void SetUp() override {
    SetCrossProcessSendTimeout(kSendMs);
    folder_ = brisel_test::UseNewStubLog("orvplacardlog");
    ASSERT_FALSE(folder_.empty());
    log_ = folder_ + "stub.log";
    ::setenv("BRISEL_STUB_READY_MS", "200", 1);
    SetBriselProgramForTesting(BRISEL_STUB);
    SetPlacardHelperFactory([this]() -> std::unique_ptr<IBriselHelper> {
      ++helpersMade_;
      return std::make_unique<VexloBriselHelper>();
    });
    owner_.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1920, 1080), nullptr, 0);
  }
  void TearDown() override {
    SetPlacardHelperFactory(nullptr);
    owner_.DestroyWindow();
    SetBriselProgramForTesting("");
    ::unsetenv("BRISEL_STUB_READY_MS");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::vector<std::string> LogLines(const std::string& prefix) const {
    std::string text;
    ReadWholeFile(log_, &text);
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) break;
      std::string line = text.substr(at, end - at);
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
      at = end + 1;
    }
    return out;
  }
  static HWND Dialog() { return ::FindWindowW(nullptr, u"弹出公告"); }
  static bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(Dialog(), id)) != FALSE; }
  static void Click(int id) {
    ::SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(Dialog(), id)));
  }
  // Waits for the dialog and the stub's ready report.
  void UntilReady() {
    desk_.Until([] { return Dialog() != nullptr; });
    desk_.Until([this] { return !LogLines("ready").empty(); }, kWaitMs);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> out;
    for (const TestDesktop::Box& b : desk_.Boxes()) out.push_back(WideToUtf8(b.text) + "|" + WideToUtf8(b.caption));
    return out;
  }
  static std::string PopUrl() { return FileUrlOfPath(ProgramFolder() + "res/default_html/pop.html"); }

  TestDesktop desk_;
  Owner owner_;
  std::string folder_, log_;
  int helpersMade_ = 0;
};

TEST(PlacardFileUrl, PathsBecomeFileAddresses) {
  EXPECT_EQ(FileUrlOfPath("/opt/orv/res/default_html/pop.html"), "file:///opt/orv/res/default_html/pop.html");
  EXPECT_EQ(FileUrlOfPath("/a b/证券#1"), "file:///a%20b/%E8%AF%81%E5%88%B8%231");
}

TEST_F(PlacardDlgTest, PagesThroughThreeWithTheBoxesAtTheEnds) {
  AnnouncementRecord list[3] = {Text("T", "A", "D", "C"), Text("第二", "客服", "2026-12-02", "内容二"),
                                Text("第三", "", "", "")};
  CPlacardDlg dialog(&owner_);
  dialog.SetAnnouncements(list, 3);
  std::vector<std::vector<bool>> states;  // {previous, next} after each step
  auto state = [&] { states.push_back({Enabled(IDC_PLACARD_PREVIOUS), Enabled(IDC_PLACARD_NEXT)}); };
  UntilReady();
  desk_.Until([this] { return LogLines("record 1 ").size() == 1; }, kWaitMs);
  desk_.Then([&] {
    state();
    Click(IDC_PLACARD_PREVIOUS);  // at the first: the box, and it stays
    state();
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    Click(IDC_PLACARD_NEXT);
    state();
    Click(IDC_PLACARD_NEXT);
    state();
    EXPECT_EQ(dialog.CurrentIndex(), 2);
    Click(IDC_PLACARD_NEXT);  // at the last
    EXPECT_EQ(dialog.CurrentIndex(), 2);
    Click(IDC_PLACARD_PREVIOUS);
    state();
    ::PostMessageW(Dialog(), WM_CLOSE, 0, 0);
  });
  dialog.DoModal();
  EXPECT_FALSE(desk_.StepsTimedOut());
  EXPECT_EQ(states, (std::vector<std::vector<bool>>{
                        {false, true}, {false, true}, {true, true}, {true, false}, {true, true}}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"没有上一条|提示信息", "没有下一条|提示信息"}));
  // Kept before ready: the news, the rectangle, the page; then each page at once.
  const std::vector<std::string> records = LogLines("record ");
  ASSERT_GE(records.size(), 7u);
  EXPECT_EQ(records[0],
            "record 7 <h1>T</h1><h2>撰写作者:A&nbsp;&nbsp;&nbsp;&nbsp;发布日期:D</h2><h3>C</h3>");
  EXPECT_EQ(records[1].rfind("record 6 0,0,", 0), 0u) << records[1];
  EXPECT_EQ(records[2], "record 1 " + PopUrl());
  EXPECT_EQ(records[3],
            "record 7 <h1>第二</h1><h2>撰写作者:客服&nbsp;&nbsp;&nbsp;&nbsp;发布日期:2026-12-02</h2><h3>内容二</h3>");
  EXPECT_EQ(records[4], "record 1 " + PopUrl());
  EXPECT_EQ(records[5], "record 7 <h1>第三</h1><h2>撰写作者:&nbsp;&nbsp;&nbsp;&nbsp;发布日期:</h2><h3></h3>");
  EXPECT_EQ(records[7], "record 7 <h1>第二</h1><h2>撰写作者:客服&nbsp;&nbsp;&nbsp;&nbsp;发布日期:2026-12-02</h2><h3>内容二</h3>");
  EXPECT_EQ(LogLines("args ")[0].find("|about:blank|"), LogLines("args ")[0].find("|")) << LogLines("args ")[0];
}

TEST_F(PlacardDlgTest, OneAddressAnnouncementNavigatesWithoutNews) {
  AnnouncementRecord list[1] = {Address("http://127.0.0.1/notice/1.html")};
  CPlacardDlg dialog(&owner_);
  dialog.SetAnnouncements(list, 1);
  bool previous = true, next = true;
  UntilReady();
  desk_.Until([this] { return !LogLines("record 1 ").empty(); }, kWaitMs);
  desk_.Then([&] {
    previous = Enabled(IDC_PLACARD_PREVIOUS);
    next = Enabled(IDC_PLACARD_NEXT);
    ::PostMessageW(Dialog(), WM_CLOSE, 0, 0);
  });
  dialog.DoModal();
  EXPECT_FALSE(previous);
  EXPECT_FALSE(next);
  EXPECT_EQ(LogLines("record 1 "), std::vector<std::string>{"record 1 http://127.0.0.1/notice/1.html"});
  EXPECT_TRUE(LogLines("record 7 ").empty());
}

TEST_F(PlacardDlgTest, GeometryButtonsAndTheBrowserSlot) {
  AnnouncementRecord list[1] = {Text("T", "A", "D", "C")};
  CPlacardDlg dialog(&owner_);
  dialog.SetAnnouncements(list, 1);
  CRect window, client, previous, next, slot, slotAfter;
  CRect clientAfter;
  UntilReady();
  desk_.Then([&] {
    HWND d = Dialog();
    ::GetWindowRect(d, &window);
    ::GetClientRect(d, &client);
    auto inClient = [d](HWND h) {
      CRect r;
      ::GetWindowRect(h, &r);
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ::ScreenToClient(d, &a);
      ::ScreenToClient(d, &b);
      return CRect(a.x, a.y, b.x, b.y);
    };
    previous = inClient(::GetDlgItem(d, IDC_PLACARD_PREVIOUS));
    next = inClient(::GetDlgItem(d, IDC_PLACARD_NEXT));
    auto* helper = dynamic_cast<VexloBriselHelper*>(dialog.Browser());
    ASSERT_NE(helper, nullptr);
    slot = inClient(helper->SlotWindow());
    const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/stockpage_snapshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(desk_.SavePng(d, folder + "/placard_dialog.png"));
    ::MoveWindow(d, 10, 10, 900, 700, TRUE);
    ::GetClientRect(d, &clientAfter);
    slotAfter = inClient(helper->SlotWindow());
    ::PostMessageW(d, WM_CLOSE, 0, 0);
  });
  dialog.DoModal();
  EXPECT_EQ(window.Width(), 800);
  EXPECT_EQ(window.Height(), 600);
  EXPECT_EQ(window.left, (1920 - 800) / 2);
  EXPECT_EQ(window.top, (1080 - 600) / 2);
  EXPECT_EQ(previous, CRect(588, 535, 588 + 86, 535 + 30));
  EXPECT_EQ(next, CRect(694, 535, 694 + 86, 535 + 30));
  EXPECT_EQ(slot, CRect(0, 0, client.Width(), client.Height() - 45));
  EXPECT_EQ(slotAfter, CRect(0, 0, clientAfter.Width(), clientAfter.Height() - 45));
  // The browser was told the same rectangle.
  EXPECT_EQ(LogLines("record 6 ").back(), "record 6 0,0," + std::to_string(clientAfter.Width()) + "," +
                                              std::to_string(clientAfter.Height() - 45));
}

TEST_F(PlacardDlgTest, PageCommandReachesTheOwnerAndClosingEndsTheBrowser) {
  AnnouncementRecord list[1] = {Address("stub:2:goto::quote::min,600000,1")};
  CPlacardDlg dialog(&owner_);
  dialog.SetAnnouncements(list, 1);
  HWND dialogWindow = nullptr;
  int pid = 0;
  UntilReady();
  desk_.Until([this] { return !owner_.commands.empty(); }, kWaitMs);
  desk_.Then([&] {
    dialogWindow = Dialog();
    pid = dynamic_cast<VexloBriselHelper*>(dialog.Browser())->ProcessId();
    ::PostMessageW(Dialog(), WM_CLOSE, 0, 0);
  });
  dialog.DoModal();
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(owner_.commands[0].text, "goto::quote::min,600000,1");
  EXPECT_EQ(owner_.commands[0].from, reinterpret_cast<LPARAM>(dialogWindow));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(desk_.RunUntil([&] { return ProcessGone(pid); }, kWaitMs));
}

TEST_F(PlacardDlgTest, EmptyEngineListOpensBlankWithBothButtonsDisabled) {
  QuoteEngine* engine = CreateQuoteEngine();
  ASSERT_NE(engine, nullptr);
  bool previous = true, next = true;
  UntilReady();
  desk_.Then([&] {
    previous = Enabled(IDC_PLACARD_PREVIOUS);
    next = Enabled(IDC_PLACARD_NEXT);
    ::PostMessageW(Dialog(), WM_CLOSE, 0, 0);
  });
  RunAnnouncementDialog(engine, &owner_);
  FreeQuoteEngine(engine);
  EXPECT_FALSE(previous);
  EXPECT_FALSE(next);
  EXPECT_NE(LogLines("args ")[0].find("about:blank"), std::string::npos);
  EXPECT_TRUE(LogLines("record 1 ").empty());
  EXPECT_TRUE(LogLines("record 7 ").empty());
}

TEST_F(PlacardDlgTest, CopiesTheListAndOpensWithoutAHelper) {
  // The engine's list read by the reader; a later fill does not change the
  // open dialog. Without a helper factory the window has no page.
  SetPlacardHelperFactory(nullptr);
  QuoteEngine* engine = CreateQuoteEngine();
  const std::string reply = R"({"result":"true","announce":[{"title":"一"},{"title":"二"}]})";
  ASSERT_TRUE(DecodeAnnouncementList(engine, reply.data(), reply.size()));
  CPlacardDlg dialog(&owner_);
  dialog.SetAnnouncements(engine->announcements, engine->announcementCount);
  const std::string other = R"({"result":"true","announce":[{"title":"x"}]})";
  ASSERT_TRUE(DecodeAnnouncementList(engine, other.data(), other.size()));
  FreeQuoteEngine(engine);
  int count = 0;
  bool next = false;
  desk_.Until([] { return Dialog() != nullptr; });
  desk_.Then([&] {
    count = dialog.Count();
    next = Enabled(IDC_PLACARD_NEXT);
    ::PostMessageW(Dialog(), WM_CLOSE, 0, 0);
  });
  dialog.DoModal();
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(next);
  EXPECT_EQ(dialog.Browser(), nullptr);
  EXPECT_TRUE(LogLines("args ").empty());
}

}  // namespace

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

TEST(PlacardPage, DeliveredPopPageHasTheNewsElement) {
  std::string page;
  ASSERT_TRUE(ReadWholeFile(ProgramFolder() + "res/default_html/pop.html", &page));
  EXPECT_NE(page.find("id=\"news\""), std::string::npos);
}

// The real browser program loads pop.html and writes the text announcement
// into "news": the page picture (BRISEL_SNAPSHOT) shows the heading's
// colour. The picture is kept in the build folder to be looked at.
TEST_F(PlacardDlgTest, RealBrowserShowsTheTextAnnouncement) {
  if (kThreadSanitizer) GTEST_SKIP() << "the web engine is not built for ThreadSanitizer";
  const std::string pictures = std::string(ORV_TEST_OUTPUT_DIR) + "/placard_snapshots";
  std::error_code ignored;
  std::filesystem::remove_all(pictures, ignored);
  std::filesystem::create_directories(pictures);
  ::setenv("BRISEL_NO_SANDBOX", "1", 1);
  ::setenv("BRISEL_SNAPSHOT", pictures.c_str(), 1);
  SetBriselProgramForTesting(BRISEL_PROGRAM);
  // The same notice twice: paging re-sends it, so a picture grabbed before
  // the page script wrote the news is followed by another load.
  const AnnouncementRecord notice =
      Text("系统升级通知", "客服中心", "2026-12-11", "本周六 20:00 至 22:00 行情服务器升级，期间暂停服务。");
  AnnouncementRecord list[2] = {notice, notice};
  CPlacardDlg dialog(&owner_);
  dialog.SetAnnouncements(list, 2);
  // A page picture with the heading: yellow (#FFDE00) pixels.
  auto hasHeading = [](const QImage& img) {
    for (int y = 0; y < std::min(img.height(), 120); ++y)
      for (int x = 0; x < std::min(img.width(), 400); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == 0xFFDE00) return true;
    return false;
  };
  int seen = 0;  // pictures read so far
  auto headingShown = [&] {
    const QImage img(QString::fromStdString(pictures + "/page-" + std::to_string(seen + 1) + ".png"));
    if (img.isNull()) return false;  // not there yet, or still being written
    ++seen;
    if (hasHeading(img)) return true;
    Click(seen % 2 ? IDC_PLACARD_NEXT : IDC_PLACARD_PREVIOUS);
    return false;
  };
  bool shown = false;
  desk_.Until([] { return Dialog() != nullptr; });
  desk_.Until([&] { return headingShown(); }, 180000);
  desk_.Then([&] {
    shown = true;
    ::PostMessageW(Dialog(), WM_CLOSE, 0, 0);
  });
  dialog.DoModal();
  ::unsetenv("BRISEL_SNAPSHOT");
  EXPECT_TRUE(shown);
}

}  // namespace

}  // namespace placard_dialog_test
