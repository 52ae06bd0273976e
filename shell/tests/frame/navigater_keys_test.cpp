// The keyboard after a click on the navigation bar's own buttons, inside the
// main frame with the real keyboard search: the keys typed next reach the
// page that had the keyboard (its own keys and, passed up, the search and
// the command codes), also after the bar minimised the frame and it came
// back; a key a bar button gets itself goes on to the frame as the views'
// keys do.
#include "shell/command_codes.h"
#include "shell/tests/frame/frame_fixture.h"
#include "platform/window/win_internal.h"
#include "stockpage/find_stock_view.h"

namespace frametest {
namespace {

// One menu button without items, whose command leaves the page as it is.
const char* const kMenus = R"({"menus":[
 {"displayStyle":"1","resourceName":"服务","resourceCode":"100006","url":"goto::service"}
]})";

// A page's rows inside the quote view: a click gives it the keyboard, the
// arrows and Enter are its own, every other key goes up to the main window
// as the pages pass theirs.
class Rows : public CWnd {
 public:
  std::vector<UINT> own;

 protected:
  void OnLButtonDown(UINT, CPoint) override { SetFocus(); }
  void OnKeyDown(UINT key, UINT, UINT) override {
    if (key == VK_UP || key == VK_DOWN || key == VK_RETURN) {
      own.push_back(key);
      return;
    }
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_KEY_COMMAND, 0, key);
  }
};

class NavigaterKeysTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    WriteMenu(kMenus);
    MakeSearchFrame();
    frame_->RunCodeCommand("60");  // the quote table
    desk_->RunUntilIdle();
    CRect view;
    made_.quote->GetClientRect(&view);
    ASSERT_TRUE(rows_.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, view, made_.quote, 0));
  }
  void TearDown() override {
    if (rows_.GetSafeHwnd() != nullptr) rows_.DestroyWindow();
    FrameTest::TearDown();
  }

  void ClickOn(CWnd* button) {
    CRect rc;
    button->GetClientRect(&rc);
    desk_->Click(button->GetSafeHwnd(), rc.CenterPoint().x, rc.CenterPoint().y);
    desk_->RunUntilIdle();
  }
  // The search's text while it shows, "" once it closed.
  std::u16string Searched() const {
    if (search_ == nullptr || search_->GetSafeHwnd() == nullptr || !search_->IsWindowVisible()) return u"";
    return search_->Edit()->GetWindowText();
  }
  void TypeAndSettle(const WString& text) {
    desk_->Type(text);
    desk_->Advance(150);  // the search's first-row timer
    desk_->RunUntilIdle();
  }

  // The rows take the keyboard as a click on them gives it.
  void ClickTheRows() {
    desk_->Click(rows_.GetSafeHwnd(), 20, 20);
    ASSERT_EQ(::GetFocus(), rows_.GetSafeHwnd());
  }

  // What the keys typed after a click act on: ↓ and Enter on the rows, Esc
  // and F10 (on a stock page) go to the quote view, the rows keep the
  // keyboard; 600 shows in the search, Esc closes it, 60 ↵ and 06 ↵ run
  // their codes.
  void KeysAct() {
    desk_->Key(VK_DOWN);
    desk_->Key(VK_RETURN);
    made_.log.clear();
    made_.quote->stockPageVisible = true;
    desk_->Key(VK_ESCAPE);
    desk_->Key(VK_F10);
    desk_->Key(VK_DOWN);
    desk_->RunUntilIdle();
    made_.quote->stockPageVisible = false;
    EXPECT_EQ(rows_.own, (std::vector<UINT>{VK_DOWN, VK_RETURN, VK_DOWN}));
    rows_.own.clear();
    EXPECT_EQ(CountInLog("行情.message(4600,0,27)"), 1u);
    EXPECT_EQ(CountInLog("行情.message(4600,0,40121)"), 1u);

    TypeAndSettle(u"600");
    EXPECT_EQ(Searched(), u"600");
    desk_->Key(VK_ESCAPE);
    desk_->RunUntilIdle();
    EXPECT_EQ(Searched(), u"");

    made_.log.clear();
    TypeAndSettle(u"60");
    desk_->Key(VK_RETURN);
    desk_->RunUntilIdle();
    EXPECT_EQ(CountInLog("行情.PostTableCommand(1000,1)"), 1u);
    TypeAndSettle(u"06");
    desk_->Key(VK_RETURN);
    desk_->RunUntilIdle();
    EXPECT_EQ(CountInLog("行情.message(4600,0,40117)"), 1u);
  }

  Rows rows_;
};

TEST_F(NavigaterKeysTest, KeysReachThePageAfterEachOfTheBarsButtons) {
  CNavigater& nav = frame_->Navigater();
  ASSERT_EQ(nav.GetMenuCount(), 2);  // 服务, and 系统设置
  struct Case {
    const char* what;
    std::vector<CWnd*> clicks;
  } const cases[] = {
      {"back", {&nav.CaptionButton(ID_NAV_BACK)}},
      {"forward", {&nav.CaptionButton(ID_NAV_FORWARD)}},
      {"maximise, then restore", {&nav.CaptionButton(ID_NAV_MAXIMIZE), &nav.CaptionButton(ID_NAV_MAXIMIZE)}},
      {"close, cancelled", {&nav.CaptionButton(ID_NAV_CLOSE)}},
      {"a menu button without items", {nav.GetMenuButton(0)}},
  };
  desk_->SetBoxAnswer(IDCANCEL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClickTheRows();
    for (CWnd* button : c.clicks) ClickOn(button);
    KeysAct();
  }
  EXPECT_FALSE(frame_->IsZoomed());
  ASSERT_EQ(desk_->Boxes().size(), 1u);
  EXPECT_EQ(desk_->Boxes()[0].text, u"是否退出系统？");
}

// Digits typed on a bar button (maximise: the bar's buttons share their
// handling) in each order a hand gives them: queued right behind the click
// (in the queue before the press is handled), while the button is held, and
// after the release. Each time the click acts, 600 reaches the search and ↓
// the rows.
TEST_F(NavigaterKeysTest, KeysTypedAroundAClickOnABarButtonReachThePage) {
  enum class Order { kBehind, kHeld, kAfter };
  const struct {
    const char* what;
    Order order;
  } cases[] = {{"typed behind the click", Order::kBehind},
               {"typed while the button is held", Order::kHeld},
               {"typed after the click", Order::kAfter}};
  CWnd& maximise = frame_->Navigater().CaptionButton(ID_NAV_MAXIMIZE);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClickTheRows();
    const bool zoomed = frame_->IsZoomed() != FALSE;
    CRect rc;
    maximise.GetWindowRect(&rc);
    const POINT at = rc.CenterPoint();
    made_.log.clear();
    switch (c.order) {
      case Order::kBehind:
        InjectMouse(MouseInput::Move, at);
        InjectMouse(MouseInput::LeftDown, at);
        InjectMouse(MouseInput::LeftUp, at);
        for (UINT key : {UINT('6'), UINT('0'), UINT('0')}) {
          InjectKey(key, true);
          InjectKey(key, false);
        }
        desk_->RunUntilIdle();
        break;
      case Order::kHeld:
        desk_->MoveMouse(nullptr, at.x, at.y);
        desk_->MouseDown(nullptr, at.x, at.y);
        desk_->Type(u"600");
        desk_->MouseUp(nullptr, at.x, at.y);
        break;
      case Order::kAfter:
        desk_->Click(nullptr, at.x, at.y);
        desk_->Type(u"600");
        break;
    }
    desk_->Advance(150);  // the search's first-row timer
    desk_->RunUntilIdle();
    EXPECT_EQ(Searched(), u"600");
    EXPECT_EQ(frame_->IsZoomed(), !zoomed) << "the click did not reach the button";
    desk_->Key(VK_ESCAPE);
    desk_->Key(VK_DOWN);
    desk_->RunUntilIdle();
    EXPECT_EQ(Searched(), u"");
    EXPECT_EQ(rows_.own, std::vector<UINT>{VK_DOWN});
    rows_.own.clear();
  }
}

TEST_F(NavigaterKeysTest, KeysReachThePageAfterTheBarMinimisedTheFrame) {
  ClickTheRows();
  ClickOn(&frame_->Navigater().CaptionButton(ID_NAV_MINIMIZE));
  ASSERT_TRUE(frame_->IsIconic());
  // The window manager's restore, or a second start's.
  frame_->ShowWindow(SW_RESTORE);
  ::SetForegroundWindow(frame_->GetSafeHwnd());
  desk_->RunUntilIdle();
  ASSERT_FALSE(frame_->IsIconic());
  KeysAct();
}

// A key that reaches a bar button (nothing in the frame had the keyboard
// when it was clicked, and then another button was clicked) is passed on as
// a key command.
TEST_F(NavigaterKeysTest, KeysOnABarButtonGoToTheFrame) {
  CWnd& back = frame_->Navigater().CaptionButton(ID_NAV_BACK);
  CWnd& forward = frame_->Navigater().CaptionButton(ID_NAV_FORWARD);
  ::SetFocus(nullptr);
  ClickOn(&back);
  ASSERT_EQ(::GetFocus(), back.GetSafeHwnd());
  ClickOn(&forward);
  ASSERT_EQ(::GetFocus(), forward.GetSafeHwnd());
  TypeAndSettle(u"600");
  EXPECT_EQ(Searched(), u"600");
  desk_->Key(VK_ESCAPE);
  desk_->RunUntilIdle();
  ASSERT_EQ(Searched(), u"");
  made_.log.clear();
  forward.SetFocus();
  desk_->Key(VK_ESCAPE);
  desk_->RunUntilIdle();
  EXPECT_EQ(CountInLog("行情.message(4600,0,27)"), 1u);
}

}  // namespace
}  // namespace frametest
