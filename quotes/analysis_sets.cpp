#include "quotes/analysis_sets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "controls/grid_ctrl.h"
#include "foundation/text_codec.h"
#include "quotes/quote_formats.h"

namespace {

enum class Text : uint8_t { RowNumber, None, Code, Name, Price, Percent, Volume, VolumeNoDash, Share, Ddx, Count,
                            PerMille, PerTenThousand };
enum class Paint : uint8_t { Flat, Stock, Reference, BySign, Fixed };

constexpr UINT kRight = 0x26;
constexpr UINT kCentre = 0x25;
constexpr UINT kRightEllipsis = 0x8026;
constexpr int kNumberFlag = 2;   // sortable as the 序号 flag says

struct Column {
  const char16_t* header;
  int width;
  int sortable;      // 0, 1 or kNumberFlag
  Text text;
  int field;
  Paint paint;
  int paintField;
  COLORREF fixed;
  int localField;    // 0: none
};

// The four fixed columns.
#define FIXED_COLUMNS                                                          \
  {u"序号", 40, kNumberFlag, Text::RowNumber, 0, Paint::Flat, 0, 0, 0},        \
      {u"", 20, 0, Text::None, 0, Paint::Flat, 0, 0, 0},                       \
      {u"代码", 80, 1, Text::Code, 0, Paint::Stock, 0, 0, 0},                  \
      {u"名称", 90, 0, Text::Name, 0, Paint::Stock, 0, 0, 0}

const Column kFundFlow[] = {
    FIXED_COLUMNS,
    {u"最新", 70, 1, Text::Price, 8, Paint::Reference, 8, 0, 8},
    {u"涨幅", 80, 1, Text::Percent, 34, Paint::Reference, 8, 0, 34},
    {u"主力净流入", 120, 1, Text::Volume, 879, Paint::BySign, 879, 0, 879},
    {u"净额", 80, 1, Text::VolumeNoDash, 855, Paint::BySign, 855, 0, 855},
    {u"占比", 80, 0, Text::Share, 855, Paint::BySign, 855, 0, 0},
    {u"净额", 80, 1, Text::VolumeNoDash, 861, Paint::BySign, 861, 0, 861},
    {u"占比", 80, 0, Text::Share, 861, Paint::BySign, 861, 0, 0},
    {u"净额", 80, 1, Text::VolumeNoDash, 867, Paint::BySign, 867, 0, 867},
    {u"占比", 80, 0, Text::Share, 867, Paint::BySign, 867, 0, 0},
    {u"净额", 80, 1, Text::VolumeNoDash, 873, Paint::BySign, 873, 0, 873},
    {u"占比", 80, 0, Text::Share, 873, Paint::BySign, 873, 0, 0},
    {u"5日主力净流入", 120, 0, Text::VolumeNoDash, 5073, Paint::BySign, 5073, 0, 0},
    {u"10日主力净流入", 120, 0, Text::VolumeNoDash, 5074, Paint::BySign, 5074, 0, 0},
};

const Column kPeriodStats[] = {
    FIXED_COLUMNS,
    {u"最新", 70, 1, Text::Price, 8, Paint::Reference, 8, 0, 8},
    {u"涨幅", 80, 1, Text::Percent, 34, Paint::BySign, 34, 0, 34},
    {u"3日DDX", 80, 1, Text::Ddx, 800, Paint::BySign, 800, 0, 800},
    {u"5日DDX", 100, 1, Text::Ddx, 5043, Paint::BySign, 5043, 0, 5043},
    {u"60日DDX", 100, 1, Text::Ddx, 5047, Paint::BySign, 5047, 0, 5047},
    {u"5日涨幅", 100, 1, Text::Percent, 5005, Paint::BySign, 5005, 0, 5005},
    {u"5日换手", 100, 1, Text::Percent, 5006, Paint::Fixed, 0, kQuoteVolume, 5006},
    {u"5日累计成交量 ", 120, 1, Text::Volume, 5009, Paint::Fixed, 0, kQuoteCode, 5009},
    {u"10日涨幅", 100, 1, Text::Percent, 5010, Paint::BySign, 5010, 0, 5010},
    {u"10日换手", 100, 1, Text::Percent, 5011, Paint::Fixed, 0, kQuoteVolume, 5011},
    {u"10日累计成交量 ", 120, 1, Text::Volume, 5014, Paint::Fixed, 0, kQuoteCode, 5014},
    {u"60日涨幅", 100, 1, Text::Percent, 5025, Paint::BySign, 5025, 0, 5025},
    {u"60日换手", 100, 1, Text::Percent, 5026, Paint::Fixed, 0, kQuoteVolume, 5026},
    {u"60日累计成交量 ", 120, 1, Text::Volume, 5029, Paint::Fixed, 0, kQuoteCode, 5029},
};

const Column kPositionRanking[] = {
    FIXED_COLUMNS,
    {u"现价", 70, 1, Text::Price, 8, Paint::Reference, 8, 0, 8},
    {u"涨幅", 80, 1, Text::Percent, 34, Paint::Reference, 8, 0, 34},
    {u"增仓占比", 100, 1, Text::PerMille, 809, Paint::BySign, 809, 0, 809},
    {u"排名", 80, 1, Text::Count, 810, Paint::BySign, 810, 0, 810},
    {u"排名变化", 100, 1, Text::Count, 811, Paint::BySign, 811, 0, 811},
    {u"涨幅", 80, 1, Text::Percent, 5005, Paint::BySign, 5005, 0, 5005},
    {u"增仓占比", 100, 1, Text::PerTenThousand, 5079, Paint::BySign, 5079, 0, 5079},
    {u"排名", 80, 1, Text::Count, 5082, Paint::BySign, 5082, 0, 5082},
    {u"排名变化", 100, 1, Text::Count, 5085, Paint::BySign, 5085, 0, 5085},
    {u"涨幅", 80, 1, Text::Percent, 5010, Paint::BySign, 5010, 0, 5010},
    {u"增仓占比", 100, 1, Text::PerTenThousand, 5080, Paint::BySign, 5080, 0, 5080},
    {u"排名", 80, 1, Text::Count, 5083, Paint::BySign, 5083, 0, 5083},
    {u"排名变化", 100, 1, Text::Count, 5086, Paint::BySign, 5086, 0, 5086},
    // No header and no cells: one more step of the horizontal scroll range.
    {u"", 0, 0, Text::None, 0, Paint::Flat, 0, 0, 0},
};

#undef FIXED_COLUMNS

const AnalysisHeader kFundFlowGroups[] = {
    {u"", 40, kRight, 0},         {u"", 20, kCentre, 0},   {u"", 80, kRightEllipsis, 0},
    {u"", 90, kRightEllipsis, 0}, {u"", 150, kCentre, 0},  {u"每日23：00更新", 120, kCentre, 0},
    {u"超大单", 160, kCentre, 0}, {u"大单", 160, kCentre, 0}, {u"中单", 160, kCentre, 0},
    {u"小单", 160, kCentre, 0},   {u"", 240, kCentre, 0},
};

const AnalysisHeader kPositionGroups[] = {
    {u"", 40, kRight, 0},          {u"", 20, kCentre, 0},
    {u"", 80, kRightEllipsis, 0},  {u"", 90, kRightEllipsis, 0},
    {u"", 150, kRightEllipsis, 0}, {u"每日23：00更新", 100, kCentre, 0},
    {u"日增仓排名", 260, kCentre, 0}, {u"5日增仓排名", 360, kCentre, 0},
    {u"10日增仓排名", 360, kCentre, 0},
};

struct Set {
  const Column* columns;
  int count;
};

Set SetOf(int mode) {
  switch (mode) {
    case kModeFundFlow: return {kFundFlow, static_cast<int>(std::size(kFundFlow))};
    case kModePeriodStats: return {kPeriodStats, static_cast<int>(std::size(kPeriodStats))};
    case kModePositionRanking: return {kPositionRanking, static_cast<int>(std::size(kPositionRanking))};
    default: return {nullptr, 0};
  }
}

const Column* ColumnOf(int mode, int column) {
  const Set set = SetOf(mode);
  return column >= 0 && column < set.count ? &set.columns[column] : nullptr;
}

UINT FormatOf(int column) {
  if (column == 1) return kCentre;
  if (column == 2 || column == 3) return kRightEllipsis;
  return kRight;
}

// The integer value of an analysis field; 0 for ids the sets do not read.
int64_t IntegerField(const QuoteRecord& r, int field) {
  switch (field) {
    case 34: return r.changePercent;
    case 809: return r.positionShare1Day;
    case 810: return r.positionPlace1Day;
    case 811: return r.placeChange1Day;
    case 855: return r.superLargeNetAmount;
    case 861: return r.largeNetAmount;
    case 867: return r.mediumNetAmount;
    case 873: return r.smallNetAmount;
    case 879: return r.mainNetInflow;
    case 5005: return r.fiveDayChange;
    case 5006: return r.fiveDayTurnover;
    case 5009: return r.fiveDayVolume;
    case 5010: return r.tenDayChange;
    case 5011: return r.tenDayTurnover;
    case 5014: return r.tenDayVolume;
    case 5025: return r.sixtyDayChange;
    case 5026: return r.sixtyDayTurnover;
    case 5029: return r.sixtyDayVolume;
    case 5073: return r.fiveDayMainNetInflow;
    case 5074: return r.tenDayMainNetInflow;
    case 5079: return r.positionShare5Day;
    case 5080: return r.positionShare10Day;
    case 5082: return r.positionPlace5Day;
    case 5083: return r.positionPlace10Day;
    case 5085: return r.placeChange5Day;
    case 5086: return r.placeChange10Day;
    case 5500: return r.field5500;
    default: return 0;
  }
}

double FieldValue(const QuoteRecord& r, int field) {
  switch (field) {
    case 4: return r.previousClose;
    case 8: return r.lastPrice;
    case 800: return r.threeDayDdx;
    case 5043: return r.fiveDayDdx;
    case 5047: return r.sixtyDayDdx;
    default: return static_cast<double>(IntegerField(r, field));
  }
}

int Ascii(const char* text, char16_t* out, int outSize) {
  int n = 0;
  for (; text[n] && n < outSize - 1; ++n) out[n] = static_cast<char16_t>(static_cast<unsigned char>(text[n]));
  out[n] = 0;
  return n;
}

// A zero-ended UTF-8 field of at most size bytes, after an optional blank.
void Utf8Cell(bool blank, const char* text, int size, char16_t* out, int outSize) {
  std::memset(out, 0, static_cast<size_t>(outSize) * sizeof(char16_t));
  int n = 0;
  if (blank && outSize > 1) out[n++] = u' ';
  const int bytes = static_cast<int>(strnlen(text, static_cast<size_t>(size)));
  const int room = outSize - 1 - n;
  if (room > 0) Utf8ToUtf16(text, bytes, reinterpret_cast<WCHAR*>(out + n), room * 2);
}

void Percentage(double value, char16_t* out, int outSize) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f%%", value);
  Ascii(text, out, outSize);
}

}  // namespace

int AnalysisColumnCount(int mode) { return SetOf(mode).count; }

AnalysisHeader AnalysisColumnHeader(int mode, int column, bool numberSortable) {
  const Column* c = ColumnOf(mode, column);
  if (!c) return {u"", 0, kRight, 0};
  const BYTE sortable = c->sortable == kNumberFlag ? (numberSortable ? 1 : 0) : static_cast<BYTE>(c->sortable);
  return {c->header, c->width, FormatOf(column), sortable};
}

int AnalysisGroupCount(int mode) {
  if (mode == kModeFundFlow) return static_cast<int>(std::size(kFundFlowGroups));
  if (mode == kModePositionRanking) return static_cast<int>(std::size(kPositionGroups));
  return 0;
}

AnalysisHeader AnalysisGroupCell(int mode, int index) {
  if (index < 0 || index >= AnalysisGroupCount(mode)) return {u"", 0, kCentre, 0};
  return mode == kModeFundFlow ? kFundFlowGroups[index] : kPositionGroups[index];
}

void SetAnalysisHeaders(CGridCtrl* grid, int mode, bool numberSortable) {
  const int count = AnalysisColumnCount(mode);
  grid->SetColumnCount(count);
  for (int c = 0; c < count; ++c) {
    const AnalysisHeader h = AnalysisColumnHeader(mode, c, numberSortable);
    grid->SetCell(0, c, reinterpret_cast<LPCWSTR>(h.text), kQuoteHeader, h.format, 0);
    grid->SetColumnWidth(c, h.width);
    grid->SetColumnSortable(c, h.sortable);
  }
  const int groups = AnalysisGroupCount(mode);
  if (groups > 0) {
    grid->SetGroupCount(groups);
    for (int g = 0; g < groups; ++g) {
      const AnalysisHeader cell = AnalysisGroupCell(mode, g);
      grid->SetGroupCell(g, reinterpret_cast<LPCWSTR>(cell.text), kQuoteHeader, cell.format, 0);
      grid->SetGroupWidth(g, cell.width);
    }
  }
  grid->SetKeyColumn(2);
  grid->SetColumnFlash(4, 1);
}

void FormatAnalysisCell(int mode, int column, const QuoteRecord& r, int number, bool own, char16_t* out,
                        int outSize, COLORREF* color) {
  if (!out || outSize <= 0) return;
  out[0] = 0;
  const Column* c = ColumnOf(mode, column);
  if (!c) {
    if (color) *color = kQuoteFlat;
    return;
  }
  char text[64];
  switch (c->text) {
    case Text::RowNumber: Ascii(std::to_string(number).c_str(), out, outSize); break;
    case Text::None: break;
    case Text::Code: Utf8Cell(true, r.key.code, sizeof r.key.code, out, outSize); break;
    case Text::Name: Utf8Cell(false, r.key.name, sizeof r.key.name, out, outSize); break;
    case Text::Price: FormatPriceCell(FieldValue(r, c->field), r.key.decimals, out, outSize); break;
    case Text::Percent: FormatPercentCell(IntegerField(r, c->field), out, outSize); break;
    case Text::Volume: FormatVolumeCell(IntegerField(r, c->field), out, outSize); break;
    case Text::VolumeNoDash: {
      const int64_t v = IntegerField(r, c->field);
      if (v == 0) Ascii("0", out, outSize);
      else FormatVolumeCell(v, out, outSize);
      break;
    }
    case Text::Share: {
      const int64_t base = IntegerField(r, 5500);
      if (base == 0) Ascii("-", out, outSize);
      else Percentage(static_cast<double>(IntegerField(r, c->field)) * 100.0 / static_cast<double>(base), out, outSize);
      break;
    }
    case Text::Ddx: {
      // Zero has no sign, also a small negative value that rounds to it.
      std::snprintf(text, sizeof text, "%.3f", FieldValue(r, c->field));
      Ascii(std::strcmp(text, "-0.000") == 0 ? "0.000" : text, out, outSize);
      break;
    }
    case Text::Count:
      std::snprintf(text, sizeof text, "%d", static_cast<int>(IntegerField(r, c->field)));
      Ascii(text, out, outSize);
      break;
    case Text::PerMille: Percentage(static_cast<double>(IntegerField(r, c->field)) / 1000.0, out, outSize); break;
    case Text::PerTenThousand:
      Percentage(static_cast<double>(IntegerField(r, c->field)) / 10000.0, out, outSize);
      break;
  }
  COLORREF k = kQuoteFlat;
  switch (c->paint) {
    case Paint::Flat: k = kQuoteFlat; break;
    case Paint::Stock: k = own ? kQuoteOwnStock : kQuoteCode; break;
    case Paint::Reference: k = QuoteColorAgainst(FieldValue(r, c->paintField), FieldValue(r, 4)); break;
    case Paint::BySign: k = QuoteColorBySign(FieldValue(r, c->paintField)); break;
    case Paint::Fixed: k = c->fixed; break;
  }
  if (color) *color = k;
}

void FillAnalysisRow(CGridCtrl* grid, int mode, const QuoteRecord& record, int dataRow, bool own, int number) {
  char16_t text[64];
  const int count = AnalysisColumnCount(mode);
  for (int column = 0; column < count; ++column) {
    const Column* c = ColumnOf(mode, column);
    if (c->text == Text::None) continue;
    COLORREF color = kQuoteFlat;
    FormatAnalysisCell(mode, column, record, number, own, text, 64, &color);
    grid->SetCell(dataRow + 1, column, reinterpret_cast<LPCWSTR>(text), color, FormatOf(column), 0);
  }
}

// The sort tables reach past the sets' columns; the ids are sent as the
// server defines them.
int FundFlowSortKey(int column) {
  switch (column) {
    case 2: return 1;
    case 4: return 8;
    case 5: return 34;
    case 6: return 879;
    case 7: return 853;
    case 8: return 854;
    case 9: case 10: return 855;
    case 11: return 859;
    case 12: return 860;
    case 13: case 14: return 861;
    case 15: return 865;
    case 16: return 866;
    case 17: case 18: return 867;
    case 19: return 871;
    case 20: return 872;
    case 21: case 22: return 873;
    default: return 0;
  }
}

int PeriodStatsSortKey(int column) {
  static const int kKeys[] = {0, 0, 1, 0, 8, 34, 800, 801, 802, 5043, 5049, 5047, 5053, 808, 807};
  return column >= 0 && column < static_cast<int>(std::size(kKeys)) ? kKeys[column] : 0;
}

int PositionRankingSortKey(int column) {
  static const int kKeys[] = {0,    0,    1,    0,    8,    34,   809,  810,  811,  5000, 5078,
                              5081, 5084, 5005, 5079, 5082, 5085, 5010, 5080, 5083, 5086};
  return column >= 0 && column < static_cast<int>(std::size(kKeys)) ? kKeys[column] : 0;
}

int AnalysisSortKey(int mode, int column) {
  switch (mode) {
    case kModeFundFlow: return FundFlowSortKey(column);
    case kModePeriodStats: return PeriodStatsSortKey(column);
    case kModePositionRanking: return PositionRankingSortKey(column);
    default: return 0;
  }
}

double AnalysisLocalValue(int mode, const QuoteRecord& record, int column) {
  const Column* c = ColumnOf(mode, column);
  if (!c || c->localField == 0) return 0.0;
  return FieldValue(record, c->localField);
}
