// The see-through captions of the trade pages. A page answers its statics'
// colour query with the null brush, so a caption draws only its text and the
// page's picture must lie under it whenever it paints: also when it repaints
// alone because its text changed (else the new text lands on the old), and
// under a page that keeps its children out of its own painting.
#pragma once

#include <functional>

#include "platform/mfc/afx.h"

// The page's background drawn by paint (which draws the page's whole client
// area, given as the rectangle, as the page's own painting does) into the
// control's DC under the control, then the DC set for see-through text. The
// null brush to answer the query with.
HBRUSH SeeThroughOnPage(CWnd* page, CWnd* control, CDC* dc, const std::function<void(CDC&, const CRect&)>& paint);
