// The analysis column sets of the main quote table: fund flow (mode 1),
// period statistics (mode 2) and position ranking (mode 3). Each keeps the
// four fixed columns of the stock sets (序号, blank, 代码, 名称) and then shows
// server statistics of the same records; fund flow and position ranking put
// a group row above the column headers.
//
// Cell kinds beyond the stock sets (quotes/column_sets.h):
//   DDX            "%.3f" of the float, "0.000" for 0
//   share of n     n × 100 / field 5500 as "%.2f%%", "-" when 5500 is 0
//   count          "%d"
//   volume         as the stock sets; "without dash" shows "0" for 0
//   per-mille      value / 1,000 as "%.2f%%"
//   per-10,000     value / 10,000 as "%.2f%%"
//
// Sort ids and local values: a header click in these modes asks the server
// with the mode's own sort table (FundFlowSortKey, PeriodStatsSortKey,
// PositionRankingSortKey), whose ids are the server's and do not always name
// the field a column shows (fund flow column 7 shows field 855 and asks 853).
// The own-stock table orders locally by the field each column shows
// (AnalysisLocalValue). The 3日DDX column stands for field 800 throughout:
// its text, colour, sort id and local value.
#pragma once

#include <cstdint>

#include "marketdata/quote_record.h"
#include "platform/kernel/win_types.h"

class CGridCtrl;

constexpr int kModeFundFlow = 1;
constexpr int kModePeriodStats = 2;
constexpr int kModePositionRanking = 3;

// Columns of a mode's set (0 for modes other than 1-3).
int AnalysisColumnCount(int mode);
// The column's header, width, DrawText format and sortable flag (序号
// sortable when numberSortable).
struct AnalysisHeader {
  const char16_t* text;
  int width;
  UINT format;
  BYTE sortable;
};
AnalysisHeader AnalysisColumnHeader(int mode, int column, bool numberSortable);
// Group cells of a mode (0 for period statistics) and each cell.
int AnalysisGroupCount(int mode);
AnalysisHeader AnalysisGroupCell(int mode, int index);

// Header operations: column count, headers, group row, key column 2, flash
// column 4. The caller has set the row count and posts the scroll range.
void SetAnalysisHeaders(CGridCtrl* grid, int mode, bool numberSortable);
inline void SetFundFlowHeaders(CGridCtrl* grid, bool numberSortable) {
  SetAnalysisHeaders(grid, kModeFundFlow, numberSortable);
}
inline void SetPeriodStatsHeaders(CGridCtrl* grid, bool numberSortable) {
  SetAnalysisHeaders(grid, kModePeriodStats, numberSortable);
}
inline void SetPositionRankingHeaders(CGridCtrl* grid, bool numberSortable) {
  SetAnalysisHeaders(grid, kModePositionRanking, numberSortable);
}

// One cell's text (zero-ended, at most outSize - 1 units) and colour.
void FormatAnalysisCell(int mode, int column, const QuoteRecord& record, int number, bool own, char16_t* out,
                        int outSize, COLORREF* color);
// Row operations: grid data row dataRow from record (column 1 gets no cell).
void FillAnalysisRow(CGridCtrl* grid, int mode, const QuoteRecord& record, int dataRow, bool own, int number);
inline void FillFundFlowRow(CGridCtrl* grid, const QuoteRecord& r, int dataRow, bool own, int number) {
  FillAnalysisRow(grid, kModeFundFlow, r, dataRow, own, number);
}
inline void FillPeriodStatsRow(CGridCtrl* grid, const QuoteRecord& r, int dataRow, bool own, int number) {
  FillAnalysisRow(grid, kModePeriodStats, r, dataRow, own, number);
}
inline void FillPositionRankingRow(CGridCtrl* grid, const QuoteRecord& r, int dataRow, bool own, int number) {
  FillAnalysisRow(grid, kModePositionRanking, r, dataRow, own, number);
}

// The server sort id of a grid column in a mode; 0 for none.
int FundFlowSortKey(int column);
int PeriodStatsSortKey(int column);
int PositionRankingSortKey(int column);
int AnalysisSortKey(int mode, int column);
// The own-stock local value of a grid column in a mode (0 without one).
double AnalysisLocalValue(int mode, const QuoteRecord& record, int column);
