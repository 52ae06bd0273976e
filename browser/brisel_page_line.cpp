#include "browser/brisel_page_line.h"

#include "foundation/draw_helpers.h"

namespace {

constexpr const char16_t* kPageEndedText = u"页面已关闭，点击重新打开";
constexpr COLORREF kBackColor = RGB(0, 0, 0);
constexpr COLORREF kTextColor = RGB(192, 192, 192);

}  // namespace

void PaintPageEndedLine(CDC& dc, const RECT& rect) {
  CRect rc(rect);
  dc.FillSolidRect(&rc, kBackColor);
  HFONT font = CreateUiFont(GetUiFontFace(), 14);
  HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(kTextColor);
  dc.DrawText(kPageEndedText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc.GetSafeHdc(), old);
  DeleteGdiObject(font);
}
