// Dialogs from templates (modal and modeless, keyboard, data exchange) and
// the real message box driven from a worker thread.
#include "platform/controls/tests/ctl_test_util.h"

#include "platform/kernel/kernel_thread.h"
#include "platform/window/win_internal.h"

#include <gtest/gtest-spi.h>

#include <atomic>
#include <string>

namespace ctl_dialog_test {

namespace {

constexpr int kEdit = 1073, kCheck = 1069, kRadioA = 1070, kRadioB = 1071, kLabel = 1050;

const DialogTemplate kOptions = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    0,
    20, 20, 195, 90,
    u"通讯设置",
    8,
    u"MS Shell Dlg",
    {
        {kLabel, WC_STATIC, u"地址：", WS_VISIBLE | SS_LEFT, 7, 9, 40, 10},
        {kEdit, WC_EDIT, u"", WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 50, 7, 100, 14},
        {kCheck, WC_BUTTON, u"使用代理", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 26, 80, 10},
        {kRadioA, WC_BUTTON, u"SOCKS4", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 7, 40, 60, 10},
        {kRadioB, WC_BUTTON, u"SOCKS5", WS_VISIBLE | BS_AUTORADIOBUTTON, 70, 40, 60, 10},
        {IDOK, WC_BUTTON, u"确定", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 80, 68, 50, 14},
        {IDCANCEL, WC_BUTTON, u"取消", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 138, 68, 50, 14},
    },
};

class OptionsDlg : public CDialog {
 public:
  explicit OptionsDlg(CWnd* parent) : CDialog(&kOptions, parent) {}
  WString address = u"127.0.0.1";
  int proxy = 0;
  int kind = 0;
  int inits = 0;
  std::vector<UINT> activations;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kEdit, address);
    DDX_Check(dx, kCheck, proxy);
    DDX_Radio(dx, kRadioA, kind);
  }
  BOOL OnInitDialog() override {
    ++inits;
    return CDialog::OnInitDialog();
  }
  void OnActivate(UINT state, CWnd* other, BOOL minimized) override {
    activations.push_back(state);
    CDialog::OnActivate(state, other, minimized);
  }
};

class CtlDialogTest : public ::testing::Test {
 protected:
  TestDesktop desk;
  Parent owner;
  void SetUp() override {
    ASSERT_TRUE(owner.Make(600, 400));
  }
};

TEST_F(CtlDialogTest, DialogUnitsFollowTheFont) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, &kOptions, owner.m_hWnd, nullptr, 0);
  ASSERT_TRUE(dlg);
  SIZE base = DialogBaseUnits(DialogTemplateFont(kOptions));
  RECT ok{};
  GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
  EXPECT_EQ(ok.right - ok.left, 50 * base.cx / 4);
  EXPECT_EQ(ok.bottom - ok.top, 14 * base.cy / 8);
  RECT rc{0, 0, 195, 90};
  MapDialogRect(dlg, &rc);
  RECT client{};
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, rc.right);
  EXPECT_EQ(client.bottom, rc.bottom);
  EXPECT_EQ(SendMessageW(GetDlgItem(dlg, kEdit), WM_GETFONT, 0, 0),
            reinterpret_cast<LRESULT>(DialogTemplateFont(kOptions)));
  DestroyWindow(dlg);
}

TEST_F(CtlDialogTest, DoModalWithTypingTabSpaceAndEnter) {
  OptionsDlg dlg(&owner);
  bool ownerDisabled = false;
  HWND focusAtStart = nullptr;
  desk.Until([&] { return dlg.m_hWnd != nullptr; });
  desk.Then([&] {
    ownerDisabled = !IsWindowEnabled(owner.m_hWnd);
    focusAtStart = GetFocus();
  });
  // One key per step: each goes to the focus of its moment.
  // The edit has the focus with its text selected: typing replaces it.
  for (UINT vk : {UINT('1'), UINT('0'),
                  VK_TAB,      // to the check box
                  VK_SPACE,    // checks it
                  VK_TAB,      // to the radio group (its checked button)
                  VK_DOWN,     // arrows move and check within the group
                  VK_RETURN})  // the default button
    desk.Then([&, vk] { desk.Key(vk); });
  INT_PTR r = dlg.DoModal();
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_EQ(dlg.address, u"10");
  EXPECT_EQ(dlg.proxy, 1);
  EXPECT_EQ(dlg.kind, 1);
  EXPECT_NE(std::find(dlg.activations.begin(), dlg.activations.end(), WA_ACTIVE), dlg.activations.end());
  EXPECT_FALSE(IsWindow(dlg.m_hWnd));
  (void)focusAtStart;
}

TEST_F(CtlDialogTest, EscapeCancelsAndShiftTabGoesBack) {
  OptionsDlg dlg(&owner);
  int afterShiftTab = 0;
  desk.Until([&] { return dlg.m_hWnd != nullptr; });
  desk.Then([&] { desk.Key(VK_TAB, true); });
  desk.Then([&] {
    afterShiftTab = GetDlgCtrlID(GetFocus());
    desk.Key('9');
  });
  desk.Then([&] { desk.Key(VK_ESCAPE); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(afterShiftTab, IDCANCEL);  // from the first stop back to the last
  EXPECT_EQ(dlg.address, u"127.0.0.1");               // nothing saved on cancel
}

TEST_F(CtlDialogTest, ClickingTheCancelButtonAndModeless) {
  OptionsDlg dlg(&owner);
  desk.Until([&] { return dlg.m_hWnd != nullptr; });
  desk.Then([&] { desk.Click(::GetDlgItem(dlg.m_hWnd, IDCANCEL), 5, 5); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);

  // Modeless: keyboard handled by the ordinary loop through PreTranslateMessage.
  OptionsDlg modeless(&owner);
  ASSERT_TRUE(modeless.CreateIndirect(&kOptions, &owner));
  modeless.ShowWindow(SW_SHOW);
  desk.RunUntilIdle();
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
  ::SetFocus(::GetDlgItem(modeless.m_hWnd, kEdit));
  desk.Key(VK_TAB);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kCheck);
  desk.Key(VK_RETURN);
  EXPECT_TRUE(IsDialogEnded(modeless.m_hWnd));
  EXPECT_FALSE(modeless.IsWindowVisible());
  modeless.DestroyWindow();
}

// A dialog that neither Enter nor Esc ends: a login whose server refused it
// stays open for the user.
class StayingDlg : public OptionsDlg {
 public:
  using OptionsDlg::OptionsDlg;
  void OnOK() override {}
  void OnCancel() override {}
};

// Steps that wait in vain, and the text the failure carries about the line
// that queued them (the queue function answers it).
struct VainSteps {
  const char* name;
  std::string (*queue)(TestDesktop& desk, CDialog& dlg);
};

class DesktopStepsTest : public CtlDialogTest, public ::testing::WithParamInterface<VainSteps> {};

// The test's thread runs the dialog's loop: input no step gives never comes.
// The loop ends, the test fails at the line of the step that waited in vain,
// and the desktop drives the next loop as before.
TEST_P(DesktopStepsTest, StepsThatWaitInVainEndTheLoopAndFailAtTheirLine) {
  StayingDlg dlg(&owner);
  const std::string says = GetParam().queue(desk, dlg);
  INT_PTR result = IDOK;
  EXPECT_NONFATAL_FAILURE(result = dlg.DoModal(), says);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(desk.StepsTimedOut());
  EXPECT_EQ(desk.PendingSteps(), 0u);
  EXPECT_FALSE(IsWindow(dlg.m_hWnd));
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));

  OptionsDlg next(&owner);
  desk.Until([&] { return next.m_hWnd != nullptr; });
  desk.Then([&] { desk.Key(VK_RETURN); });
  EXPECT_EQ(next.DoModal(), IDOK);
}

std::string At(int line) { return "ctl_dialog_test.cpp:" + std::to_string(line); }

// Enter would end the loop, but the step before it never becomes ready.
std::string QueueNeverReady(TestDesktop& desk, CDialog& dlg) {
  desk.Until([&dlg] { return dlg.m_hWnd != nullptr; });
  const int line = __LINE__ + 1;
  desk.Until([] { return false; }, 200);
  desk.Then([&desk] { desk.Key(VK_RETURN); });
  return "the step queued at " + At(line) + " was not ready within 200 ms";
}

// Every step ran; the dialog stays, waiting for the user.
std::string QueueOutlivedSteps(TestDesktop& desk, CDialog& dlg) {
  desk.Until([&dlg] { return dlg.m_hWnd != nullptr; });
  desk.Then([&desk] { desk.Key(VK_RETURN); });
  const int line = __LINE__ + 1;
  desk.Until([] { return true; }, 300);
  return "a modal loop still runs 300 ms after the last step, queued at " + At(line);
}

INSTANTIATE_TEST_SUITE_P(Steps, DesktopStepsTest,
                         ::testing::Values(VainSteps{"NeverReady", QueueNeverReady},
                                           VainSteps{"LoopOutlivesItsSteps", QueueOutlivedSteps}),
                         [](const ::testing::TestParamInfo<VainSteps>& info) { return info.param.name; });

// A dialog's drop-down list: Enter and Esc typed while it is dropped close
// the list and leave the dialog open (not its default button, not its
// cancel); with the list closed they are the dialog's again.
TEST_F(CtlDialogTest, EnterAndEscCloseADroppedListNotTheDialog) {
  constexpr int kKinds = 1080;
  static const DialogTemplate kTransfer = {
      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
      0,
      20, 20, 195, 90,
      u"银证转账",
      8,
      u"MS Shell Dlg",
      {
          {kKinds, WC_COMBOBOX, u"", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 7, 7, 120, 60},
          {IDOK, WC_BUTTON, u"确定", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 80, 68, 50, 14},
          {IDCANCEL, WC_BUTTON, u"取消", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 138, 68, 50, 14},
      },
  };
  class TransferDlg : public CDialog {
   public:
    explicit TransferDlg(CWnd* parent) : CDialog(&kTransfer, parent) {}
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      for (const WCHAR* s : {u"银行转证券(转入)", u"证券转银行(转出)"})
        SendDlgItemMessageW(m_hWnd, kKinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessageW(m_hWnd, kKinds, CB_SETCURSEL, 0, 0);
      ::SetFocus(::GetDlgItem(m_hWnd, kKinds));
      return FALSE;
    }
  };
  TransferDlg dlg(&owner);
  auto list = [&] { return ::GetDlgItem(dlg.m_hWnd, kKinds); };
  auto dropped = [&] { return SendMessageW(list(), CB_GETDROPPEDSTATE, 0, 0) != 0; };
  struct Seen {
    bool open = false, dropped = true;
    LRESULT chosen = -1;
  } afterEnter, afterEsc;
  auto seen = [&] {
    return Seen{IsWindow(dlg.m_hWnd) && !IsDialogEnded(dlg.m_hWnd), dropped(), SendMessageW(list(), CB_GETCURSEL, 0, 0)};
  };
  desk.Until([&] { return dlg.m_hWnd != nullptr && IsWindowVisible(dlg.m_hWnd); });
  desk.Then([&] {
    RECT rc;
    ::GetClientRect(list(), &rc);
    desk.Click(list(), rc.right - 5, rc.bottom / 2);
  });
  desk.Then([&] { desk.Key(VK_DOWN); });
  desk.Then([&] { desk.Key(VK_RETURN); });
  desk.Then([&] {
    afterEnter = seen();
    RECT rc;
    ::GetClientRect(list(), &rc);
    desk.Click(list(), rc.right - 12, rc.bottom / 2);  // far enough from the first press to be no double click
  });
  desk.Then([&] { desk.Key(VK_ESCAPE); });
  desk.Then([&] {
    afterEsc = seen();
    desk.Key(VK_ESCAPE);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(afterEnter.open) << "Enter in the dropped list ended the dialog";
  EXPECT_FALSE(afterEnter.dropped) << "Enter left the list dropped";
  EXPECT_EQ(afterEnter.chosen, 1);
  EXPECT_TRUE(afterEsc.open) << "Esc in the dropped list ended the dialog";
  EXPECT_FALSE(afterEsc.dropped) << "Esc left the list dropped";
  EXPECT_EQ(afterEsc.chosen, 1);
}

TEST_F(CtlDialogTest, RealMessageBoxFromAWorkerThread) {
  desk.ShowRealBoxes(true);  // the real box instead of the desktop's record
  std::atomic<int> answer{0};
  std::atomic<bool> finished{false};
  HWND box = nullptr;
  WString shown;
  desk.Until([&] {
    box = FindWindowW(nullptr, u"提示");
    return box != nullptr && IsWindowVisible(box);
  });
  desk.Then([&] {
    shown = GetWindowTextString(GetDlgItem(box, 0xFFFF));
    desk.Click(GetDlgItem(box, IDNO), 5, 5);
  });
  Thread worker;
  ASSERT_TRUE(worker.Start([&] {
    answer = MessageBoxW(nullptr, u"委托已提交，是否继续？", u"提示", MB_YESNO | MB_ICONQUESTION);
    finished = true;
  }));
  EXPECT_TRUE(desk.RunUntil([&] { return finished.load(); }));
  worker.Join();
  EXPECT_EQ(answer.load(), IDNO);
  EXPECT_EQ(shown, u"委托已提交，是否继续？");
  EXPECT_FALSE(IsWindow(box));

  // OK-only box on the UI thread: Enter answers IDOK, Esc as well.
  desk.Until([&] { return FindWindowW(nullptr, u"升级提示") != nullptr; });
  desk.Then([&] { desk.Key(VK_ESCAPE); });
  EXPECT_EQ(MessageBoxW(owner.m_hWnd, u"文件下载失败", u"升级提示", MB_OK), IDOK);
}

// A message box is modal to its owner: while it runs, presses on the owner's
// controls reach none of them (a query's "下一页" would open box after box),
// and once it is answered they work again.
TEST_F(CtlDialogTest, MessageBoxKeepsItsOwnersControlsFromTheMouse) {
  desk.ShowRealBoxes(true);
  HWND next = CreateWindowExW(0, WC_BUTTON, u"下一页", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
                              owner.m_hWnd, reinterpret_cast<HMENU>(501), nullptr, nullptr);
  ASSERT_TRUE(next);
  desk.Until([] { return FindWindowW(nullptr, u"提示") != nullptr; });
  desk.Then([&] { desk.Click(next, 20, 10); });
  desk.Then([&] { desk.Click(next, 30, 12); });
  desk.Then([&] { desk.Click(GetDlgItem(FindWindowW(nullptr, u"提示"), IDOK), 5, 5); });
  EXPECT_EQ(MessageBoxW(next, u"没有下一页！", u"提示", MB_OK), IDOK);
  EXPECT_EQ(owner.Commands(501, BN_CLICKED), 0) << "the owner took clicks behind its box";
  EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
  desk.Click(next, 20, 10);
  desk.RunUntilIdle();
  EXPECT_EQ(owner.Commands(501, BN_CLICKED), 1);
}

// A press on the window a box keeps disabled, which the window manager may
// have activated for the press, gives the activation and the keyboard back
// to the box: Enter answers it, as it did before the press.
TEST_F(CtlDialogTest, APressOnTheDisabledOwnerGivesTheKeyboardBackToTheBox) {
  desk.ShowRealBoxes(true);
  HWND box = nullptr, active = nullptr;
  bool focusInBox = false;
  desk.Until([&] { return (box = FindWindowW(nullptr, u"提示")) != nullptr; });
  desk.Then([&] {
    ::SetActiveWindow(owner.m_hWnd);  // the window manager's activation of the window pressed
    desk.Click(owner.m_hWnd, 100, 100);
  });
  desk.Then([&] {
    active = GetActiveWindow();
    focusInBox = IsChild(box, GetFocus());
    desk.Key(VK_RETURN);
  });
  // Should Enter not reach the box, the box is cancelled rather than left open.
  desk.Then([&] {
    if (IsWindow(box)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(MessageBoxW(owner.m_hWnd, u"账号或密码错误", u"提示", MB_OKCANCEL), IDOK);
  EXPECT_EQ(active, box);
  EXPECT_TRUE(focusInBox);
}

// Fast clicks on a button that opens a box: the clicks behind the first were
// queued while the owner was still enabled, and the box's loop takes them
// after the box disabled it. They reach no window (the platform binds a
// click to its window as it is taken), so the keyboard stays with the box
// and Enter answers it.
TEST_F(CtlDialogTest, ClicksQueuedBeforeABoxDisablesTheirWindowLeaveTheKeyboardToIt) {
  desk.ShowRealBoxes(true);
  class Query : public Parent {
   public:
    HWND box = nullptr;
    bool focusInBox = false;
    int clicks = 0;
    int answer = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_COMMAND && LOWORD(w) == 501 && HIWORD(w) == BN_CLICKED && ++clicks == 1)
        answer = MessageBoxW(m_hWnd, u"没有下一页！", u"提示", MB_OKCANCEL);
      return Parent::WindowProc(msg, w, l);
    }
  } query;
  ASSERT_TRUE(query.Make(300, 200));
  query.SetWindowPos(nullptr, 800, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // clear of the fixture's window
  HWND next = CreateWindowExW(0, WC_BUTTON, u"下一页", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24,
                              query.m_hWnd, reinterpret_cast<HMENU>(501), nullptr, nullptr);
  ASSERT_TRUE(next);
  desk.Until([&] { return (query.box = FindWindowW(nullptr, u"提示")) != nullptr; });
  desk.Then([&] {
    query.focusInBox = IsChild(query.box, GetFocus());
    desk.Key(VK_RETURN);
  });
  // Should Enter not reach the box, the box is cancelled rather than left open.
  desk.Then([&] {
    if (IsWindow(query.box)) PostMessageW(query.box, WM_COMMAND, IDCANCEL, 0);
  });
  POINT p{20, 10};
  ClientToScreen(next, &p);
  for (int i = 0; i < 4; ++i) {  // four clicks in the queue before any is taken
    InjectMouse(MouseInput::Move, p);
    InjectMouse(MouseInput::LeftDown, p);
    InjectMouse(MouseInput::LeftUp, p);
  }
  ASSERT_TRUE(desk.RunUntil([&] { return query.answer != 0; }));
  EXPECT_TRUE(query.focusInBox) << "a queued click took the keyboard from the box";
  EXPECT_EQ(query.answer, IDOK);
  EXPECT_EQ(query.clicks, 1) << "the box's owner took clicks behind its box";
}

// A box with a short text is still as wide as its title needs beside the
// frame's icon and buttons (the frame cut "调用交易程序失败" short).
TEST_F(CtlDialogTest, NarrowMessageBoxLeavesRoomForItsTitle) {
  desk.ShowRealBoxes(true);
  RECT r{};
  desk.Until([] { return FindWindowW(nullptr, u"调用交易程序失败") != nullptr; });
  desk.Then([&] {
    GetWindowRect(FindWindowW(nullptr, u"调用交易程序失败"), &r);
    desk.Key(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(owner.m_hWnd, u"未找到！", u"调用交易程序失败", MB_OK), IDOK);
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT bold = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微软雅黑");
  HGDIOBJ old = SelectObject(dc, bold);
  SIZE title{};
  GetTextExtentPoint32W(dc, u"调用交易程序失败", 8, &title);
  SelectObject(dc, old);
  DeleteObject(bold);
  DeleteDC(dc);
  EXPECT_GE(r.right - r.left, title.cx + 16 + 3 * GetSystemMetrics(SM_CXSIZE))
      << "title " << title.cx << " px in a box " << r.right - r.left << " px wide";
}

TEST_F(CtlDialogTest, ActivationCodesAreToldApart) {
  OptionsDlg dlg(&owner);
  ASSERT_TRUE(dlg.CreateIndirect(&kOptions, &owner));
  dlg.ShowWindow(SW_SHOW);
  ::SetActiveWindow(dlg.m_hWnd);
  desk.RunUntilIdle();
  dlg.activations.clear();
  ::SetActiveWindow(owner.m_hWnd);
  desk.Click(dlg.m_hWnd, 2, 2);  // a click on the dialog itself
  ::SetActiveWindow(owner.m_hWnd);
  ::SetActiveWindow(dlg.m_hWnd);  // the program's activation
  EXPECT_EQ(dlg.activations, (std::vector<UINT>{WA_INACTIVE, WA_CLICKACTIVE, WA_INACTIVE, WA_ACTIVE}));
  dlg.DestroyWindow();
}

// Where top-level dialogs and boxes open: centred on the owner, or on the
// work area without one, and always wholly inside the work area (with the
// native frame of captioned ones).
TEST_F(CtlDialogTest, TopLevelDialogsOpenCentredAndInsideTheWorkArea) {
  constexpr DWORD kCaptioned = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  struct Case {
    const char* name;
    DWORD style;
    short x, y;       // the template's position
    RECT owner;       // empty: no owner
    bool ownerShown;
    RECT frame;       // the native frame's margins
    POINT expected;   // the dialog's top-left (0x0 pixels of frame)
  };
  // 195 x 90 dialog units; its size in pixels is read back below.
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.bottom, 1040);
  const Case cases[] = {
      {"no position, over the owner", kCaptioned, 0, 0, {300, 200, 1100, 800}, true, {}, {-1, -1}},
      {"no position, no owner", kCaptioned, 0, 0, {}, false, {}, {-2, -2}},
      {"no position, hidden owner", kCaptioned, 0, 0, {300, 200, 1100, 800}, false, {}, {-2, -2}},
      {"DS_CENTER with a position", kCaptioned | DS_CENTER, 30, 40, {300, 200, 1100, 800}, true, {}, {-1, -1}},
      {"own position: the owner's offset", kCaptioned, 20, 20, {300, 200, 1100, 800}, true, {}, {-3, -3}},
      {"a small owner in the corner", kCaptioned, 0, 0, {0, 0, 120, 60}, true, {}, {0, 0}},
      {"... with a native frame", kCaptioned, 0, 0, {0, 0, 120, 60}, true, {4, 26, 4, 4}, {4, 26}},
      {"a caption-less one ignores the frame", WS_POPUP | WS_BORDER, 0, 0, {0, 0, 120, 60}, true, {4, 26, 4, 4},
       {0, 0}},
      {"an owner at the bottom right", kCaptioned, 0, 0, {1800, 1000, 1920, 1080}, true, {}, {-4, -4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNativeFrameMargins(c.frame.left, c.frame.top, c.frame.right, c.frame.bottom);
    Parent other;
    if (c.owner.right > 0) {
      ASSERT_TRUE(other.CreateEx(0, nullptr, u"owner", WS_POPUP | (c.ownerShown ? WS_VISIBLE : 0),
                                 CRect(c.owner), nullptr, 0));
    }
    DialogTemplate t = kOptions;
    t.style = c.style;
    t.x = c.x;
    t.y = c.y;
    HWND dlg = CreateDialogIndirectParamW(nullptr, &t, other.m_hWnd, nullptr, 0);
    ASSERT_TRUE(dlg);
    ShowWindow(dlg, SW_SHOW);
    RECT r{};
    GetWindowRect(dlg, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    POINT want = c.expected;
    if (want.x == -1) want = {c.owner.left + (c.owner.right - c.owner.left - w) / 2, c.owner.top + (c.owner.bottom - c.owner.top - h) / 2};
    if (want.x == -2) want = {(area.right - w) / 2, (area.bottom - h) / 2};
    if (want.x == -3) {
      SIZE base = DialogBaseUnits(DialogTemplateFont(t));
      want = {c.owner.left + 20 * base.cx / 4, c.owner.top + 20 * base.cy / 8};
    }
    if (want.x == -4) want = {area.right - w, area.bottom - h};
    EXPECT_EQ(r.left, want.x);
    EXPECT_EQ(r.top, want.y);
    DestroyWindow(dlg);
    if (other.m_hWnd) other.DestroyWindow();
  }
  SetNativeFrameMargins(0, 0, 0, 0);
}

// A box over an owner at the screen's top-left corner (centred over it, its
// caption would be above the screen) opens inside the work area, its native
// frame included; a box without owner is centred on the work area.
TEST_F(CtlDialogTest, MessageBoxesStayInsideTheWorkArea) {
  desk.ShowRealBoxes(true);
  SetNativeFrameMargins(4, 26, 4, 4);
  Parent small;
  ASSERT_TRUE(small.CreateEx(0, nullptr, u"数据修正", WS_POPUP | WS_VISIBLE, CRect(0, 0, 240, 50), nullptr, 0));
  RECT cornered{}, alone{};
  desk.Until([] { return FindWindowW(nullptr, u"提示") != nullptr; });
  desk.Then([&] {
    GetWindowRect(FindWindowW(nullptr, u"提示"), &cornered);
    desk.Key(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(small.m_hWnd, u"代码表修复完成！\r\n请重新启动程序。", u"提示", MB_OK | MB_ICONINFORMATION),
            IDOK);
  EXPECT_GE(cornered.left, 4);
  EXPECT_EQ(cornered.top, 26) << "centred over its owner its caption would be above the screen";
  small.DestroyWindow();
  owner.DestroyWindow();
  desk.Until([] { return FindWindowW(nullptr, u"提示") != nullptr; });
  desk.Then([&] {
    GetWindowRect(FindWindowW(nullptr, u"提示"), &alone);
    desk.Key(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"本程序已经在运行了！", u"提示", MB_OK), IDOK);
  EXPECT_NEAR((alone.left + alone.right) / 2, 960, 1);
  EXPECT_NEAR((alone.top + alone.bottom) / 2, 520, 1);
  SetNativeFrameMargins(0, 0, 0, 0);
}

}  // namespace

namespace {

TEST(DialogTemplates, KeptPerResourceModule) {
  static const DialogTemplate programOwn{}, programShared{}, moduleOwn{};
  HINSTANCE module = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x7A10});
  RegisterDialogTemplate(9101, &programShared);
  RegisterDialogTemplate(9102, &programOwn);
  {
    ResourceModuleScope scope(module);
    EXPECT_EQ(GetResourceModule(), module);
    RegisterDialogTemplate(9101, &moduleOwn);
  }
  EXPECT_EQ(GetResourceModule(), nullptr);
  struct Case {
    const char* name;
    HINSTANCE current;
    int id;
    const DialogTemplate* found;
  };
  const Case cases[] = {
      {"program, id of both", nullptr, 9101, &programShared},
      {"module, id of both", module, 9101, &moduleOwn},
      {"module, program's id", module, 9102, &programOwn},
      {"no such id", module, 9103, nullptr},
  };
  for (const Case& c : cases) {
    ResourceModuleScope scope(c.current);
    EXPECT_EQ(FindDialogTemplate(c.id), c.found) << c.name;
  }
  ForgetDialogTemplates(module);
  ResourceModuleScope scope(module);
  EXPECT_EQ(FindDialogTemplate(9101), &programShared);
}

}  // namespace

}  // namespace ctl_dialog_test
