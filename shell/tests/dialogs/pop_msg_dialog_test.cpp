// The new-message notice on the test desktop against the simulated
// brokerage's message service: its place and layout, the checks every
// 300 s on the driven clock, showing for 15 s, and its buttons.
#include "shell/pop_msg_dialog.h"

#include <QImage>

#include <filesystem>

#include "controls/control_messages.h"
#include "foundation/config_store.h"
#include "foundation/http_request.h"
#include "foundation/server_directory.h"
#include "shell/tests/dialogs/dialog_test_support.h"
#include "shell/tests/login_test_support.h"

namespace pop_msg_dialog_test {

using namespace dialogtest;
using namespace pop_msg_ids;
namespace fs = std::filesystem;

namespace {

class PopMsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folders.Ok());
    orvtest::UseProgramFonts();
    std::error_code error;
    for (const char* name : {"popmsg_bg.png", "popmsg_close.png", "popmsg_close_sel.png", "popmsg_OK.png",
                             "popmsg_ok.png"}) {
      fs::copy_file(orvtest::BuildProgramFolder() + "res/" + name, folders.Program() + "res/" + name,
                    fs::copy_options::overwrite_existing, error);
      ASSERT_FALSE(error) << name;
    }
    LoadConfig();
    LoadServerList();
    ASSERT_TRUE(parent.Make());
  }
  void TearDown() override {
    if (notice && notice->m_hWnd) notice->DestroyWindow();
    notice.reset();
  }
  // Made as the frame makes it: user name, window under the frame, first check.
  void Make(const char* user = "demo", CWnd* under = nullptr) {
    notice = std::make_unique<CPopMsgDialog>();
    notice->SetUserName(user);
    ASSERT_TRUE(notice->CreateNotice(under ? under : &parent));
    notice->CheckMessages();
  }
  size_t Checks() { return folders.Server().Requests("checkmsg").size(); }
  // Waits until n checks have been answered and their replies applied.
  bool Answered(size_t n) {
    return desk.RunUntil([&] {
      const auto log = folders.Server().Requests("checkmsg");
      return log.size() >= n && log[n - 1].status != 0 && CountHttpRequestsForTesting() == 0;
    }, kWaitMs) && (desk.RunUntilIdle(), true);
  }
  bool Visible() { return ::IsWindowVisible(notice->m_hWnd) != FALSE; }
  CRect ChildRect(int id) { return ItemRect(notice->m_hWnd, id); }

  shelltest::BrokerageFolders folders;
  TestApp app;
  TestDesktop desk;
  RecordingWindow parent{WM_POP_HTML, WM_POP_HTML};
  std::unique_ptr<CPopMsgDialog> notice;
};

TEST_F(PopMsgTest, PlacedBottomRightWithTheLayoutOfItsPicture) {
  Make();
  ASSERT_TRUE(Answered(1));
  ASSERT_TRUE(Visible());
  CRect window;
  notice->GetWindowRect(&window);
  EXPECT_EQ(window, CRect(GetSystemMetrics(SM_CXFULLSCREEN) - 260, GetSystemMetrics(SM_CYFULLSCREEN) - 160,
                          GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)));
  EXPECT_EQ(notice->GetStyle() & (WS_CAPTION | WS_BORDER | WS_THICKFRAME), 0u);
  EXPECT_EQ(ChildRect(kClose), CRect(226, 1, 259, 27));
  EXPECT_EQ(ChildRect(kOk), CRect(184, 128, 250, 150));
  EXPECT_EQ(ChildRect(kTitle), CRect(2, 2, 224, 35));
  EXPECT_EQ(ChildRect(kMessage), CRect(1, 56, 259, 91));
  EXPECT_EQ(GetWindowTextString(::GetDlgItem(notice->m_hWnd, kTitle)), u"OrvennaVIP终端提醒");

  const QImage shot = desk.Snapshot(notice->m_hWnd);
  ASSERT_EQ(shot.size(), QSize(260, 160));
  EXPECT_TRUE(shot.save(QString::fromStdString(SnapshotFolder() + "pop_msg_shown.png")));
  // The message in dark blue inside its band, the background picture
  // around it, the OK picture in its corner.
  int blue = 0;
  for (int y = 56; y < 91; ++y)
    for (int x = 1; x < 259; ++x) {
      const QRgb p = shot.pixel(x, y);
      if (qBlue(p) > qRed(p) + 40 && qGreen(p) < 120 && qRed(p) < 60) ++blue;
    }
  EXPECT_GT(blue, 40) << "the message text is drawn in dark blue";
  const QRgb ground = shot.pixel(130, 110);
  EXPECT_GT(qRed(ground), 200) << "the light background picture";
  const QRgb okFace = shot.pixel(217, 139);
  EXPECT_LT(qRed(okFace), 150) << "the blue OK picture";
}

TEST_F(PopMsgTest, ChecksEveryFiveMinutesAndShowsForFifteenSeconds) {
  Make();
  EXPECT_NE(notice->CheckRequest(), 0) << "the first check goes out at creation";
  ASSERT_TRUE(desk.RunUntil([&] { return Checks() == 1; }, kWaitMs));
  EXPECT_EQ(folders.Server().Requests("checkmsg")[0].query, "userid=demo");
  ASSERT_TRUE(Answered(1));
  EXPECT_EQ(notice->MessageText(), u"您的消息箱有2条新消息");
  EXPECT_EQ(GetWindowTextString(::GetDlgItem(notice->m_hWnd, kMessage)), u"您的消息箱有2条新消息");
  EXPECT_TRUE(Visible());
  EXPECT_EQ(notice->Timestamp(), "1700000000");
  desk.Advance(14900);
  EXPECT_TRUE(Visible());
  desk.Advance(200);
  EXPECT_FALSE(Visible()) << "hidden 15 s after it was shown";

  // The next check, 300 s after the first, carries the timestamp; its
  // count 0 shows nothing.
  desk.Advance(300000 - 15100 - 100);
  EXPECT_EQ(Checks(), 1u);
  desk.Advance(200);
  ASSERT_TRUE(desk.RunUntil([&] { return Checks() == 2; }, kWaitMs));
  EXPECT_EQ(folders.Server().Requests("checkmsg")[1].query, "userid=demo&timestamp=1700000000");
  ASSERT_TRUE(Answered(2));
  EXPECT_FALSE(Visible());

  // Not JSON and failures change nothing; the checks go on.
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.checkMessage = simhttp::SimCheckMessage::kNotJson; });
  desk.Advance(300000);
  ASSERT_TRUE(Answered(3));
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.status["checkmsg"] = 500; });
  desk.Advance(300000);
  ASSERT_TRUE(Answered(4));
  EXPECT_FALSE(Visible());
  EXPECT_EQ(notice->Timestamp(), "1700000000");
  EXPECT_EQ(notice->MessageText(), u"您的消息箱有2条新消息");
}

TEST_F(PopMsgTest, ButtonsAndEscape) {
  Make();
  ASSERT_TRUE(Answered(1));
  ASSERT_TRUE(Visible());
  const CRect ok = ChildRect(kOk);
  desk.Click(notice->m_hWnd, ok.CenterPoint().x, ok.CenterPoint().y);
  EXPECT_FALSE(Visible());
  desk.RunUntilIdle();
  ASSERT_EQ(parent.messages.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const WCHAR*>(parent.messages[0].wParam),
            shelltest::Wide(folders.Server().BaseUrl() + "/msgbox.html"));
  EXPECT_EQ(parent.messages[0].lParam, 0);

  // Shown again: the close button hides it, and so does Escape; the
  // window stays and the checks go on.
  notice->ShowWindow(SW_SHOW);
  const CRect close = ChildRect(kClose);
  desk.Click(notice->m_hWnd, close.CenterPoint().x, close.CenterPoint().y);
  EXPECT_FALSE(Visible());
  notice->ShowWindow(SW_SHOW);
  notice->SetFocus();
  desk.Key(VK_ESCAPE);
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(::IsWindow(notice->m_hWnd));
  desk.Advance(300000);
  EXPECT_TRUE(desk.RunUntil([&] { return Checks() == 2; }, kWaitMs));
  EXPECT_EQ(parent.messages.size(), 1u);
}

// The notice comes while the user types into the main window: it shows
// without taking the keyboard, so the keys, Esc among them, go on reaching
// the window that has the focus. Its buttons still work with a click, and
// the main window is the active one again after each, its focus where it was.
TEST_F(PopMsgTest, ShowsWithoutTakingTheKeyboard) {
  parent.ShowWindow(SW_SHOW);
  RecordingWindow typing{WM_KEYDOWN, WM_CHAR};
  ASSERT_TRUE(typing.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &parent, 1));
  typing.SetFocus();
  Make();
  ASSERT_TRUE(Answered(1));
  ASSERT_TRUE(Visible());
  EXPECT_EQ(GetActiveWindow(), parent.m_hWnd);
  EXPECT_EQ(GetFocus(), typing.m_hWnd);

  desk.Type(u"600036");
  desk.Key(VK_ESCAPE);
  WString typed;
  for (const auto& m : typing.messages)
    if (m.message == WM_CHAR) typed += static_cast<char16_t>(m.wParam);
  EXPECT_EQ(typed, u"600036\x1B") << "the code and Esc reach the focused window";
  EXPECT_TRUE(Visible()) << "Esc was not the notice's";

  struct Row {
    const char* name;
    int button;
    size_t pages;  // WM_POP_HTML sent to the main window
  } const rows[] = {{"查看", kOk, 1}, {"×", kClose, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MessageCheckReply reply;
    reply.count = 1;
    notice->ShowMessageCount(reply);
    ASSERT_TRUE(Visible());
    ASSERT_EQ(GetActiveWindow(), parent.m_hWnd);
    parent.messages.clear();
    desk.Advance(600);  // no double click with the row before
    ClickItem(desk, notice->m_hWnd, row.button);
    desk.RunUntilIdle();
    EXPECT_FALSE(Visible());
    EXPECT_EQ(parent.messages.size(), row.pages);
    EXPECT_EQ(GetActiveWindow(), parent.m_hWnd);
    EXPECT_EQ(GetFocus(), typing.m_hWnd);
  }
}

TEST_F(PopMsgTest, OkWithoutAnAddressPostsAnEmptyOne) {
  folders.Scenario([](simhttp::SimHttpScenario& s) { s.rawBody["checkmsg"] = "{\"msgcount\":\"3\"}"; });
  Make();
  ASSERT_TRUE(Answered(1));
  EXPECT_EQ(notice->MessageText(), u"您的消息箱有3条新消息") << "labels are matched by containment";
  const CRect ok = ChildRect(kOk);
  desk.Click(notice->m_hWnd, ok.CenterPoint().x, ok.CenterPoint().y);
  desk.RunUntilIdle();
  ASSERT_EQ(parent.messages.size(), 1u);
  EXPECT_EQ(reinterpret_cast<const WCHAR*>(parent.messages[0].wParam), WString());
}

// The frame reads WM_POP_HTML's address when the message arrives: the
// notice may be gone by the time a posted one would be read.
class AddressReader : public CWnd {
 public:
  std::vector<std::u16string> read;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_POP_HTML) return CWnd::WindowProc(message, wParam, lParam);
    read.push_back(wParam ? reinterpret_cast<const WCHAR*>(wParam) : u"");
    return 1;
  }
};

TEST_F(PopMsgTest, OkHandsItsAddressOverBeforeTheNoticeGoes) {
  AddressReader frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  Make("demo", &frame);
  ASSERT_TRUE(Answered(1));
  const CRect ok = ChildRect(kOk);
  desk.Click(notice->m_hWnd, ok.CenterPoint().x, ok.CenterPoint().y);
  notice->DestroyWindow();
  notice.reset();
  desk.RunUntilIdle();
  ASSERT_EQ(frame.read.size(), 1u);
  EXPECT_EQ(frame.read[0], shelltest::Wide(folders.Server().BaseUrl() + "/msgbox.html"));
  frame.DestroyWindow();
}

TEST_F(PopMsgTest, WithoutTheServiceNothingIsAsked) {
  folders.WriteData("res\\server.data", "<PCQuote>演示站|http://127.0.0.1:1/|http://127.0.0.1:1/</PCQuote>");
  LoadServerList();
  Make();
  EXPECT_TRUE(notice->ServiceAddress().empty());
  EXPECT_EQ(notice->CheckRequest(), 0);
  desk.Advance(600000);
  EXPECT_EQ(Checks(), 0u);
}

TEST_F(PopMsgTest, TheQueryIsPercentEncoded) {
  EXPECT_EQ(MessageCheckAddress("http://h/checkmsg?", "演 示&x", "1 2"),
            "http://h/checkmsg?userid=%E6%BC%94%20%E7%A4%BA%26x&timestamp=1%202");
  Make("演 示&x");
  ASSERT_TRUE(Answered(1));
  EXPECT_EQ(folders.Server().Requests("checkmsg")[0].query, "userid=%E6%BC%94%20%E7%A4%BA%26x");
  EXPECT_TRUE(Visible());
}

TEST(MessageCheckReply, ReadingTable) {
  struct Row {
    const char* body;
    bool ok;
    int count;
    std::string timestamp;
    std::string url;
  };
  const std::string longUrl = "http://h/" + std::string(1013, 'a') + "演示";  // the cut falls inside 示
  const Row rows[] = {
      {R"({"timestamp":"17","count":"2","url":"http://h/m"})", true, 2, "17", "http://h/m"},
      {R"({"count":0,"timestamp":"9"})", true, 0, "9", ""},
      {"no messages", false, 0, "", ""},
      {R"(["count"])", false, 0, "", ""},
      {"", false, 0, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.body);
    MessageCheckReply reply;
    EXPECT_EQ(ReadMessageCheckReply(row.body, static_cast<int>(std::strlen(row.body)), &reply), row.ok);
    EXPECT_EQ(reply.count, row.count);
    EXPECT_EQ(reply.timestamp, row.timestamp);
    EXPECT_EQ(reply.url, row.url);
  }
  const std::string body = "{\"url\":\"" + longUrl + "\"}";
  MessageCheckReply reply;
  ASSERT_TRUE(ReadMessageCheckReply(body.data(), static_cast<int>(body.size()), &reply));
  EXPECT_EQ(reply.url, longUrl.substr(0, 1025 - 3)) << "cut at 1,024 bytes on a character boundary";
}

}  // namespace

}  // namespace pop_msg_dialog_test
