// The report list view: owner data on demand, custom draw stages, check
// boxes, selection by mouse and keys, sub-item rectangles.
#include "platform/controls/tests/ctl_test_util.h"

#include "platform/gdi/drawn_text_log.h"

#include <set>

namespace ctl_listview_test {

namespace {

// A parent that answers LVN_GETDISPINFOW and custom draw like the stock
// search list: selected cells in 0x5CB4FF, others white.
class OwnerDataParent : public Parent {
 public:
  std::set<int> asked;
  std::vector<DWORD> stages;
  bool customDraw = true;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr->code == LVN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(l);
        asked.insert(di->item.iItem);
        std::string s = std::to_string(600000 + di->item.iItem) + (di->item.iSubItem ? "b" : "");
        int n = std::min<int>(static_cast<int>(s.size()), di->item.cchTextMax - 1);
        for (int i = 0; i < n; ++i) di->item.pszText[i] = static_cast<WCHAR>(s[static_cast<size_t>(i)]);
        di->item.pszText[n] = 0;
        return 0;
      }
      if (hdr->code == NM_CUSTOMDRAW && customDraw) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(l);
        stages.push_back(cd->nmcd.dwDrawStage);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
        if (cd->nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
          COLORREF fill = (cd->nmcd.uItemState & CDIS_SELECTED) ? 0x5CB4FF : RGB(255, 255, 255);
          HBRUSH b = CreateSolidBrush(fill);
          FillRect(cd->nmcd.hdc, &cd->nmcd.rc, b);
          DeleteObject(b);
          return CDRF_SKIPDEFAULT;
        }
      }
    }
    return Parent::WindowProc(msg, w, l);
  }
};

class CtlListViewTest : public ::testing::Test {
 protected:
  TestDesktop desk;
};

TEST_F(CtlListViewTest, OwnerDataOnDemandAndCustomDraw) {
  OwnerDataParent parent;
  ASSERT_TRUE(parent.Make(400, 300));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
                              LVS_SHOWSELALWAYS,
                          CRect(10, 10, 210, 110), &parent, 81));
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  list.InsertColumn(0, u"代码", LVCFMT_LEFT, 80);
  list.InsertColumn(1, u"名称", LVCFMT_LEFT, 100);
  parent.customDraw = false;
  list.SetItemCount(10000);
  desk.RunUntilIdle();
  // Only the rows on screen are asked for.
  ASSERT_FALSE(parent.asked.empty());
  EXPECT_LT(*parent.asked.rbegin(), 20);
  EXPECT_EQ(list.GetItemText(1234, 1), u"601234b");
  parent.customDraw = true;
  list.Invalidate();
  desk.RunUntilIdle();

  ASSERT_FALSE(parent.stages.empty());
  EXPECT_EQ(parent.stages[0], CDDS_PREPAINT);
  EXPECT_NE(std::find(parent.stages.begin(), parent.stages.end(), CDDS_ITEMPREPAINT), parent.stages.end());
  EXPECT_NE(std::find(parent.stages.begin(), parent.stages.end(), CDDS_ITEMPREPAINT | CDDS_SUBITEM), parent.stages.end());

  // Click the second row: selected, focused, NM_CLICK; drawn in the selected fill.
  RECT r{};
  ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, r));
  EXPECT_EQ(r.left, 80);
  EXPECT_EQ(r.right, 180);
  desk.Click(list.m_hWnd, r.left + 10, (r.top + r.bottom) / 2);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);
  bool clicked = false;
  for (auto& n : parent.Of(WM_NOTIFY)) clicked |= n.code == NM_CLICK;
  EXPECT_TRUE(clicked);
  QImage img = desk.Snapshot(list.m_hWnd);
  EXPECT_EQ(PixelOf(img, r.left + 50, (r.top + r.bottom) / 2), static_cast<COLORREF>(0x5CB4FF));
  EXPECT_EQ(PixelOf(img, r.left + 50, r.bottom + 5), RGB(255, 255, 255));

  // Down moves selection and focus; a selection far down scrolls into view.
  desk.Key(VK_DOWN);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  list.SetItemState(5000, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 5000);  // single selection
  list.EnsureVisible(5000, FALSE);
  parent.customDraw = false;  // drawn by the list: it asks for the texts
  parent.asked.clear();
  desk.RunUntilIdle();
  EXPECT_TRUE(parent.asked.count(5000));
  desk.DoubleClick(list.m_hWnd, 20, 5);
  bool dbl = false;
  for (auto& n : parent.Of(WM_NOTIFY)) dbl |= n.code == NM_DBLCLK;
  EXPECT_TRUE(dbl);
}

TEST_F(CtlListViewTest, OrdinaryItemsWithCheckBoxesAndGrid) {
  Parent parent;
  ASSERT_TRUE(parent.Make(400, 300));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(10, 10, 310, 160), &parent, 82));
  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  list.InsertColumn(0, u"代码", LVCFMT_LEFT, 80);
  list.InsertColumn(1, u"名称", LVCFMT_LEFT, 100);
  list.InsertColumn(2, u"", LVCFMT_LEFT, 0);  // hidden storage column
  for (int i = 0; i < 3; ++i) {
    WString code = u"60000" + WString(1, static_cast<char16_t>(u'0' + i));
    list.InsertItem(i, code.c_str());
    list.SetItemText(i, 1, u"浦发银行");
    list.SetItemText(i, 2, u"SH");
  }
  desk.RunUntilIdle();
  EXPECT_EQ(list.GetItemText(2, 2), u"SH");
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_FALSE(list.GetCheck(1));
  RECT row{};
  list.GetSubItemRect(1, 0, LVIR_BOUNDS, row);
  desk.Click(list.m_hWnd, 8, (row.top + row.bottom) / 2);  // on the check box
  EXPECT_TRUE(list.GetCheck(1));
  bool changed = false;
  for (auto& n : parent.Of(WM_NOTIFY)) changed |= n.code == LVN_ITEMCHANGED;
  EXPECT_TRUE(changed);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  desk.Key(VK_SPACE);
  EXPECT_FALSE(list.GetCheck(1));
  list.DeleteItem(0);
  EXPECT_EQ(list.GetItemText(0, 0), u"600001");
}

// LVM_APPROXIMATEVIEWRECT: the columns' width and the header with the rows
// asked for; a list given that height (and the horizontal bar's, when it is
// narrower than its columns) shows exactly that many rows.
TEST_F(CtlListViewTest, ApproximateViewRectIsTheColumnsAndTheHeaderWithTheRows) {
  struct Case {
    const char* name;
    DWORD style;
    int rows;           // -1: the rows the list has
    bool narrower;      // the list narrower than its columns: the bar shows
  };
  const Case cases[] = {
      {"three rows under the header", 0, 3, false},
      {"one row", 0, 1, false},
      {"the rows it has", 0, -1, false},
      {"three rows above the horizontal bar", 0, 3, true},
      {"no header", LVS_NOCOLUMNHEADER, 3, false},
  };
  constexpr int kColumns = 3, kWidth = 70, kItems = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parent parent;
    ASSERT_TRUE(parent.Make(500, 400));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | c.style, CRect(0, 0, 300, 300), &parent, 85));
    for (int k = 0; k < kColumns; ++k) list.InsertColumn(k, u"列", LVCFMT_LEFT, kWidth);
    const int rows = c.rows < 0 ? kItems : c.rows;
    for (int i = 0; i < rows; ++i) list.InsertItem(i, u"600000");  // no vertical bar
    const CSize size = list.ApproximateViewRect(CSize(-1, -1), c.rows);
    EXPECT_EQ(size.cx, kColumns * kWidth);
    RECT first{}, last{};
    ASSERT_TRUE(list.GetSubItemRect(0, 0, LVIR_BOUNDS, first));
    ASSERT_TRUE(list.GetSubItemRect(rows - 1, 0, LVIR_BOUNDS, last));
    EXPECT_EQ(first.top, (c.style & LVS_NOCOLUMNHEADER) ? 0 : first.bottom - first.top + 4) << "the header";
    EXPECT_EQ(size.cy, last.bottom);
    const int bar = c.narrower ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    list.MoveWindow(0, 0, c.narrower ? size.cx - 40 : size.cx, size.cy + bar);
    desk.RunUntilIdle();
    HWND horz = GetWindowScrollBar(list.m_hWnd, SB_HORZ);
    EXPECT_EQ(horz && IsWindowVisible(horz), c.narrower);
    EXPECT_EQ(list.GetCountPerPage(), rows);
    parent.DestroyWindow();
  }
}

// Columns wider than the list: a horizontal scroll bar along the bottom
// (leaving the corner to the vertical one), which moves the header and the
// rows together; clicks hit the columns where they are drawn.
TEST_F(CtlListViewTest, WideColumnsScrollSidewaysWithTheHorizontalBar) {
  Parent parent;
  ASSERT_TRUE(parent.Make(500, 400));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 310, 210), &parent, 84));
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  constexpr int kColumns = 11, kWidth = 70;
  for (int c = 0; c < kColumns; ++c) {
    const WString title = u"列" + WString(1, static_cast<char16_t>(u'A' + c));
    list.InsertColumn(c, title.c_str(), LVCFMT_LEFT, kWidth);
  }
  for (int i = 0; i < 30; ++i) {
    list.InsertItem(i, u"900001");
    list.SetItemText(i, kColumns - 1, u"已成");
  }
  desk.RunUntilIdle();
  const int bar = GetSystemMetrics(SM_CYHSCROLL);
  HWND horz = GetWindowScrollBar(list.m_hWnd, SB_HORZ);
  ASSERT_TRUE(horz);
  ASSERT_TRUE(IsWindowVisible(horz));
  RECT at{};
  GetWindowRect(horz, &at);
  MapWindowPoints(nullptr, list.m_hWnd, reinterpret_cast<POINT*>(&at), 2);
  const int view = 300 - GetSystemMetrics(SM_CXVSCROLL);  // the vertical bar is shown too
  EXPECT_EQ(at.left, 0);
  EXPECT_EQ(at.right, view);
  EXPECT_EQ(at.bottom - at.top, bar);
  EXPECT_EQ(at.bottom, 200);
  RECT row{};
  list.GetSubItemRect(0, 0, LVIR_BOUNDS, row);
  const int rowHeight = row.bottom - row.top;
  EXPECT_EQ(list.GetCountPerPage(), (200 - bar - row.top) / rowHeight) << "the rows keep above the bar";

  struct Case {
    const char* what;
    std::function<void()> scroll;
    int left;  // pixels scrolled
  };
  const Case cases[] = {
      {"the right arrow", [&] { desk.Click(horz, at.right - at.left - 6, bar / 2); }, 20},
      {"a page", [&] { list.SendMessage(WM_HSCROLL, SB_PAGERIGHT, 0); }, 20 + view},
      {"the far end", [&] { list.SendMessage(WM_HSCROLL, SB_RIGHT, 0); }, kColumns * kWidth - view},
      {"past the far end", [&] { list.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0); }, kColumns * kWidth - view},
      {"the thumb", [&] { list.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 140), 0); }, 140},
      {"back home", [&] { list.SendMessage(WM_HSCROLL, SB_LEFT, 0); }, 0},
  };
  for (const Case& c : cases) {
    c.scroll();
    desk.RunUntilIdle();
    RECT cell{};
    ASSERT_TRUE(list.GetSubItemRect(2, 3, LVIR_BOUNDS, cell)) << c.what;
    EXPECT_EQ(cell.left, 3 * kWidth - c.left) << c.what;
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_HORZ), c.left) << c.what;
    LVHITTESTINFO hit{};
    hit.pt = POINT{5, cell.top + 2};
    list.SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.iSubItem, (c.left + 5) / kWidth) << c.what;
  }

  // At the far end the header and the rows show the last column whole,
  // right against the vertical bar; the first is out of sight.
  DrawnTextLog texts;
  list.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
  list.UpdateWindow();
  bool lastTitle = false, lastCell = false, firstTitle = false;
  for (const DrawnText& t : texts.InWindow(list.m_hWnd)) {
    if (t.text == u"列K") lastTitle = t.whole && t.cell.right <= view;
    if (t.text == u"已成") lastCell |= t.whole && t.rect.left >= view - kWidth;
    if (t.text == u"列A") firstTitle = t.whole;
  }
  EXPECT_TRUE(lastTitle);
  EXPECT_TRUE(lastCell);
  EXPECT_FALSE(firstTitle);
  // A click on the row selects it there.
  list.GetSubItemRect(4, 0, LVIR_BOUNDS, row);
  desk.Click(list.m_hWnd, view - 10, (row.top + row.bottom) / 2);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);
}

// A parent that records every cell an owner-data list asks for, the
// header notifications and the right-click order.
class AskingParent : public Parent {
 public:
  std::vector<std::pair<int, int>> asks;  // (item, sub-item)
  std::vector<NMHEADERW> headers;
  std::vector<int> widths;  // pitem->cxy of each header notification
  std::vector<UINT> order;  // NM_RCLICK and WM_CONTEXTMENU as they came
  LRESULT refuseTrack = 0;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CONTEXTMENU) order.push_back(msg);
    if (msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr->code == LVN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMLVDISPINFOW*>(l);
        asks.emplace_back(di->item.iItem, di->item.iSubItem);
        di->item.pszText[0] = u'x';
        di->item.pszText[1] = 0;
        return 0;
      }
      if (hdr->code == NM_RCLICK) order.push_back(NM_RCLICK);
      if (hdr->code <= HDN_ITEMCHANGINGW && hdr->code >= HDN_TRACKW) {
        auto* nm = reinterpret_cast<NMHEADERW*>(l);
        headers.push_back(*nm);
        widths.push_back(nm->pitem ? nm->pitem->cxy : -1);
        if (hdr->code == HDN_BEGINTRACKW) return refuseTrack;
        return 0;
      }
    }
    return Parent::WindowProc(msg, w, l);
  }
  std::vector<UINT> HeaderCodes() const {
    std::vector<UINT> v;
    for (auto& h : headers) v.push_back(h.hdr.code);
    return v;
  }
};

class CtlListViewHeaderTest : public ::testing::Test {
 protected:
  TestDesktop desk;
  AskingParent parent;
  CListCtrl list;
  void SetUp() override {
    ASSERT_TRUE(parent.Make(500, 400));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL,
                            CRect(10, 10, 410, 310), &parent, 83));
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, u"列", LVCFMT_LEFT, 80);
    list.SetItemCount(2000);
    desk.RunUntilIdle();
  }
  int HeaderMid() {
    RECT r{};
    list.GetSubItemRect(0, 0, LVIR_BOUNDS, r);
    return r.top / 2;  // the header is above the first row
  }
};

TEST_F(CtlListViewHeaderTest, OnlyCellsOfTheUpdateRegionAreAsked) {
  ASSERT_FALSE(parent.asks.empty());
  RECT cell{};
  ASSERT_TRUE(list.GetSubItemRect(3, 2, LVIR_BOUNDS, cell));
  parent.asks.clear();
  list.InvalidateRect(&cell, FALSE);
  desk.RunUntilIdle();
  ASSERT_EQ(parent.asks.size(), 1u);
  EXPECT_EQ(parent.asks[0], std::make_pair(3, 2));
}

TEST_F(CtlListViewHeaderTest, ColumnClickAndDividerDrag) {
  int y = HeaderMid();
  desk.Click(list.m_hWnd, 120, y);  // the second column
  EXPECT_EQ(parent.HeaderCodes(), std::vector<UINT>{HDN_ITEMCLICKW});
  ASSERT_EQ(parent.headers.size(), 1u);
  EXPECT_EQ(parent.headers[0].iItem, 1);
  std::vector<Note> clicks;
  for (auto& n : parent.Of(WM_NOTIFY))
    if (n.code == LVN_COLUMNCLICK) clicks.push_back(n);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);  // the rows are untouched

  // Pressed on one column, released on another: no click.
  parent.headers.clear();
  desk.MouseDown(list.m_hWnd, 100, y);
  desk.MouseUp(list.m_hWnd, 200, y);
  EXPECT_TRUE(parent.headers.empty());

  // The divider after the first column, dragged 30 pixels right.
  desk.MouseDown(list.m_hWnd, 80, y);
  desk.MoveMouse(list.m_hWnd, 95, y);
  desk.MoveMouse(list.m_hWnd, 110, y);
  desk.MouseUp(list.m_hWnd, 110, y);
  EXPECT_EQ(list.GetColumnWidth(0), 110);
  EXPECT_EQ(parent.HeaderCodes(),
            (std::vector<UINT>{HDN_BEGINTRACKW, HDN_TRACKW, HDN_TRACKW, HDN_ENDTRACKW, HDN_ITEMCHANGEDW}));
  EXPECT_EQ(parent.widths.back(), 110);
  EXPECT_EQ(parent.headers.back().iItem, 0);

  // A refused track changes nothing; a double click on a divider is told.
  parent.headers.clear();
  parent.refuseTrack = 1;
  desk.MouseDown(list.m_hWnd, 110, y);
  desk.MoveMouse(list.m_hWnd, 150, y);
  desk.MouseUp(list.m_hWnd, 150, y);
  EXPECT_EQ(list.GetColumnWidth(0), 110);
  EXPECT_EQ(parent.HeaderCodes(), std::vector<UINT>{HDN_BEGINTRACKW});
  parent.headers.clear();
  desk.DoubleClick(list.m_hWnd, 190, y);
  EXPECT_EQ(parent.HeaderCodes().back(), HDN_DIVIDERDBLCLICKW);
}

TEST_F(CtlListViewHeaderTest, RightClickNotifiesAfterReleaseThenContextMenu) {
  RECT row{};
  list.GetSubItemRect(4, 0, LVIR_BOUNDS, row);
  int y = (row.top + row.bottom) / 2;
  desk.MouseDown(list.m_hWnd, 20, y, true);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 4);  // selected on the press
  EXPECT_TRUE(parent.order.empty());                  // nothing told yet
  desk.MouseUp(list.m_hWnd, 20, y, true);
  EXPECT_EQ(parent.order, (std::vector<UINT>{NM_RCLICK, WM_CONTEXTMENU}));
}

}  // namespace

// Movable columns: a header dragged into another place changes only the
// display order; items keep their sub-item indexes.
class DragParent : public Parent {
 public:
  std::vector<NMHEADERW> drags;  // HDN_BEGINDRAG and HDN_ENDDRAG as sent
  std::vector<int> orders;       // pitem->iOrder of each
  LRESULT refuseBegin = 0, refuseEnd = 0;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY) {
      auto* nm = reinterpret_cast<NMHEADERW*>(l);
      if (nm->hdr.code == HDN_BEGINDRAG || nm->hdr.code == HDN_ENDDRAG) {
        drags.push_back(*nm);
        orders.push_back(nm->pitem ? nm->pitem->iOrder : -1);
        Parent::WindowProc(msg, w, l);
        return nm->hdr.code == HDN_BEGINDRAG ? refuseBegin : refuseEnd;
      }
    }
    return Parent::WindowProc(msg, w, l);
  }
  int ColumnClicks() const {
    int n = 0;
    for (const Note& note : Of(WM_NOTIFY)) n += note.code == LVN_COLUMNCLICK;
    return n;
  }
};

class CtlListViewDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.Make(500, 300));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(10, 10, 410, 210), &parent, 84));
    list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    const WCHAR* captions[] = {u"A", u"B", u"C", u"D"};
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, captions[c], LVCFMT_LEFT, 80);
    for (int i = 0; i < 3; ++i) {
      list.InsertItem(i, (u"a" + WString(1, u'0' + i)).c_str());
      for (int c = 1; c < 4; ++c) list.SetItemText(i, c, (WString(1, u'a' + c) + WString(1, u'0' + i)).c_str());
    }
    desk.RunUntilIdle();
    RECT r{};
    list.GetSubItemRect(0, 1, LVIR_BOUNDS, r);
    header = r.top / 2;
    row = (r.top + r.bottom) / 2;
  }
  std::vector<int> Order() {
    std::vector<int> order(4, -1);
    EXPECT_TRUE(list.GetColumnOrderArray(order.data(), 4));
    return order;
  }
  void Drag(int from, int to) {
    desk.MouseDown(list.m_hWnd, from, header);
    desk.MoveMouse(list.m_hWnd, (from + to) / 2, header);
    desk.MoveMouse(list.m_hWnd, to, header);
    desk.MouseUp(list.m_hWnd, to, header);
    desk.RunUntilIdle();
  }
  TestDesktop desk;
  DragParent parent;
  CListCtrl list;
  int header = 0, row = 0;
};

TEST_F(CtlListViewDragTest, DraggingAHeaderMovesItsColumn) {
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
  // Column A dropped on C takes C's place; B and C move left.
  Drag(40, 200);
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0, 3}));
  ASSERT_EQ(parent.drags.size(), 2u);
  EXPECT_EQ(parent.drags[0].hdr.code, HDN_BEGINDRAG);
  EXPECT_EQ(parent.drags[1].hdr.code, HDN_ENDDRAG);
  EXPECT_EQ(parent.drags[1].iItem, 0);
  EXPECT_EQ(parent.orders[1], 2);
  EXPECT_EQ(parent.ColumnClicks(), 0) << "a drag is no click";
  // Positions follow the order; texts stay with their indexes.
  RECT a{}, b{}, whole{};
  list.GetSubItemRect(1, 0, LVIR_LABEL, a);
  list.GetSubItemRect(1, 1, LVIR_BOUNDS, b);
  list.GetSubItemRect(1, 0, LVIR_BOUNDS, whole);
  EXPECT_EQ(a.left, 160);
  EXPECT_EQ(a.right, 240);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.right, 320);
  EXPECT_EQ(list.GetItemText(1, 0), u"a1");
  LVHITTESTINFO hit;
  hit.pt = POINT{170, row};
  EXPECT_EQ(list.SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.iSubItem, 0);
  // A click on the header now at the left is a click on B.
  desk.Click(list.m_hWnd, 20, header);
  ASSERT_EQ(parent.ColumnClicks(), 1);
  EXPECT_TRUE(desk.SavePng(parent.m_hWnd, std::string(ORV_TEST_OUTPUT_DIR) + "/ctl_listview_moved.png"));

  struct Case {
    const char* name;
    int from, to;
    std::vector<int> want;
  } cases[] = {
      {"beyond the right end: last", 20, 390, {2, 0, 3, 1}},
      {"left of the list: first", 170, -30, {3, 2, 0, 1}},
      {"onto itself: no change", 20, 60, {3, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    Drag(c.from, c.to);
    EXPECT_EQ(Order(), c.want) << c.name;
  }
}

TEST_F(CtlListViewDragTest, SmallMovesRefusalsAndTheStyleKeepTheOrder) {
  const int clicks = parent.ColumnClicks();
  Drag(40, 44);  // within the drag distance: a click
  EXPECT_TRUE(parent.drags.empty());
  EXPECT_EQ(parent.ColumnClicks(), clicks + 1);
  parent.refuseBegin = 1;
  Drag(40, 200);
  EXPECT_EQ(parent.drags.size(), 1u) << "asked once per press";
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
  parent.refuseBegin = 0;
  parent.refuseEnd = 1;
  Drag(40, 200);
  EXPECT_EQ(parent.drags.back().hdr.code, HDN_ENDDRAG);
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
  parent.refuseEnd = 0;
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const size_t asked = parent.drags.size();
  Drag(40, 200);
  EXPECT_EQ(parent.drags.size(), asked);
  EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(CtlListViewDragTest, OrderArraysAndColumnChanges) {
  std::vector<int> sentinel(4, 7);
  EXPECT_FALSE(list.GetColumnOrderArray(sentinel.data(), 3)) << "wrong count";
  EXPECT_EQ(sentinel, std::vector<int>(4, 7));
  struct Case {
    const char* name;
    std::vector<int> order;
    bool ok;
  } cases[] = {{"a repeated index", {0, 1, 1, 3}, false}, {"an index out of range", {0, 1, 2, 4}, false},
               {"a permutation", {1, 2, 0, 3}, true}};
  for (const Case& c : cases) EXPECT_EQ(list.SetColumnOrderArray(4, c.order.data()) != 0, c.ok) << c.name;
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0, 3}));
  // A new column takes the position of its index; the others keep theirs.
  list.InsertColumn(1, u"N", LVCFMT_LEFT, 50);
  std::vector<int> five(5, -1);
  ASSERT_TRUE(list.GetColumnOrderArray(five.data(), 5));
  EXPECT_EQ(five, (std::vector<int>{2, 1, 3, 0, 4}));
  EXPECT_EQ(list.GetItemText(0, 2), u"b0");
  RECT n{};
  list.GetSubItemRect(0, 1, LVIR_BOUNDS, n);
  EXPECT_EQ(n.left, 80);
  list.DeleteColumn(0);
  EXPECT_EQ(Order(), (std::vector<int>{1, 0, 2, 3}));
  EXPECT_EQ(list.GetItemText(0, 0), u"");
}

}  // namespace ctl_listview_test
