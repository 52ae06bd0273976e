// SysDateTimePick32 in its short-date form: the date as year/month/day in
// one field-like box. A click or Left/Right chooses the year, month or day
// part; digits retype the chosen part; Up/Down step it (a day carries into
// the month, a month into the year, and the day is kept within its month).
// The arrow button at the right drops a month grid under the box (see
// MONTHCAL_CLASS below). Every change the user makes is sent to the parent
// as WM_NOTIFY DTN_DATETIMECHANGE; DTM_SETSYSTEMTIME changes silently. Dates
// stay within 1601-9999. The class is registered by the first
// CreateDateTimePicker (or RegisterDateTimePicker). UI thread only.
#pragma once

#include "platform/controls/win_controls.h"

#ifndef ORV_SYSTEMTIME_DEFINED
#define ORV_SYSTEMTIME_DEFINED
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
#endif

inline constexpr const WCHAR* DATETIMEPICK_CLASS = u"SysDateTimePick32";
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0000;
// wParam unused, lParam SYSTEMTIME*: fills it; returns GDT_VALID.
constexpr UINT DTM_GETSYSTEMTIME = 0x1001;
// wParam GDT_VALID, lParam const SYSTEMTIME*: sets the date; FALSE for an
// invalid date (nothing changes).
constexpr UINT DTM_SETSYSTEMTIME = 0x1002;
constexpr DWORD GDT_VALID = 0;
// The dropped month grid's handle, or null while none is dropped.
constexpr UINT DTM_GETMONTHCAL = 0x1008;
constexpr UINT DTN_DATETIMECHANGE = static_cast<UINT>(-759);

// The drop-down month grid: a pop-up under the picker showing one month as
// a title band ("2024年3月" between the previous- and next-month arrows), a
// row of weekday names from Sunday (日 一 二 三 四 五 六) and six weeks of
// days; days of the neighbouring months are grey, the picker's date is
// highlighted and today is framed in red. The arrows change the month shown
// (across years); a click on a day (also a grey one) sets the picker's date,
// closes the grid and notifies the parent when the date changed; Esc, a
// click outside the grid or a loss of the mouse capture closes it with
// nothing chosen. The grid belongs to the picker and goes with it.
inline constexpr const WCHAR* MONTHCAL_CLASS = u"SysMonthCal32";
// lParam MCGRIDINFO*: the rectangle (grid client coordinates), date and
// name of one part of the grid; FALSE for a part or cell it does not have.
constexpr UINT MCM_GETCALENDARGRIDINFO = 0x1018;
constexpr DWORD MCGIP_NEXT = 1, MCGIP_PREV = 2, MCGIP_CALENDARHEADER = 5, MCGIP_CALENDARCELL = 8;
constexpr DWORD MCGIF_DATE = 0x1, MCGIF_RECT = 0x2, MCGIF_NAME = 0x4;

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags = GDT_VALID;
  SYSTEMTIME st;
};

// One part of the month grid. For MCGIP_CALENDARCELL, iRow 0-5 is the week
// and iCol 0-6 the day from Sunday; stStart and stEnd are its date and
// bSelected tells whether it is the picker's date. The header's name is the
// month shown, a cell's its day number; pszName receives at most cchName - 1
// characters and a terminating zero.
struct MCGRIDINFO {
  UINT cbSize = sizeof(MCGRIDINFO);
  DWORD dwPart = 0;
  DWORD dwFlags = 0;
  int iCalendar = 0;
  int iRow = 0;
  int iCol = 0;
  BOOL bSelected = FALSE;
  SYSTEMTIME stStart{};
  SYSTEMTIME stEnd{};
  RECT rc{};
  WCHAR* pszName = nullptr;
  size_t cchName = 0;
};

void RegisterDateTimePicker();
// Today's local date.
void GetLocalDate(SYSTEMTIME* out);
// The date days away from in (negative: earlier), through month and year ends.
SYSTEMTIME AddDays(const SYSTEMTIME& in, int days);
