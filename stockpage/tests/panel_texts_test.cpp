// Every text of the panels whole and apart, at the sizes the pages give them
// and with the longest values the market shows (price 9999.99, an index at
// 99999.99, a volume just under 100,000,000 that prints as 10000.00万): no
// two drawn texts closer than 4 pixels on a line, none outside its cell or
// cut. The rectangles are the platform's text extents, read from the
// drawn-text log through the panels' memory pictures; the chart painters
// draw onto pictures of the sizes their windows give them.
#include "charts/kline_chart.h"
#include "controls/gif_control.h"
#include "controls/pop_list.h"
#include "charts/kline_chart_indicators.h"
#include "charts/kline_painter.h"
#include "charts/minute_chart.h"
#include "charts/minute_chart_indicators.h"
#include "charts/minute_chart_paint.h"
#include "foundation/draw_helpers.h"
#include "marketdata/day_bar.h"
#include "marketdata/indicator_workspace.h"
#include "marketdata/minute_decoders.h"
#include "marketdata/quote_engine.h"
#include "controls/tests/drawn_text_faults.h"
#include "platform/gdi/drawn_text_log.h"
#include "stockpage/tests/panels_test_support.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace panel_texts_test {

using namespace board_test;
using namespace panel_test;
using text_faults::Describe;
using text_faults::Faults;

namespace {

constexpr int64_t kLongestVolume = 99999999;  // 10000.00万 by the count rule

std::unique_ptr<PriceStatArea> LongestLevels(int n) {
  auto area = std::make_unique<PriceStatArea>();
  area->key = Key("600519", "贵州茅台", 1);
  area->referencePrice = 9990.0f;
  area->largestVolume = kLongestVolume;
  area->totalVolume = kLongestVolume;
  area->levelCount = n;
  for (int i = 0; i < n; ++i)
    area->levels[i] = PriceLevel{9999.99f - static_cast<float>(i % 3) * 10.0f, kLongestVolume - i, kLongestVolume / 2,
                                 1.0f, 0.5f};
  return area;
}

std::unique_ptr<TickArea> LongestIndexTicks(int n) {
  auto area = MakeTicks(n, 99990.0f);
  area->key = Key("000001", "上证指数", 1, 2, 1);
  for (int i = 0; i < area->ticksHeld; ++i) {
    area->ticks[i].price = 99999.99f - static_cast<float>(i % 2) * 100.0f;
    area->ticks[i].volume = kLongestVolume - i;
    area->ticks[i].time = 103113 + i;
  }
  return area;
}

constexpr int64_t kLongestAmount = 999999000000;  // 9999.99亿

// A picture of the given size with a memory DC, for the chart painters.
class Picture {
 public:
  Picture(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
    const RECT all{0, 0, w, h};
    FillRectColor(dc, &all, 0);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
};

// The texts of a picture, each cell held within the picture (a painter's
// cell may reach past the strip it draws on: what passes the strip's edge is
// cut).
std::vector<DrawnText> WithinPicture(std::vector<DrawnText> texts, int width, int height) {
  for (DrawnText& t : texts) {
    t.cell.left = std::max<LONG>(t.cell.left, 0);
    t.cell.top = std::max<LONG>(t.cell.top, 0);
    t.cell.right = std::min<LONG>(t.cell.right, width);
    t.cell.bottom = std::min<LONG>(t.cell.bottom, height);
  }
  return texts;
}

// 242 minutes of a stock at 9999.99 whose volumes reach 99,999,999.
std::unique_ptr<MinuteArea> LongestMinutes() {
  auto a = std::make_unique<MinuteArea>();
  std::memset(a.get(), 0, sizeof(MinuteArea));
  a->key = Key("600519", "贵州茅台", 1);
  a->previousClose = 9990.0f;
  for (int i = 0; i < 242; ++i) {
    MinutePoint& p = a->points[i];
    p.price = 9999.99f - static_cast<float>(i % 5);
    p.average = 9995.0f;
    p.volume = i == 120 ? kLongestVolume : 94682800 + i;
    p.amount = kLongestAmount;
  }
  a->pointsHeld = 242;
  a->pointCount = 242;
  return a;
}

TradingHoursTable StandardHours() {
  TradingHoursTable t{};
  t.count = 1;
  t.entries[0] = {930, 1130, 1300, 1500, 0, 0, 1, 1130, 242};
  return t;
}

// The volume sub-chart of a minute chart of the layout and size: its axis
// labels on both sides.
std::vector<DrawnText> MinuteVolumeAxes(int layout, int width, int height, int volumeLines) {
  auto area = LongestMinutes();
  const TradingHoursTable hours = StandardHours();
  MinuteChart* chart = CreateMinuteChart(ChartRect{0, 0, width, height}, nullptr);
  SetMinuteChartLayout(chart, layout);
  chart->VolumeLineCount = volumeLines;
  SetMinuteChartStock(chart, area.get(), &hours);
  CalcMinuteIndicators(chart);
  Picture picture(width, height);
  HGDIOBJ previous = SelectObject(picture.dc, chart->Font);
  DrawnTextLog log;
  DrawMinuteSubChart(chart, picture.dc, kMinuteSubVolume);
  std::vector<DrawnText> texts = WithinPicture(log.OnPicture(picture.dc), width, height);
  SelectObject(picture.dc, previous);
  FreeMinuteChart(chart);
  return texts;
}

// The time axis ("09:30" … "15:00") of a whole minute chart of the layout
// and size.
std::vector<DrawnText> MinuteTimeAxis(int layout, int width, int height) {
  auto area = LongestMinutes();
  const TradingHoursTable hours = StandardHours();
  MinuteChart* chart = CreateMinuteChart(ChartRect{0, 0, width, height}, nullptr);
  SetMinuteChartLayout(chart, layout);
  SetMinuteChartStock(chart, area.get(), &hours);
  CalcMinuteIndicators(chart);
  Picture picture(width, height);
  DrawnTextLog log;
  DrawMinuteChart(chart, picture.dc);
  std::vector<DrawnText> times;
  for (const DrawnText& t : WithinPicture(log.OnPicture(picture.dc), width, height))
    if (t.text.size() == 5 && t.text[2] == u':') times.push_back(t);
  FreeMinuteChart(chart);
  return times;
}

// The order-totals title of a full minute chart whose title strip is
// stripWidth wide (the chart 148 pixels wider), with the longest bid and ask
// totals.
std::vector<DrawnText> OrderTotalsTitle(int stripWidth, int height) {
  const int width = stripWidth + 148;
  auto area = LongestMinutes();
  for (int i = 0; i < 242; ++i) {
    area->points[i].bidVolume = kLongestVolume;
    area->points[i].askVolume = 10000001;
  }
  const TradingHoursTable hours = StandardHours();
  MinuteChart* chart = CreateMinuteChart(ChartRect{0, 0, width, height}, nullptr);
  SetMinuteChartLayout(chart, kMinuteLayoutFull);
  SetMinuteChartStock(chart, area.get(), &hours);
  chart->SubChart = kMinuteSubOrderTotals;
  CalcMinuteIndicators(chart);
  const int w = chart->SubTitleRect.right - chart->SubTitleRect.left;
  const int h = chart->SubTitleRect.bottom - chart->SubTitleRect.top;
  EXPECT_EQ(w, stripWidth);
  Picture picture(w, h);
  DrawnTextLog log;
  DrawMinuteSubTitle(chart, picture.dc);
  std::vector<DrawnText> texts = WithinPicture(log.OnPicture(picture.dc), w, h);
  FreeMinuteChart(chart);
  return texts;
}

// The price and volume titles of a K-line chart of the width, on the last
// of 60 bars at 9999.99 with the longest volume and amount.
std::vector<DrawnText> KLineTitles(int width, int height) {
  auto area = std::make_unique<KLineArea>();
  std::memset(area.get(), 0, sizeof(KLineArea));
  area->key = Key("600519", "贵州茅台", 1);
  area->period = 33;
  area->barCount = 60;
  area->end = 60;
  for (int i = 0; i < 60; ++i) {
    DayBar& b = area->bars[i];
    b.open = b.close = b.high = b.low = 9999.99f;
    b.volume = kLongestVolume;
    b.amount = kLongestAmount;
    b.time = static_cast<uint32_t>(2024) << 20 | static_cast<uint32_t>(1 + i / 28) << 16 |
             static_cast<uint32_t>(1 + i % 28) << 11;
  }
  IndicatorWorkspace* workspace = CreateIndicatorWorkspace();
  KLineChart* chart = CreateKLineChart({0, 0, width, height}, nullptr);
  chart->paneLayout = 0;
  SetKLineChartData(chart, area.get(), workspace);
  CalcKLineIndicators(chart);
  const ChartRect& mainRect = chart->mainTitleRect;
  const ChartRect& volumeRect = chart->volumeTitleRect;
  Picture main(mainRect.right - mainRect.left, 17), volume(volumeRect.right - volumeRect.left, 17);
  DrawnTextLog log;
  DrawKLineTitles(chart, nullptr, main.dc, volume.dc);
  std::vector<DrawnText> texts = WithinPicture(log.OnPicture(main.dc), mainRect.right - mainRect.left, 17);
  std::vector<DrawnText> volumeTexts =
      WithinPicture(log.OnPicture(volume.dc), volumeRect.right - volumeRect.left, 17);
  // The volume strip's texts below the price strip's, so the two strips'
  // texts never meet in the check.
  for (DrawnText& t : volumeTexts) {
    t.rect.top += 100, t.rect.bottom += 100;
    t.cell.top += 100, t.cell.bottom += 100;
    texts.push_back(t);
  }
  FreeKLineChart(chart);
  FreeIndicatorWorkspace(workspace);
  return texts;
}

// A window made for a case: its owner, and the window whose texts count.
struct Made {
  std::unique_ptr<CWnd> owner;
  HWND shown = nullptr;
  HWND cover = nullptr;  // a child over the window that no text may run under
};

struct PanelCase {
  const char* name;
  int width, height;  // as the page gives the panel
  std::function<Made(int width, int height)> make;
};

// The login dialog's banner: the animation (missing here, so only the band
// shows) with its status text in the band along the bottom.
class BannerHost : public CWnd {
 public:
  CGifCtrl gif;
};

class ListHost : public CWnd {
 public:
  CVexloPopListView list;
};

template <typename Panel>
std::unique_ptr<Panel> Create(int width, int height) {
  auto panel = std::make_unique<Panel>();
  EXPECT_TRUE(panel->CreateEx(0, nullptr, u"panel", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0));
  return panel;
}

class PanelTexts : public testing::Test {
 protected:
  void SetUp() override {
    desk = std::make_unique<TestDesktop>();
    UseProgramFonts();
    UseProgramResources();
  }
  void TearDown() override { desk.reset(); }
  std::unique_ptr<TestDesktop> desk;
};

TEST_F(PanelTexts, WholeAndApartAtThePagesSizesWithTheLongestValues) {
  static std::unique_ptr<PriceStatArea> levels;
  static std::unique_ptr<TickArea> indexTicks;
  levels = LongestLevels(12);
  indexTicks = LongestIndexTicks(40);
  const PanelCase cases[] = {
      {"price_statistics", 202, 300,
       [](int w, int h) {
         auto p = Create<CPriceStatisView>(w, h);
         p->SetData(levels.get());
         HWND shown = p->m_hWnd;
         return Made{std::move(p), shown};
       }},
      {"index_ticks", 202, 300,
       [](int w, int h) {
         auto p = Create<CDetailSmallView>(w, h);
         p->SetTicks(indexTicks.get());
         HWND shown = p->m_hWnd;
         return Made{std::move(p), shown};
       }},
      {"login_banner", 583, 278,
       [](int w, int h) {
         auto host = Create<BannerHost>(w, h);
         EXPECT_TRUE(host->gif.Create(CRect(0, 0, w, h), host.get(), 203, u"login_res\\missing.gif"));
         host->gif.SetText(u"正在连接行情服务器，请稍候……");
         HWND shown = host->gif.m_hWnd;
         return Made{std::move(host), shown};
       }},
      {"rating_pop_list", 400, 300,
       [](int w, int h) {
         // The stock page's rating list over the K-line chart: 400 pixels
         // wide, at most 300 high, more rows than it shows.
         auto host = Create<ListHost>(w + 40, h + 40);
         EXPECT_TRUE(host->list.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + w, 10 + h), host.get(), 1));
         host->list.SetTitle("研报评级");
         host->list.SetGridSize(3, 20);
         for (int r = 0; r < 20; ++r) {
           host->list.SetItem(r, 0, "2024-03-28", 0xFFFFFF, DT_LEFT, 0);
           host->list.SetItem(r, 2, "买入", 0xFF0000, DT_RIGHT, 0);
         }
         HWND shown = host->list.m_hWnd;
         HWND cover = host->list.ScrollBar()->m_hWnd;
         return Made{std::move(host), shown, cover};
       }},
  };
  const std::string folder = std::string(ORV_TEST_OUTPUT_DIR) + "/stockpage_snapshots";
  std::filesystem::create_directories(folder);
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Made made = c.make(c.width, c.height);
    desk->RunUntilIdle();
    DrawnTextLog log;
    desk->Advance(200);  // the banner renders on its frame timer
    ::RedrawWindow(made.shown, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    desk->RunUntilIdle();
    const std::vector<DrawnText> texts = log.InWindow(made.shown);
    EXPECT_FALSE(texts.empty()) << "the panel drew its texts";
    for (const std::string& fault : Faults(texts, true)) ADD_FAILURE() << fault;
    if (made.cover) {
      EXPECT_TRUE(::IsWindowVisible(made.cover)) << "the rows do not fit: the scroll bar shows";
      RECT bar{};
      ::GetWindowRect(made.cover, &bar);
      POINT corner{bar.left, bar.top};
      ::ScreenToClient(made.shown, &corner);
      const RECT under{corner.x, corner.y, corner.x + bar.right - bar.left, corner.y + bar.bottom - bar.top};
      for (const DrawnText& t : texts)
        EXPECT_FALSE(t.rect.left < under.right && under.left < t.rect.right && t.rect.top < under.bottom &&
                     under.top < t.rect.bottom)
            << "under the scroll bar: " << Describe(t);
    }
    EXPECT_TRUE(desk->SavePng(made.shown, folder + "/texts_" + c.name + ".png"));
    made.owner->DestroyWindow();
  }
  levels.reset();
  indexTicks.reset();
}

// The chart painters' texts, drawn onto pictures of their windows' sizes.
TEST_F(PanelTexts, ChartTextsWholeAndApartWithTheLongestValues) {
  struct PictureCase {
    const char* name;
    std::function<std::vector<DrawnText>()> draw;
  };
  const PictureCase cases[] = {
      {"stock page minute chart, volume axes", [] { return MinuteVolumeAxes(kMinuteLayoutFull, 800, 480, 5); }},
      {"pop-up quote minute chart, volume axes", [] { return MinuteVolumeAxes(kMinuteLayoutCompact, 300, 200, 3); }},
      {"pop-up quote K-line titles", [] { return KLineTitles(300, 200); }},
      // The tactical board's index chart: the right column's 256 pixels.
      {"tactical board index chart, time axis", [] { return MinuteTimeAxis(kMinuteLayoutPriceVolume, 256, 230); }},
      {"stock page minute chart, time axis", [] { return MinuteTimeAxis(kMinuteLayoutFull, 800, 480); }},
      {"minute chart order totals title, 224-pixel strip", [] { return OrderTotalsTitle(224, 480); }},
      {"stock page minute chart, order totals title", [] { return OrderTotalsTitle(652, 480); }},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DrawnText> texts = c.draw();
    EXPECT_GE(texts.size(), 2u) << "the painter drew its texts";
    std::string all;
    for (const DrawnText& t : texts) all += Describe(t) + " ";
    for (const std::string& fault : Faults(texts, false)) ADD_FAILURE() << fault << "\n  among " << all;
  }
}

}  // namespace

}  // namespace panel_texts_test
