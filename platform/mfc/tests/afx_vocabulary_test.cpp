// Framework vocabulary: CImage drawing a cell of a sprite sheet, the
// CTLCOLOR_* kinds OnCtlColor is told, and the temporary wrappers of handles
// no object owns.
#include "platform/mfc/afx_controls.h"
#include "platform/window/win_desktop.h"
#include "platform/window/win_internal.h"

#include <gtest/gtest.h>

#include <vector>

namespace afx_vocabulary_test {

namespace {

// A black 16x8 picture to draw into.
class Target {
 public:
  Target() {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(16, 8, 1, 32, nullptr);
    old = SelectObject(dc, bmp);
  }
  ~Target() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
};

// A 2x1 sheet of 4x4 cells: red (with a magenta key pixel at its corner)
// and, on the right, half-transparent white.
void MakeSheet(CImage* sheet) {
  ASSERT_TRUE(sheet->Create(8, 4, 32));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) sheet->SetPixel(x, y, x < 4 ? RGB(255, 0, 0) : RGB(255, 255, 255));
  sheet->SetPixel(0, 0, RGB(255, 0, 255));
}

TEST(CImageSourceRects, CellsOfASheetAreDrawnAlone) {
  EnsureGuiApplication();
  CImage sheet;
  MakeSheet(&sheet);
  {
    Target t;  // the right cell stretched to 8x8 at (4, 0)
    ASSERT_TRUE(sheet.StretchBlt(t.dc, CRect(4, 0, 12, 8), CRect(4, 0, 8, 4)));
    EXPECT_EQ(GetPixel(t.dc, 4, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(t.dc, 11, 7), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(t.dc, 3, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 12, 0), RGB(0, 0, 0));
  }
  {
    Target t;  // the left cell keyed: its magenta corner is skipped
    ASSERT_TRUE(sheet.TransparentBlt(t.dc, 0, 0, 4, 4, 0, 0, 4, 4, RGB(255, 0, 255)));
    EXPECT_EQ(GetPixel(t.dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(t.dc, 4, 0), RGB(0, 0, 0));  // nothing of the right cell
  }
  {
    Target t;  // the right cell at half constant alpha over black
    ASSERT_TRUE(sheet.AlphaBlend(t.dc, CRect(0, 0, 4, 4), CRect(4, 0, 8, 4), 128));
    EXPECT_NEAR(GetRValue(GetPixel(t.dc, 1, 1)), 128, 2);
    EXPECT_EQ(GetPixel(t.dc, 5, 1), RGB(0, 0, 0));
  }
  CImage empty;
  Target t;
  EXPECT_FALSE(empty.StretchBlt(t.dc, 0, 0, 4, 4, 0, 0, 4, 4));
}

class ColourAsker : public CWnd {
 public:
  std::vector<UINT> kinds;
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) override {
    kinds.push_back(kind);
    return CWnd::OnCtlColor(dc, wnd, kind);
  }
};

TEST(CtlColorKinds, OnCtlColorIsToldTheControlKind) {
  TestDesktop desk;
  ColourAsker parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 100, 30), &parent, 1));
  CStatic label;
  ASSERT_TRUE(label.Create(u"标签", WS_CHILD | WS_VISIBLE, CRect(10, 40, 100, 60), &parent, 2));
  desk.RunUntilIdle();
  auto has = [&](UINT k) { return std::find(parent.kinds.begin(), parent.kinds.end(), k) != parent.kinds.end(); };
  EXPECT_TRUE(has(CTLCOLOR_EDIT));
  EXPECT_TRUE(has(CTLCOLOR_STATIC));
  EXPECT_EQ(CTLCOLOR_STATIC, WM_CTLCOLORSTATIC - WM_CTLCOLORMSGBOX);
}

// The old bitmap a memory DC gives back is a temporary wrapper; a paint keeps
// it while it wraps many other handles and puts it back at the end. The
// wrapper stays the same object and keeps its handle however many handles
// were wrapped in between (the table of temporaries once freed them all
// when it grew large, and the put-back read freed memory).
TEST(TemporaryWrappers, AnOldObjectKeptThroughAPaintStaysValid) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CBitmap picture;
  ASSERT_TRUE(picture.CreateBitmap(4, 4, 1, 32, nullptr));
  CBitmap* old = dc.SelectObject(&picture);
  ASSERT_NE(old, nullptr);
  const HGDIOBJ oldHandle = old->m_hObject;
  std::vector<HBITMAP> others;
  for (int i = 0; i < 5000; ++i) {
    others.push_back(CreateBitmap(1, 1, 1, 32, nullptr));
    ASSERT_NE(CBitmap::FromHandle(others.back()), nullptr);
  }
  EXPECT_EQ(CBitmap::FromHandle(static_cast<HBITMAP>(oldHandle)), old);
  EXPECT_EQ(old->m_hObject, oldHandle);
  EXPECT_EQ(dc.SelectObject(old), &picture);
  for (HBITMAP b : others) DeleteObject(b);
}

// A window whose handler keeps the old bitmap a memory DC gave back while it
// wraps `others` bitmaps of its own (a paint with per-cell pictures), runs a
// nested loop when asked (a message box of the handler), and puts the old
// one back at the end.
class Wrapper : public CWnd {
 public:
  static constexpr UINT kWrap = WM_USER + 1;
  int others = 0;
  bool nestedLoop = false;
  TestDesktop* desk = nullptr;
  bool oldKept = false;
  size_t wrappedInHandler = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg != kWrap) return CWnd::WindowProc(msg, w, l);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap picture;
    picture.CreateBitmap(4, 4, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&picture);
    const HGDIOBJ oldHandle = old ? old->m_hObject : nullptr;
    std::vector<HBITMAP> handles;
    for (int i = 0; i < others; ++i) {
      handles.push_back(CreateBitmap(1, 1, 1, 32, nullptr));
      CBitmap::FromHandle(handles.back());
    }
    if (nestedLoop) desk->RunUntilIdle();
    wrappedInHandler = AfxTemporaryGdiWrapperCount();
    oldKept = old && old->m_hObject == oldHandle && CBitmap::FromHandle(static_cast<HBITMAP>(oldHandle)) == old;
    if (old) dc.SelectObject(old);
    for (HBITMAP b : handles) DeleteObject(b);
    return 0;
  }
};

// The wrappers a handler was given stay its own whatever it wraps meanwhile
// (the table once dropped them after a few thousand handles, and the put-back
// read freed memory), also through a nested loop; the thread's loop frees
// them once idle, so handler after handler they never pile up.
TEST(TemporaryWrappers, KeptThroughTheHandlerAndFreedWhenTheLoopIsIdle) {
  TestDesktop desk;
  Wrapper wnd;
  wnd.desk = &desk;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"w", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  desk.RunUntilIdle();
  const struct {
    int others;
    bool nestedLoop;
  } cases[] = {{8200, false}, {12000, false}, {3000, true}, {1000, false}, {1000, false}};
  for (const auto& c : cases) {
    wnd.others = c.others;
    wnd.nestedLoop = c.nestedLoop;
    wnd.oldKept = false;
    ASSERT_TRUE(wnd.PostMessage(Wrapper::kWrap));
    desk.RunUntilIdle();
    EXPECT_TRUE(wnd.oldKept) << c.others;
    EXPECT_GT(wnd.wrappedInHandler, static_cast<size_t>(c.others)) << c.others;
    EXPECT_EQ(AfxTemporaryGdiWrapperCount(), 0u) << c.others;
  }
  wnd.DestroyWindow();
}

}  // namespace

}  // namespace afx_vocabulary_test
