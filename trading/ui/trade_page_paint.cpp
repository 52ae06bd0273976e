#include "trading/ui/trade_page_paint.h"

HBRUSH SeeThroughOnPage(CWnd* page, CWnd* control, CDC* dc, const std::function<void(CDC&, const CRect&)>& paint) {
  if (page && page->m_hWnd && control && control->m_hWnd && ::GetParent(control->m_hWnd) == page->m_hWnd) {
    CRect place;
    control->GetWindowRect(&place);
    page->ScreenToClient(&place);
    CRect client;
    page->GetClientRect(&client);
    const CPoint origin = dc->OffsetViewportOrg(-place.left, -place.top);
    paint(*dc, client);
    dc->SetViewportOrg(origin.x, origin.y);
  }
  dc->SetBkMode(TRANSPARENT);
  return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}
