// A modal box that starts while the user is in a mode (sizing a window by
// its edge, moving one by its caption, a tracked menu, a combo box's dropped
// list) ends the mode: the active window gets WM_CANCELMODE, whose default
// handling closes the menu without a command and takes the capture from the
// drag, which puts the window back where the drag began, and from the
// dropped list, which closes choosing nothing. The box's buttons then take clicks, and
// moves with no button held move nothing. The box comes from a posted
// message, as a reply's box does, in every order the input can lie in the
// queue around that message.
#include "platform/mfc/afx.h"
#include "platform/mfc/afx_controls.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_internal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace win_cancel_mode_test {

namespace {

constexpr UINT kAskBox = WM_APP + 1;

// The top-level window: a posted kAskBox opens a box it owns; its top 20
// rows are a caption.
class Main : public CWnd {
 public:
  int answer = 0;
  int cancelModes = 0;
  int commands = 0;
  int selChanges = 0;  // CBN_SELCHANGE
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    switch (msg) {
      case kAskBox:
        answer = MessageBoxW(m_hWnd, u"委托已提交", u"提示", MB_OKCANCEL);
        return 0;
      case WM_CANCELMODE:
        ++cancelModes;
        break;
      case WM_COMMAND:
        ++commands;
        selChanges += HIWORD(w) == CBN_SELCHANGE;
        break;
      case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        ScreenToClient(&p);
        return p.y < 20 ? HTCAPTION : HTCLIENT;
      }
      default:
        break;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// A panel along the bottom whose top 3 rows are its top sizing edge; a press
// there posts the sizing command on, as the trade window does.
class Panel : public CWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NCHITTEST) {
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      ScreenToClient(&p);
      return p.y < 3 ? HTTOP : HTCLIENT;
    }
    if (msg == WM_NCLBUTTONDOWN && w == static_cast<WPARAM>(HTTOP)) {
      PostMessage(WM_SYSCOMMAND, SC_SIZE + WMSZ_TOP, l);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// Where the input of a case lies around the message that opens the box.
enum class Queue {
  kUpBefore,     // the button went up before the message was posted
  kUpBehind,     // moves and the release queued behind the message
  kUpDuringBox,  // moves, the release and two moves more once the box shows
  kHeld,         // the button still held when Enter answers the box
};

struct Order {
  const char* name;
  Queue queue;
};

const Order kOrders[] = {
    {"the button up before the box is asked for", Queue::kUpBefore},
    {"the moves and the release queued behind the box's message", Queue::kUpBehind},
    {"the button up and moves while the box shows", Queue::kUpDuringBox},
    {"the button held while Enter answers the box", Queue::kHeld},
};

class WinCancelMode : public ::testing::Test {
 protected:
  void SetUp() override {
    desk.ShowRealBoxes(true);
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 600), nullptr, 0));
    desk.RunUntilIdle();
  }
  static HWND Box() {
    HWND box = FindWindowW(nullptr, u"提示");
    return box && IsWindowVisible(box) ? box : nullptr;
  }
  POINT Screen(int x, int y) {
    POINT p{x, y};
    main.ClientToScreen(&p);
    return p;
  }
  // The steps of a drag from the press (which started the loop) to the main
  // window's client row y1, the box's message and the input of the case,
  // the box answered and, should the click not reach it or the loop outlive
  // it, each ended rather than left waiting. whileBoxShows runs once the box
  // shows (before the input the case gives it).
  void QueueDragAndBox(const Order& order, int x, int y1, int y2, std::function<void()> whileBoxShows) {
    desk.Then([=, this] { desk.MoveMouse(main, x, y1); });
    desk.Then([=, this] {
      if (order.queue == Queue::kUpBefore) InjectMouse(MouseInput::LeftUp, Screen(x, y1));
      PostMessageW(main, kAskBox, 0, 0);
      if (order.queue == Queue::kUpBehind) {
        InjectMouse(MouseInput::Move, Screen(x, y2));
        InjectMouse(MouseInput::Move, Screen(x, y2 - 50));
        InjectMouse(MouseInput::LeftUp, Screen(x, y2 - 50));
      }
    });
    desk.Until([] { return Box() != nullptr; });
    desk.Then([=, this] {
      captureWhileBoxShows = GetCapture();
      whileBoxShows();
      if (order.queue == Queue::kUpDuringBox) {
        InjectMouse(MouseInput::LeftUp, Screen(x, y1));
        InjectMouse(MouseInput::Move, Screen(x, y2));
        InjectMouse(MouseInput::Move, Screen(x, y2 - 50));
      }
    });
    desk.Then([=, this] {
      if (order.queue == Queue::kHeld) {
        desk.Key(VK_RETURN);
        return;
      }
      desk.Click(GetDlgItem(Box(), IDOK), 10, 5);
    });
    desk.Then([] {
      if (HWND box = Box()) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    desk.Then([=, this] {
      if (GetCapture()) InjectMouse(MouseInput::LeftUp, Screen(x, y2));
    });
  }
  // Runs out the steps a case left (its fallbacks, which a case that went
  // well never needs) in a loop of their own, so that none reaches the next
  // case.
  void RunLeftSteps() {
    bool done = false;
    desk.Then([&] {
      done = true;
      PostMessageW(main, WM_NULL, 0, 0);
    });
    MSG m;
    while (!done && GetMessageW(&m, nullptr, 0, 0)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  TestDesktop desk;
  Main main;
  HWND captureWhileBoxShows = nullptr;
};

// The trade window's strip: a press on the panel's top edge (row 300) and a
// drag up to row 250.
TEST_F(WinCancelMode, ABoxEndsTheSizingLoopAsEscDoes) {
  Panel panel;
  ASSERT_TRUE(panel.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 300, 400, 500), &main, 1));
  auto top = [&] {
    CRect r;
    panel.GetWindowRect(&r);
    main.ScreenToClient(&r);
    return r.top;
  };
  for (const Order& order : kOrders) {
    SCOPED_TRACE(order.name);
    panel.MoveWindow(0, 300, 400, 200);
    main.answer = main.cancelModes = 0;
    captureWhileBoxShows = panel;
    // Released before the box, the drag ended there; else it is undone.
    const int expected = order.queue == Queue::kUpBefore ? 249 : 300;
    int topWhileBoxShows = -1;
    QueueDragAndBox(order, 60, 250, 200, [&] { topWhileBoxShows = top(); });
    desk.MouseDown(main, 50, 301);
    RunLeftSteps();
    EXPECT_EQ(main.answer, IDOK) << "the click on the box's OK did not reach it";
    EXPECT_EQ(main.cancelModes, 1);
    EXPECT_EQ(captureWhileBoxShows, nullptr) << "the panel kept the capture while the box showed";
    EXPECT_EQ(topWhileBoxShows, expected);
    EXPECT_EQ(top(), expected);
    // Moves afterwards move nothing, with the button still held or not.
    desk.MoveMouse(main, 60, 150);
    desk.MoveMouse(main, 60, 100);
    EXPECT_EQ(top(), expected) << "a move after the box moved the panel";
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) desk.MouseUp(main, 60, 100);
    EXPECT_EQ(top(), expected);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// The caption's move loop: a press on the main window's caption and a drag
// 50 pixels right and 40 down.
TEST_F(WinCancelMode, ABoxEndsTheCaptionsMoveLoopAsEscDoes) {
  auto place = [&] {
    CRect r;
    main.GetWindowRect(&r);
    return r.TopLeft();
  };
  // Esc ends the loop with the window back where it was.
  desk.Then([&] { desk.MoveMouse(main, 200, 50); });
  desk.Then([&] { desk.Key(VK_ESCAPE); });
  desk.Then([&] {
    if (GetCapture()) InjectMouse(MouseInput::LeftUp, Screen(200, 50));
  });
  desk.MouseDown(main, 150, 10);
  RunLeftSteps();
  EXPECT_EQ(place(), CPoint(100, 100)) << "Esc left the window where it was dragged";
  if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) desk.MouseUp(nullptr, 300, 150);
  for (const Order& order : kOrders) {
    SCOPED_TRACE(order.name);
    desk.Advance(1000);  // no double click with the press before
    main.MoveWindow(100, 100, 400, 500);
    main.answer = main.cancelModes = 0;
    captureWhileBoxShows = main;
    const CPoint expected = order.queue == Queue::kUpBefore ? CPoint(150, 140) : CPoint(100, 100);
    CPoint placeWhileBoxShows(-1, -1);
    // Rows are the client's as the window stood at the press.
    QueueDragAndBox(order, 200, 50, 90, [&] { placeWhileBoxShows = place(); });
    // (The first step's move is at client (200, 50) of the window at rest:
    // 50 right of the press at (150, 10) and 40 down.)
    desk.MouseDown(main, 150, 10);
    RunLeftSteps();
    EXPECT_EQ(main.answer, IDOK) << "the click on the box's OK did not reach it";
    EXPECT_EQ(main.cancelModes, 1);
    EXPECT_EQ(captureWhileBoxShows, nullptr) << "the main window kept the capture while the box showed";
    EXPECT_EQ(placeWhileBoxShows, expected);
    EXPECT_EQ(place(), expected);
    desk.MoveMouse(nullptr, 700, 700);
    desk.MoveMouse(nullptr, 720, 730);
    EXPECT_EQ(place(), expected) << "a move after the box moved the window";
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) desk.MouseUp(nullptr, 720, 730);
    EXPECT_EQ(place(), expected);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// A menu tracked over the main window: the box's message comes while it is
// open, with a click on an item or Enter queued behind it, or with nothing.
TEST_F(WinCancelMode, ABoxClosesATrackedMenuWithoutACommand) {
  enum class Behind { kNothing, kClickOnAnItem, kEnter };
  struct Case {
    const char* name;
    Behind behind;
  };
  const Case cases[] = {
      {"nothing queued behind the box's message", Behind::kNothing},
      {"a click on an item queued behind the box's message", Behind::kClickOnAnItem},
      {"Enter queued behind the box's message", Behind::kEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 101, u"买入");
    menu.AppendMenu(MF_STRING, 102, u"卖出");
    main.answer = main.cancelModes = main.commands = 0;
    HWND shown = nullptr;
    bool menuWhileBoxShows = true;
    captureWhileBoxShows = main;
    desk.Until([&] { return (shown = FindWindowW(WC_POPUPMENU, nullptr)) != nullptr; });
    desk.Then([&] {
      RECT rect{};
      GetWindowRect(shown, &rect);
      PostMessageW(main, kAskBox, 0, 0);
      if (c.behind == Behind::kClickOnAnItem) {
        const POINT on{rect.left + 10, rect.top + 8};  // on 买入
        InjectMouse(MouseInput::Move, on);
        InjectMouse(MouseInput::LeftDown, on);
        InjectMouse(MouseInput::LeftUp, on);
      }
      if (c.behind == Behind::kEnter) desk.Key(VK_RETURN);
    });
    desk.Until([] { return Box() != nullptr || FindWindowW(WC_POPUPMENU, nullptr) == nullptr; });
    desk.Then([&] {
      menuWhileBoxShows = IsWindow(shown) && IsWindowVisible(shown);
      captureWhileBoxShows = GetCapture();
      if (HWND box = Box(); box && c.behind != Behind::kEnter) desk.Click(GetDlgItem(box, IDOK), 10, 5);
    });
    // Should the click not reach the box, or the menu outlive it, each is
    // ended rather than left waiting.
    desk.Then([] {
      if (HWND box = Box()) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    desk.Then([&] {
      if (FindWindowW(WC_POPUPMENU, nullptr)) desk.Key(VK_ESCAPE);
    });
    EXPECT_FALSE(menu.TrackPopupMenu(0, 10, 10, &main)) << "the menu chose an item";
    RunLeftSteps();
    EXPECT_EQ(main.answer, IDOK) << "the box did not take its answer";
    EXPECT_EQ(main.cancelModes, 1);
    EXPECT_FALSE(menuWhileBoxShows) << "the menu stayed open over the box";
    EXPECT_EQ(captureWhileBoxShows, nullptr) << "the menu kept the capture while the box showed";
    EXPECT_EQ(main.commands, 0) << "a command came from the menu";
    EXPECT_EQ(FindWindowW(WC_POPUPMENU, nullptr), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}


// A combo box's list dropped over the main window, the mouse over its third
// item: the box's message comes with nothing, a click on that item or Enter
// queued behind it.
TEST_F(WinCancelMode, ABoxClosesADroppedListChoosingNothing) {
  enum class Behind { kNothing, kClickOnAnItem, kEnter };
  struct Case {
    const char* name;
    Behind behind;
  };
  const Case cases[] = {
      {"nothing queued behind the box's message", Behind::kNothing},
      {"a click on an item queued behind the box's message", Behind::kClickOnAnItem},
      {"Enter queued behind the box's message", Behind::kEnter},
  };
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, CRect(20, 40, 220, 62), &main, 2));
  for (const WCHAR* s : {u"限价委托", u"五档即时成交剩余撤销", u"五档即时成交剩余转限"}) combo.AddString(s);
  auto dropped = [] {
    HWND list = FindWindowW(u"ComboLBox", nullptr);
    return list && IsWindowVisible(list) ? list : nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    combo.SetCurSel(0);
    combo.SetFocus();
    desk.Advance(1000);  // no double click with the press before
    CRect field;
    combo.GetClientRect(&field);
    desk.Click(combo, field.right - 5, field.Height() / 2);
    HWND list = dropped();
    ASSERT_NE(list, nullptr);
    const int itemHeight = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    POINT third{20, 2 * itemHeight + itemHeight / 2};
    desk.MoveMouse(list, third.x, third.y);
    ClientToScreen(list, &third);
    main.answer = main.cancelModes = main.selChanges = 0;
    bool listWhileBoxShows = true;
    captureWhileBoxShows = list;
    desk.Then([&] {
      PostMessageW(main, kAskBox, 0, 0);
      if (c.behind == Behind::kClickOnAnItem) {
        InjectMouse(MouseInput::LeftDown, third);
        InjectMouse(MouseInput::LeftUp, third);
      }
      if (c.behind == Behind::kEnter) desk.Key(VK_RETURN);
    });
    // (Enter queued behind the message answers the box as it shows.)
    desk.Until([&] { return Box() != nullptr || main.answer != 0; });
    desk.Then([&] {
      listWhileBoxShows = dropped() != nullptr;
      captureWhileBoxShows = GetCapture();
      if (HWND box = Box(); box && c.behind != Behind::kEnter) desk.Click(GetDlgItem(box, IDOK), 10, 5);
    });
    // Should the click not reach the box, or the list outlive it, each is
    // ended rather than left waiting.
    desk.Then([] {
      if (HWND box = Box()) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    RunLeftSteps();
    EXPECT_EQ(main.answer, IDOK) << "the box did not take its answer";
    EXPECT_EQ(main.cancelModes, 1);
    EXPECT_FALSE(listWhileBoxShows) << "the list stayed dropped over the box";
    EXPECT_EQ(captureWhileBoxShows, nullptr) << "the list kept the capture while the box showed";
    EXPECT_EQ(main.selChanges, 0) << "the list chose an item";
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(dropped(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // The combo drops and closes by a click outside as before.
  desk.Advance(1000);
  CRect field;
  combo.GetClientRect(&field);
  desk.Click(combo, field.right - 5, field.Height() / 2);
  EXPECT_NE(dropped(), nullptr);
  desk.Click(main, 300, 400);
  EXPECT_EQ(dropped(), nullptr);
  EXPECT_EQ(main.selChanges, 0);
}

}  // namespace

}  // namespace win_cancel_mode_test
