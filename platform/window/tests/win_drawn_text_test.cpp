// The drawn-text log: the texts a window shows, with the rectangles their
// extents give, seen through a memory picture copied to the window, cut by
// a child window on top, repainted without ghosts.
#include "platform/gdi/drawn_text_log.h"
#include "platform/mfc/afx.h"
#include "platform/window/win_desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win_drawn_text_test {

namespace {

// Paints two texts into a memory picture and copies it to the window: the
// first fits its cell, the second is wider than its cell.
class Panel : public CWnd {
 public:
  const char16_t* second = u"一个太长的文字";
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    HDC mem = CreateCompatibleDC(dc.m_hDC);
    HBITMAP bitmap = CreateCompatibleBitmap(dc.m_hDC, rc.Width(), rc.Height());
    HGDIOBJ old = SelectObject(mem, bitmap);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FillRect(mem, &rc, black);
    SetBkMode(mem, TRANSPARENT);
    RECT first{10, 10, 110, 30};
    DrawTextW(mem, u"8.88", -1, &first, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    RECT narrow{10, 40, 30, 60};
    DrawTextW(mem, second, -1, &narrow, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    TextOutW(mem, 150, 70, u"右边", 2);
    BitBlt(dc.m_hDC, 0, 0, rc.Width(), rc.Height(), mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
  }
};

class Cover : public CWnd {
 public:
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(90, 90, 90));
  }
};

const DrawnText* Find(const std::vector<DrawnText>& texts, const std::u16string& text) {
  for (const DrawnText& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

TEST(DrawnTextLog, TextsOfAMemoryPictureSeenInTheWindowWithTheirExtents) {
  TestDesktop desk;
  Panel panel;
  Cover cover;
  ASSERT_TRUE(panel.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 200, 100),
                             nullptr, 0));
  // A child over the right end of the text at (150, 70).
  ASSERT_TRUE(cover.CreateEx(0, nullptr, u"c", WS_CHILD | WS_VISIBLE, CRect(170, 60, 200, 100), &panel, 1));
  desk.RunUntilIdle();
  DrawnTextLog log;
  panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  desk.RunUntilIdle();
  std::vector<DrawnText> texts = log.InWindow(panel.m_hWnd);
  ASSERT_EQ(texts.size(), 3u);

  HDC measure = GetDC(panel.m_hWnd);
  SIZE extent{};
  GetTextExtentPoint32W(measure, u"8.88", 4, &extent);
  const DrawnText* fits = Find(texts, u"8.88");
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(fits->rect.left, 10);
  EXPECT_EQ(fits->rect.right - fits->rect.left, extent.cx);
  EXPECT_EQ(fits->rect.bottom - fits->rect.top, extent.cy);
  EXPECT_EQ(fits->cell.left, 10);
  EXPECT_EQ(fits->cell.right, 110);
  EXPECT_TRUE(fits->whole);

  GetTextExtentPoint32W(measure, panel.second, 7, &extent);
  ReleaseDC(panel.m_hWnd, measure);
  const DrawnText* wide = Find(texts, panel.second);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->rect.right, 30) << "right-aligned in its cell";
  EXPECT_EQ(wide->rect.left, 30 - extent.cx);
  EXPECT_FALSE(wide->whole) << "wider than its cell";

  const DrawnText* covered = Find(texts, u"右边");
  ASSERT_NE(covered, nullptr);
  EXPECT_EQ(covered->rect.left, 150);
  EXPECT_FALSE(covered->whole) << "its right end is under the child window";

  // A repaint with another text in the same cell leaves no ghost of the
  // first, and the unchanged texts are kept once.
  panel.second = u"短";
  panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  desk.RunUntilIdle();
  texts = log.InWindow(panel.m_hWnd);
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(Find(texts, u"一个太长的文字"), nullptr);
  ASSERT_NE(Find(texts, u"短"), nullptr);
  EXPECT_TRUE(Find(texts, u"短")->whole);

  log.Clear();
  EXPECT_TRUE(log.InWindow(panel.m_hWnd).empty());
}

}  // namespace

}  // namespace win_drawn_text_test
