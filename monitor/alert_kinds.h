// The short-term alert kinds: the text and the colour every list that shows
// alerts draws for an alert kind (the alert view, the tactical board's
// alert rows, the stock page's alert list).
#pragma once

#include "platform/window/win_user.h"

constexpr int kAlertKindFirst = 1;
constexpr int kAlertKindLast = 20;

// Colour words (0x00BBGGRR) of the kinds that push the price up and down.
constexpr COLORREF kAlertKindRed = 0x0101D9;
constexpr COLORREF kAlertKindGreen = 0x206801;

struct AlertKindInfo {
  const WCHAR* text;  // empty for a kind outside 1..20
  COLORREF color;     // red or green; 0 for a kind outside 1..20
};

// The kind's text and colour; a kind outside 1..20 has an empty text.
AlertKindInfo AlertKind(int kind);
const WCHAR* AlertKindText(int kind);
COLORREF AlertKindColor(int kind);
