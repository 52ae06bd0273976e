// The drawn-text log: the texts a window shows, with the rectangles their
// extents give, seen through a memory picture copied to the window, cut by
// a child window on top, repainted without ghosts: also where the child
// or the window's own edge cuts a text, as a strip lower than its font's
// line does.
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
  const char16_t* third = u"右边";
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
    TextOutW(mem, 150, 70, third, static_cast<int>(std::char_traits<char16_t>::length(third)));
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

  // A repaint with other texts in the same places leaves no ghost of the
  // first ones, the one the child cuts too, and the unchanged text is kept
  // once.
  panel.second = u"短";
  panel.third = u"左边";
  panel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  desk.RunUntilIdle();
  texts = log.InWindow(panel.m_hWnd);
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(Find(texts, u"一个太长的文字"), nullptr);
  EXPECT_EQ(Find(texts, u"右边"), nullptr);
  ASSERT_NE(Find(texts, u"短"), nullptr);
  EXPECT_TRUE(Find(texts, u"短")->whole);
  ASSERT_NE(Find(texts, u"左边"), nullptr);

  log.Clear();
  EXPECT_TRUE(log.InWindow(panel.m_hWnd).empty());
}

// A strip one pixel lower than its text's extent, as a chart's title strip
// is: the text's line runs past the strip's bottom into its parent.
class Strip : public CWnd {
 public:
  const char16_t* text = u"M5:1.15";
  BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, RGB(0, 0, 0));
    SetBkMode(dc.m_hDC, TRANSPARENT);
    TextOutW(dc.m_hDC, 0, 0, text, static_cast<int>(std::char_traits<char16_t>::length(text)));
  }
};

TEST(DrawnTextLog, AStripLowerThanItsTextsLineRepaintsWithoutGhosts) {
  TestDesktop desk;
  Cover parent;
  Strip strip;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 200, 100),
                              nullptr, 0));
  HDC measure = GetDC(parent.m_hWnd);
  SIZE extent{};
  GetTextExtentPoint32W(measure, strip.text, 7, &extent);
  ReleaseDC(parent.m_hWnd, measure);
  ASSERT_GT(extent.cy, 2);
  ASSERT_TRUE(strip.CreateEx(0, nullptr, u"s", WS_CHILD | WS_VISIBLE, CRect(20, 30, 180, 30 + extent.cy - 1), &parent, 1));
  desk.RunUntilIdle();
  DrawnTextLog log;
  parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  desk.RunUntilIdle();
  ASSERT_NE(Find(log.InWindow(strip.m_hWnd), u"M5:1.15"), nullptr);

  // The strip alone repaints, as a new price gives it a new title; then
  // the parent, which leaves the strip to itself.
  strip.text = u"M5:1.12";
  strip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  desk.RunUntilIdle();
  parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  desk.RunUntilIdle();
  const std::vector<DrawnText> texts = log.InWindow(strip.m_hWnd);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, u"M5:1.12");
  EXPECT_EQ(texts[0].rect.bottom - texts[0].rect.top, extent.cy) << "the whole line's extent";
}

}  // namespace

}  // namespace win_drawn_text_test
