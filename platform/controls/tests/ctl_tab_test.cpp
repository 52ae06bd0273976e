// The tab control: its items and selection by message, the user's choice
// asked of and reported to the parent (and refused by it), the display area
// and the painting of the tabs over the framed pane.
#include "platform/controls/tests/ctl_test_util.h"

#include <filesystem>
#include <string>

namespace ctl_tab_test {

namespace {

// Answers TCN_SELCHANGING with refuse and records the selection it sees at
// each notice.
class TabParent : public Parent {
 public:
  bool refuse = false;
  CTabCtrl* tabs = nullptr;
  std::vector<std::pair<UINT, int>> seen;  // code, selection at the notice
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr->code == TCN_SELCHANGING || hdr->code == TCN_SELCHANGE) {
        seen.emplace_back(hdr->code, tabs ? tabs->GetCurSel() : -2);
        return hdr->code == TCN_SELCHANGING && refuse;
      }
    }
    return Parent::WindowProc(msg, w, l);
  }
};

WString TextOf(CTabCtrl& tabs, int i) {
  WCHAR buf[8] = {};
  TCITEMW item;
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = buf;
  item.cchTextMax = 8;
  if (!tabs.GetItem(i, &item)) return u"<none>";
  return buf;
}

class CtlTab : public ::testing::Test {
 protected:
  void SetUp() override {
    parent.tabs = &tabs;
    ASSERT_TRUE(parent.Make(420, 260));
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 410, 250), &parent, 1087));
    desk.RunUntilIdle();
  }
  POINT CentreOf(int i) {
    RECT r{};
    EXPECT_TRUE(tabs.GetItemRect(i, &r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  TestDesktop desk;
  TabParent parent;
  CTabCtrl tabs;
};

TEST_F(CtlTab, ItemsAndSelectionByMessage) {
  EXPECT_EQ(tabs.GetCurSel(), -1);
  EXPECT_EQ(tabs.InsertItem(0, u"深沪日线数据"), 0);
  EXPECT_EQ(tabs.GetCurSel(), 0);  // the first tab is selected
  EXPECT_EQ(tabs.InsertItem(5, u"数据整理"), 1);  // past the end: appended
  EXPECT_EQ(tabs.InsertItem(0, u"首页"), 0);
  EXPECT_EQ(tabs.GetCurSel(), 1);  // the selected tab moved along
  ASSERT_EQ(tabs.GetItemCount(), 3);
  EXPECT_EQ(TextOf(tabs, 0), u"首页");
  EXPECT_EQ(TextOf(tabs, 1), u"深沪日线数据");  // 6 characters fit the 8
  EXPECT_EQ(TextOf(tabs, 2), u"数据整理");
  EXPECT_EQ(TextOf(tabs, 3), u"<none>");

  // Long texts are cut to the caller's buffer with their terminator.
  tabs.InsertItem(3, u"一二三四五六七八九十");
  EXPECT_EQ(TextOf(tabs, 3), u"一二三四五六七");

  // Selection by message: the old one comes back, a bad index is refused,
  // and the parent hears nothing.
  EXPECT_EQ(tabs.SetCurSel(2), 1);
  EXPECT_EQ(tabs.SetCurSel(9), -1);
  EXPECT_EQ(tabs.SetCurSel(-1), -1);
  EXPECT_EQ(tabs.GetCurSel(), 2);
  EXPECT_TRUE(parent.seen.empty());

  // Deleting before the selection moves it; deleting it leaves none.
  EXPECT_TRUE(tabs.DeleteItem(0));
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_FALSE(tabs.DeleteItem(7));
  EXPECT_TRUE(tabs.DeleteItem(1));
  EXPECT_EQ(tabs.GetCurSel(), -1);
  EXPECT_TRUE(tabs.DeleteAllItems());
  EXPECT_EQ(tabs.GetItemCount(), 0);
}

TEST_F(CtlTab, TheUsersChoiceIsAskedForAndReported) {
  tabs.InsertItem(0, u"深沪日线数据");
  tabs.InsertItem(1, u"数据整理");
  tabs.InsertItem(2, u"其他");
  // Tabs lie side by side from the left in one row.
  RECT a{}, b{};
  tabs.GetItemRect(0, &a);
  tabs.GetItemRect(1, &b);
  EXPECT_EQ(a.right, b.left);
  EXPECT_EQ(a.top, b.top);

  using Seen = std::vector<std::pair<UINT, int>>;
  POINT p = CentreOf(1);
  desk.Click(tabs.m_hWnd, p.x, p.y);
  desk.RunUntilIdle();
  // Asked while the old tab is still selected, told once the new one is.
  EXPECT_EQ(parent.seen, (Seen{{TCN_SELCHANGING, 0}, {TCN_SELCHANGE, 1}}));
  EXPECT_EQ(tabs.GetCurSel(), 1);
  EXPECT_EQ(GetFocus(), tabs.m_hWnd);

  // The selected tab again, or the pane below the tabs: nothing.
  parent.seen.clear();
  desk.Click(tabs.m_hWnd, p.x, p.y);
  desk.Click(tabs.m_hWnd, 200, 150);
  desk.RunUntilIdle();
  EXPECT_TRUE(parent.seen.empty());
  EXPECT_EQ(tabs.GetCurSel(), 1);

  // Refused by the parent: asked, nothing changes, nothing reported.
  parent.refuse = true;
  p = CentreOf(2);
  desk.Click(tabs.m_hWnd, p.x, p.y);
  desk.Key(VK_LEFT);
  desk.RunUntilIdle();
  EXPECT_EQ(parent.seen, (Seen{{TCN_SELCHANGING, 1}, {TCN_SELCHANGING, 1}}));
  EXPECT_EQ(tabs.GetCurSel(), 1);

  // Left and Right with the focus move one tab, stopping at the ends.
  parent.refuse = false;
  parent.seen.clear();
  desk.Key(VK_RIGHT);
  desk.Key(VK_RIGHT);
  desk.RunUntilIdle();
  EXPECT_EQ(tabs.GetCurSel(), 2);
  EXPECT_EQ(parent.seen, (Seen{{TCN_SELCHANGING, 1}, {TCN_SELCHANGE, 2}}));
  desk.Key(VK_LEFT);
  desk.Key(VK_LEFT);
  desk.Key(VK_LEFT);
  desk.RunUntilIdle();
  EXPECT_EQ(tabs.GetCurSel(), 0);

  // A hit test names the tab under a point, or none.
  TCHITTESTINFO hit;
  hit.pt = CentreOf(2);
  EXPECT_EQ(tabs.HitTest(&hit), 2);
  EXPECT_EQ(hit.flags, TCHT_ONITEM);
  hit.pt = POINT{200, 150};
  EXPECT_EQ(tabs.HitTest(&hit), -1);
  EXPECT_EQ(hit.flags, TCHT_NOWHERE);
}

TEST_F(CtlTab, DisplayAreaAndPainting) {
  tabs.InsertItem(0, u"深沪日线数据");
  tabs.InsertItem(1, u"数据整理");
  desk.RunUntilIdle();

  // The display area lies below the tabs and inside the frame; the larger
  // rectangle of it is the window's again.
  CRect client;
  tabs.GetClientRect(&client);
  CRect area = client;
  tabs.AdjustRect(FALSE, &area);
  RECT tab{};
  tabs.GetItemRect(0, &tab);
  EXPECT_GT(area.top, tab.bottom);
  EXPECT_GT(area.left, client.left);
  EXPECT_LT(area.right, client.right);
  EXPECT_LT(area.bottom, client.bottom);
  CRect back = area;
  tabs.AdjustRect(TRUE, &back);
  EXPECT_EQ(back, client);

  QImage img = desk.Snapshot(tabs.m_hWnd);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                 edge = GetSysColor(COLOR_3DLIGHT);
  // The pane's raised frame: light lines along its top beside the tabs and
  // down its left side, the dark one along its right side.
  EXPECT_EQ(PixelOf(img, 300, tab.bottom), edge);
  EXPECT_EQ(PixelOf(img, 300, tab.bottom + 1), light);
  EXPECT_EQ(PixelOf(img, 0, 150), edge);
  EXPECT_EQ(PixelOf(img, 1, 150), light);
  EXPECT_NE(PixelOf(img, client.right - 1, 150), face);
  EXPECT_NE(PixelOf(img, client.right - 1, 150), light);
  // The selected tab stands taller and opens into the pane (no frame line
  // under it); the other tab sits lower, closed by the pane's top line.
  RECT other{};
  tabs.GetItemRect(1, &other);
  int mid0 = (tab.left + tab.right) / 2, mid1 = (other.left + other.right) / 2;
  EXPECT_EQ(PixelOf(img, mid0, tab.top - 2), light);
  EXPECT_EQ(PixelOf(img, mid1, tab.top - 2), face);
  EXPECT_EQ(PixelOf(img, mid1, tab.top), light);
  EXPECT_EQ(PixelOf(img, mid0 + 20, tab.bottom), face);
  EXPECT_EQ(PixelOf(img, mid1 + 10, other.bottom), edge);
  // Both labels are drawn in dark text inside their tabs, and none of it
  // spills into the display area.
  auto dark = [&](const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        COLORREF c = PixelOf(img, x, y);
        n += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
      }
    return n;
  };
  EXPECT_GT(dark(tab), 20);
  EXPECT_GT(dark(other), 20);
  EXPECT_EQ(dark(area), 0);

  // Choosing the second tab raises it instead.
  tabs.SetCurSel(1);
  desk.RunUntilIdle();
  img = desk.Snapshot(tabs.m_hWnd);
  EXPECT_EQ(PixelOf(img, mid1, tab.top - 2), light);
  EXPECT_EQ(PixelOf(img, mid0, tab.top - 2), face);
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/snapshots";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(desk.SavePng(tabs.m_hWnd, folder + "/tab_control.png"));
}

TEST_F(CtlTab, MadeFromADialogTemplate) {
  DialogTemplate tmpl;
  tmpl.style = WS_POPUP | WS_CAPTION;
  tmpl.cx = 303;
  tmpl.cy = 200;
  tmpl.caption = u"tabs";
  tmpl.items = {{1087, WC_TABCONTROL, u"", WS_TABSTOP, 7, 12, 289, 150}};
  CDialog dlg(&tmpl, &parent);
  ASSERT_TRUE(dlg.CreateIndirect(&tmpl, &parent));
  HWND h = GetDlgItem(dlg.m_hWnd, 1087);
  ASSERT_NE(h, nullptr);
  WCHAR cls[32] = {};
  GetClassNameW(h, cls, 32);
  EXPECT_EQ(WString(cls), WString(WC_TABCONTROL));
  EXPECT_EQ(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0), 0);
  dlg.DestroyWindow();
}

}  // namespace

}  // namespace ctl_tab_test
