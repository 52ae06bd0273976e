// The tree view: insertion with images, expanding (refusable), selection,
// hit tests and rectangles, keys, custom draw and painting into a DC.
#include "platform/controls/tests/ctl_test_util.h"

#include <QImage>

namespace ctl_treeview_test {

namespace {

// A parent that refuses to expand items whose data is 99 and paints the
// selected item's row over in custom draw.
class TreeParent : public Parent {
 public:
  std::vector<UINT> codes;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_NOTIFY) {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      codes.push_back(hdr->code);
      if (hdr->code == TVN_ITEMEXPANDINGW) return reinterpret_cast<NMTREEVIEWW*>(l)->itemNew.lParam == 99;
      if (hdr->code == NM_CUSTOMDRAW) {
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(l);
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (cd->nmcd.uItemState & CDIS_SELECTED)) {
          HBRUSH b = CreateSolidBrush(RGB(0, 160, 0));
          FillRect(cd->nmcd.hdc, &cd->nmcd.rc, b);
          DeleteObject(b);
          return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
      }
      if (hdr->code == NM_CLICK) {
        // What lies under the cursor as the parent is told.
        TVHITTESTINFO hit{};
        GetCursorPos(&hit.pt);
        ::ScreenToClient(hdr->hwndFrom, &hit.pt);
        clickedAt = reinterpret_cast<HTREEITEM>(SendMessageW(hdr->hwndFrom, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        return clickAnswer;
      }
      return 0;
    }
    return Parent::WindowProc(msg, w, l);
  }
  int Count(UINT code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }
  int IndexOf(UINT code) const { return static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin()); }
  LRESULT clickAnswer = 0;
  HTREEITEM clickedAt = nullptr;
};

class CtlTreeViewTest : public ::testing::Test {
 protected:
  TestDesktop desk;
  TreeParent parent;
  CTreeCtrl tree;
  CImageList images;
  HTREEITEM trade = nullptr, buy = nullptr, sell = nullptr, locked = nullptr;
  void SetUp() override {
    ASSERT_TRUE(parent.Make(400, 300));
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                                TVS_SHOWSELALWAYS,
                            CRect(10, 10, 210, 210), &parent, 91));
    // Two 16x16 pictures: red and blue.
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 16; ++y)
      for (int x = 16; x < 32; ++x) strip.setPixel(x, y, qRgb(0, 0, 255));
    CBitmap bmp;
    bmp.Attach(CreateBitmapFromImage(strip));
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0));
    EXPECT_EQ(images.Add(&bmp, RGB(255, 0, 255)), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
    tree.SetImageList(&images, TVSIL_NORMAL);
    trade = tree.InsertItem(u"交易", 0, 1);
    buy = tree.InsertItem(u"买入", 0, 1, trade);
    sell = tree.InsertItem(u"卖出", 0, 1, trade);
    locked = tree.InsertItem(u"查询", 0, 1);
    tree.InsertItem(u"资金", 0, 1, locked);
    tree.SetItemData(locked, 99);
    desk.RunUntilIdle();
  }
};

TEST_F(CtlTreeViewTest, ExpandSelectHitTestAndKeys) {
  EXPECT_EQ(tree.GetCount(), 5u);
  EXPECT_EQ(tree.GetChildItem(trade), buy);
  EXPECT_EQ(tree.GetNextSiblingItem(buy), sell);
  RECT rc{};
  EXPECT_FALSE(tree.GetItemRect(buy, &rc, TRUE));  // not shown while collapsed
  ASSERT_TRUE(tree.Expand(trade, TVE_EXPAND));
  EXPECT_EQ(parent.Count(TVN_ITEMEXPANDINGW), 1);
  EXPECT_EQ(parent.Count(TVN_ITEMEXPANDEDW), 1);
  EXPECT_FALSE(tree.Expand(locked, TVE_EXPAND));  // refused by the parent
  EXPECT_EQ(parent.Count(TVN_ITEMEXPANDEDW), 1);
  desk.RunUntilIdle();

  ASSERT_TRUE(tree.GetItemRect(sell, &rc, TRUE));
  POINT mid{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(mid, &flags), sell);
  EXPECT_TRUE(flags & TVHT_ONITEMLABEL);
  desk.Click(tree.m_hWnd, mid.x, mid.y);
  EXPECT_EQ(tree.GetSelectedItem(), sell);
  EXPECT_GE(parent.Count(NM_CLICK), 1);
  EXPECT_GE(parent.Count(TVN_SELCHANGEDW), 1);
  // The custom draw painted the selected row.
  EXPECT_EQ(PixelOf(desk.Snapshot(tree.m_hWnd), 150, mid.y), RGB(0, 160, 0));
  // The unselected rows show their image (red: the normal picture).
  RECT buyRc{};
  tree.GetItemRect(buy, &buyRc, TRUE);
  EXPECT_EQ(PixelOf(desk.Snapshot(tree.m_hWnd), buyRc.left - 3 - 8, (buyRc.top + buyRc.bottom) / 2), RGB(255, 0, 0));

  desk.Key(VK_UP);
  EXPECT_EQ(tree.GetSelectedItem(), buy);
  desk.Key(VK_LEFT);  // to the parent
  EXPECT_EQ(tree.GetSelectedItem(), trade);
  desk.Key(VK_LEFT);  // collapses it
  EXPECT_FALSE(tree.GetItemState(trade, TVIS_EXPANDED));
  desk.Key(VK_RIGHT);  // expands again
  EXPECT_TRUE(tree.GetItemState(trade, TVIS_EXPANDED));
  desk.Key(VK_END);
  EXPECT_EQ(tree.GetSelectedItem(), locked);

  // Clicking the button toggles.
  RECT tradeRc{};
  tree.GetItemRect(trade, &tradeRc, TRUE);
  desk.Click(tree.m_hWnd, tradeRc.left - 16 - 3 - 10, (tradeRc.top + tradeRc.bottom) / 2);
  EXPECT_FALSE(tree.GetItemState(trade, TVIS_EXPANDED));
}

TEST_F(CtlTreeViewTest, PaintsIntoASuppliedDcAndLeavesItsBackground) {
  tree.SetBkColor(RGB(10, 20, 30));
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 200);
  HGDIOBJ old = SelectObject(mem, bmp);
  SetBkColor(mem, RGB(255, 255, 255));
  tree.SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
  EXPECT_EQ(GetBkColor(mem), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(mem, 190, 190), RGB(10, 20, 30));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

// More rows than fit: a scroll bar along the right edge scrolls them, and
// neither it nor the wheel goes past the last row. A click is told to the
// parent first, while the rows lie where the user saw them (the row the
// bottom cuts is scrolled into view only afterwards); a non-zero answer
// keeps the tree from acting on the click.
TEST_F(CtlTreeViewTest, ScrollBarAndClicksToldBeforeTheTreeActs) {
  std::vector<HTREEITEM> rows;
  for (char16_t c = u'A'; c <= u'T'; ++c) rows.push_back(tree.InsertItem((u"行" + std::u16string(1, c)).c_str(), 0, 1));
  desk.RunUntilIdle();
  CRect client;
  tree.GetClientRect(&client);
  HWND bar = GetWindowScrollBar(tree.m_hWnd, SB_VERT);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(IsWindowVisible(bar));
  // By its pixels: the bar, not the tree's white, along the right edge.
  const QImage shown = desk.Snapshot(tree.m_hWnd);
  int drawn = 0;
  for (int y = 0; y < client.bottom; ++y) drawn += (shown.pixel(client.right - 8, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(drawn, client.Height() / 3);

  auto lastRow = [&] {
    RECT r{};
    tree.GetItemRect(rows.back(), &r, FALSE);
    return r;
  };
  tree.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100));
  EXPECT_LE(lastRow().bottom, client.bottom);
  EXPECT_GT(lastRow().bottom, client.bottom - (lastRow().bottom - lastRow().top)) << "no empty rows below the last";
  tree.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
  tree.SetFocus();
  desk.Wheel(tree.m_hWnd, 20, 20, -20 * WHEEL_DELTA);
  EXPECT_LE(lastRow().bottom, client.bottom);
  EXPECT_GT(lastRow().bottom, client.bottom - (lastRow().bottom - lastRow().top));
  SCROLLINFO si{};
  si.fMask = SIF_POS;
  ASSERT_TRUE(GetScrollInfo(tree.m_hWnd, SB_VERT, &si));
  // The bar shows the first row shown (the two collapsed branches come first).
  ASSERT_GE(si.nPos, 2);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)),
            rows[static_cast<size_t>(si.nPos - 2)]);

  // Back at the top: the row the bottom cuts, clicked in its visible part.
  tree.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0));
  desk.RunUntilIdle();
  HTREEITEM cut = nullptr;
  RECT cutRect{};
  for (HTREEITEM row : rows) {
    RECT r{};
    if (tree.GetItemRect(row, &r, TRUE) && r.top < client.bottom && r.bottom > client.bottom) cut = row, cutRect = r;
  }
  ASSERT_NE(cut, nullptr) << "a row the bottom cuts";
  parent.codes.clear();
  desk.Advance(600);
  desk.Click(tree.m_hWnd, (cutRect.left + cutRect.right) / 2, (cutRect.top + client.bottom) / 2);
  EXPECT_EQ(parent.clickedAt, cut) << "the parent finds the row the user clicked";
  EXPECT_LT(parent.IndexOf(NM_CLICK), parent.IndexOf(TVN_SELCHANGEDW)) << "told before the tree acts";
  EXPECT_EQ(tree.GetSelectedItem(), cut);
  RECT now{};
  ASSERT_TRUE(tree.GetItemRect(cut, &now, TRUE));
  EXPECT_LE(now.bottom, client.bottom) << "then scrolled into view";

  // A parent that answers the click itself: the tree neither selects nor scrolls.
  parent.clickAnswer = 1;
  parent.codes.clear();
  RECT first{};
  ASSERT_TRUE(tree.GetItemRect(rows.front(), &first, TRUE));
  desk.Advance(600);
  desk.Click(tree.m_hWnd, (first.left + first.right) / 2, (first.top + first.bottom) / 2);
  EXPECT_EQ(parent.Count(NM_CLICK), 1);
  EXPECT_EQ(parent.Count(TVN_SELCHANGEDW), 0);
  EXPECT_EQ(tree.GetSelectedItem(), cut);
}

}  // namespace

}  // namespace ctl_treeview_test
