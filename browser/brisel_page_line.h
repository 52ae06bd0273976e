// The line a page area shows while it has no page: its page process ended
// (the browser helper's slot draws it) or its page's renderer ended (the
// page program's view draws it). The terminal's black with one grey line in
// the middle, "页面已关闭，点击重新打开"; a click on it brings the page back.
#pragma once

#include "platform/mfc/afx.h"

// Fills rect with the black and draws the line centred in it, in the UI
// face the process chose (ChooseUiFontFace).
void PaintPageEndedLine(CDC& dc, const RECT& rect);
