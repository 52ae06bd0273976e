// The short-date picker: its date by message, keyboard editing with carries
// and clamping, clicks choosing the part, and its change notice.
#include "platform/controls/tests/ctl_test_util.h"
#include "platform/mfc/afx_datetime.h"

namespace ctl_datetime_test {

namespace {

SYSTEMTIME Date(int y, int m, int d) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  return st;
}

std::string Shown(CDateTimeCtrl& picker) {
  SYSTEMTIME st{};
  picker.GetTime(&st);
  char text[32];
  snprintf(text, sizeof(text), "%04d/%02d/%02d", st.wYear, st.wMonth, st.wDay);
  return text;
}

class CtlDatePicker : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_SHORTDATEFORMAT, CRect(10, 10, 130, 35), &parent, 4042));
    desk.RunUntilIdle();
  }
  int Changes() {
    int n = 0;
    for (const Note& note : parent.Of(WM_NOTIFY)) n += note.code == DTN_DATETIMECHANGE && note.id == 4042;
    return n;
  }
  TestDesktop desk;
  Parent parent;
  CDateTimeCtrl picker;
};

TEST_F(CtlDatePicker, DatesAndKeysWithCarriesAndClamping) {
  // Today to start with; a set date is read back; an invalid one is refused.
  SYSTEMTIME today{};
  GetLocalDate(&today);
  EXPECT_EQ(Shown(picker), [&] {
    char t[32];
    snprintf(t, sizeof(t), "%04d/%02d/%02d", today.wYear, today.wMonth, today.wDay);
    return std::string(t);
  }());
  SYSTEMTIME st = Date(2024, 3, 31);
  EXPECT_TRUE(picker.SetTime(&st));
  SYSTEMTIME bad = Date(2023, 2, 29);
  EXPECT_FALSE(picker.SetTime(&bad));
  EXPECT_EQ(Shown(picker), "2024/03/31");
  EXPECT_EQ(Changes(), 0);  // set by the program: no notice

  picker.SetFocus();
  struct Step {
    const char* name;
    UINT key;
    const char* want;
  } steps[] = {
      {"day up carries into April", VK_UP, "2024/04/01"},
      {"day down carries back", VK_DOWN, "2024/03/31"},
      {"to the month", VK_LEFT, "2024/03/31"},
      {"month down clamps the day", VK_DOWN, "2024/02/29"},
      {"to the year", VK_LEFT, "2024/02/29"},
      {"a year on clamps to 28", VK_UP, "2025/02/28"},
      {"back to the month", VK_RIGHT, "2025/02/28"},
      {"month down twice crosses the year", VK_DOWN, "2025/01/28"},
      {"", VK_DOWN, "2024/12/28"},
  };
  int changes = 0;
  for (const Step& s : steps) {
    desk.Key(s.key);
    desk.RunUntilIdle();
    EXPECT_EQ(Shown(picker), s.want) << s.name;
    if (s.key == VK_UP || s.key == VK_DOWN) ++changes;
    EXPECT_EQ(Changes(), changes) << s.name;
  }
  // Digits retype the chosen part and move on to the next.
  desk.Type(u"0615");
  desk.RunUntilIdle();
  EXPECT_EQ(Shown(picker), "2024/06/15");
  // A click on the year part, then four digits.
  desk.Click(picker.m_hWnd, 8, 12);
  desk.Type(u"2023");
  desk.RunUntilIdle();
  EXPECT_EQ(Shown(picker), "2023/06/15");
  // Letters are ignored.
  desk.Type(u"ab");
  desk.RunUntilIdle();
  EXPECT_EQ(Shown(picker), "2023/06/15");
  EXPECT_TRUE(desk.SavePng(parent.m_hWnd, std::string(ORV_TEST_OUTPUT_DIR) + "/ctl_date_picker.png"));
}

TEST(CtlDatePickerDays, AddDaysCrossesMonthsYearsAndLeapDays) {
  struct Case {
    SYSTEMTIME from;
    int days;
    const char* want;
  } cases[] = {{Date(2024, 3, 15), -7, "2024/03/08"},
               {Date(2024, 3, 5), -7, "2024/02/27"},
               {Date(2024, 3, 15), -31, "2024/02/13"},
               {Date(2025, 1, 3), -7, "2024/12/27"},
               {Date(2024, 2, 28), 1, "2024/02/29"},
               {Date(2023, 2, 28), 1, "2023/03/01"}};
  for (const Case& c : cases) {
    SYSTEMTIME got = AddDays(c.from, c.days);
    char t[32];
    snprintf(t, sizeof(t), "%04d/%02d/%02d", got.wYear, got.wMonth, got.wDay);
    EXPECT_EQ(std::string(t), c.want);
  }
}

}  // namespace

// The drop-down month grid: opened by the arrow button, months stepped
// across years, a day chosen by a click, and every way of closing it
// without a choice.
class CtlDateGrid : public CtlDatePicker {
 protected:
  HWND Grid() { return reinterpret_cast<HWND>(picker.SendMessage(DTM_GETMONTHCAL)); }
  void Drop() {
    CRect rc;
    picker.GetClientRect(&rc);
    desk.Click(picker.m_hWnd, rc.right - 6, rc.Height() / 2);
    desk.RunUntilIdle();
  }
  MCGRIDINFO Part(DWORD part, int row = 0, int column = 0) {
    MCGRIDINFO info;
    info.dwPart = part;
    info.dwFlags = MCGIF_DATE | MCGIF_RECT | MCGIF_NAME;
    info.iRow = row;
    info.iCol = column;
    info.pszName = name;
    info.cchName = sizeof(name) / sizeof(name[0]);
    name[0] = u'?';
    name[1] = 0;
    EXPECT_TRUE(::SendMessageW(Grid(), MCM_GETCALENDARGRIDINFO, 0, reinterpret_cast<LPARAM>(&info)));
    return info;
  }
  std::string Title() {
    Part(MCGIP_CALENDARHEADER);
    std::string out;
    for (const WCHAR* c = name; *c; ++c) {
      if (*c < 0x80) out += static_cast<char>(*c);
      else out += *c == u'年' ? "年" : *c == u'月' ? "月" : "?";
    }
    return out;
  }
  void ClickPart(DWORD part, int row = 0, int column = 0) {
    const RECT r = Part(part, row, column).rc;
    desk.Click(Grid(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    desk.RunUntilIdle();
  }
  // The cell showing a date of the month shown.
  bool Find(int month, int day, int* row, int* column) {
    for (*row = 0; *row < 6; ++*row)
      for (*column = 0; *column < 7; ++*column) {
        const MCGRIDINFO info = Part(MCGIP_CALENDARCELL, *row, *column);
        if (info.stStart.wMonth == month && info.stStart.wDay == day) return true;
      }
    return false;
  }
  WCHAR name[32] = {};
};

TEST_F(CtlDateGrid, ArrowsStepTheMonthAndAClickChoosesTheDay) {
  SYSTEMTIME st = Date(2024, 3, 31);
  picker.SetTime(&st);
  EXPECT_EQ(Grid(), nullptr);
  Drop();
  ASSERT_NE(Grid(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(Grid()));
  // Below the picker, its left edges lined up.
  RECT grid, box;
  ::GetWindowRect(Grid(), &grid);
  picker.GetWindowRect(&box);
  EXPECT_EQ(grid.top, box.bottom);
  EXPECT_EQ(grid.left, box.left);
  EXPECT_EQ(Title(), "2024年3月");
  // March 2024 begins on a Friday: the first week starts on Sunday 25 February.
  MCGRIDINFO first = Part(MCGIP_CALENDARCELL, 0, 0);
  EXPECT_EQ(first.stStart.wMonth, 2);
  EXPECT_EQ(first.stStart.wDay, 25);
  EXPECT_EQ(std::u16string(name), u"25");
  const MCGRIDINFO chosen = Part(MCGIP_CALENDARCELL, 5, 0);
  EXPECT_EQ(chosen.stStart.wDay, 31);
  EXPECT_TRUE(chosen.bSelected);
  EXPECT_FALSE(Part(MCGIP_CALENDARCELL, 0, 0).bSelected);
  MCGRIDINFO outside;
  outside.dwPart = MCGIP_CALENDARCELL;
  outside.iRow = 6;
  EXPECT_FALSE(::SendMessageW(Grid(), MCM_GETCALENDARGRIDINFO, 0, reinterpret_cast<LPARAM>(&outside)));

  // The chosen day is highlighted, other days are not.
  const QImage shot = desk.Snapshot(Grid());
  auto highlighted = [&](const RECT& r) {  // the snapshot has the one-pixel border
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += PixelOf(shot, x + 1, y + 1) == GetSysColor(COLOR_HIGHLIGHT);
    return n;
  };
  EXPECT_GT(highlighted(chosen.rc), (chosen.rc.right - chosen.rc.left) * (chosen.rc.bottom - chosen.rc.top) / 2);
  EXPECT_EQ(highlighted(Part(MCGIP_CALENDARCELL, 2, 3).rc), 0);
  EXPECT_TRUE(desk.SavePng(Grid(), std::string(ORV_TEST_OUTPUT_DIR) + "/ctl_date_grid.png"));

  struct Step {
    DWORD arrow;
    const char* want;
  } steps[] = {{MCGIP_NEXT, "2024年4月"}, {MCGIP_NEXT, "2024年5月"}, {MCGIP_PREV, "2024年4月"}};
  for (const Step& s : steps) {
    ClickPart(s.arrow);
    ASSERT_NE(Grid(), nullptr) << s.want;
    EXPECT_EQ(Title(), s.want);
  }
  EXPECT_EQ(Shown(picker), "2024/03/31") << "stepping the month chooses nothing";
  EXPECT_EQ(Changes(), 0);
  int row = 0, column = 0;
  ASSERT_TRUE(Find(4, 10, &row, &column));
  ClickPart(MCGIP_CALENDARCELL, row, column);
  EXPECT_EQ(Grid(), nullptr);
  EXPECT_EQ(Shown(picker), "2024/04/10");
  ASSERT_EQ(Changes(), 1);

  // Again: the grid opens on the new month; the chosen day once more
  // changes nothing; a grey day of the month before is chosen too.
  Drop();
  EXPECT_EQ(Title(), "2024年4月");
  ASSERT_TRUE(Find(4, 10, &row, &column));
  ClickPart(MCGIP_CALENDARCELL, row, column);
  EXPECT_EQ(Grid(), nullptr);
  EXPECT_EQ(Changes(), 1);
  Drop();
  EXPECT_EQ(Part(MCGIP_CALENDARCELL, 0, 0).stStart.wMonth, 3);
  const int day = Part(MCGIP_CALENDARCELL, 0, 0).stStart.wDay;
  ClickPart(MCGIP_CALENDARCELL, 0, 0);
  EXPECT_EQ(Shown(picker), "2024/03/" + std::to_string(day));
  EXPECT_EQ(Changes(), 2);
}

TEST_F(CtlDateGrid, MonthsCarryAcrossYears) {
  struct Case {
    SYSTEMTIME from;
    DWORD arrow;
    const char* want;
  } cases[] = {{Date(2024, 12, 15), MCGIP_NEXT, "2025年1月"}, {Date(2024, 1, 15), MCGIP_PREV, "2023年12月"}};
  for (const Case& c : cases) {
    picker.SetTime(&c.from);
    Drop();
    ASSERT_NE(Grid(), nullptr);
    ClickPart(c.arrow);
    EXPECT_EQ(Title(), c.want);
    desk.Key(VK_ESCAPE);
    desk.RunUntilIdle();
    EXPECT_EQ(Grid(), nullptr);
  }
  EXPECT_EQ(Changes(), 0);
}

TEST_F(CtlDateGrid, ClosingWithoutAChoiceKeepsTheDate) {
  SYSTEMTIME st = Date(2024, 3, 31);
  picker.SetTime(&st);
  struct Case {
    const char* name;
    std::function<void()> close;
  } cases[] = {
      {"Esc", [&] { desk.Key(VK_ESCAPE); }},
      {"a click outside", [&] { desk.Click(parent.m_hWnd, 350, 250); }},
      {"the arrow button again", [&] { Drop(); }},
      {"the capture taken away", [&] { ::ReleaseCapture(); }},
  };
  for (const Case& c : cases) {
    Drop();
    ASSERT_NE(Grid(), nullptr) << c.name;
    const HWND grid = Grid();
    ClickPart(MCGIP_NEXT);
    c.close();
    desk.RunUntilIdle();
    EXPECT_EQ(Grid(), nullptr) << c.name;
    EXPECT_FALSE(::IsWindow(grid)) << c.name;
    EXPECT_EQ(Shown(picker), "2024/03/31") << c.name;
  }
  EXPECT_EQ(Changes(), 0);
  // A picker destroyed while its grid is dropped takes the grid with it.
  Drop();
  const HWND grid = Grid();
  ASSERT_TRUE(::IsWindow(grid));
  picker.DestroyWindow();
  EXPECT_FALSE(::IsWindow(grid));
}

}  // namespace ctl_datetime_test
