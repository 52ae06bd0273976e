// The command codes the main frame carries out (CMainFrame::RunCodeCommand)
// and the keyboard wizard offers: one table for both, so that the delivered
// code dictionary (tools/simbroker/dbtool) holds exactly the codes the frame
// knows, each as a row of market 0 and type 0 with the name the wizard lists.
#pragma once

#include <string>
#include <vector>

namespace command_codes {

// Compared as texts first: each posts its key to the main window.
struct ExactCode {
  const char* code;
  int key;  // WM_KEY_COMMAND value (frame_messages.h)
  const char* name;
};
inline constexpr ExactCode kExact[] = {{"09", 40120, "深度F9"},
                                       {"03", 40114, "上证指数"},
                                       {"04", 40115, "深证成指"},
                                       {"06", 40117, "自选股"},
                                       {"05", 40124, "分时K线切换"}};

// Every other code by its decimal value.
struct TableCode {
  int code;
  int tableCode;
  int flag;  // 1: as a ranking
  const char* name;
};
inline constexpr TableCode kTables[] = {
    {0, 1003, 0, "中小板"},          {1, 1001, 0, "上证A股"},         {2, 2001, 0, "上证B股"},
    {3, 1002, 0, "深证A股"},         {4, 2002, 0, "深证B股"},         {9, 1004, 0, "创业板"},
    {60, 1000, 1, "全部A股涨幅排名"}, {61, 1001, 1, "上证A股涨幅排名"}, {62, 2001, 1, "上证B股涨幅排名"},
    {63, 1002, 1, "深证A股涨幅排名"}, {64, 2002, 1, "深证B股涨幅排名"}, {611, 1003, 1, "中小板涨幅排名"},
    {612, 1004, 1, "创业板涨幅排名"}};

// 21 and 23: flash buy and sell.
inline constexpr int kFlashBuy = 21;
inline constexpr int kFlashSell = 23;

// 80 to 90: the ranking page of a board.
inline constexpr int kFirstBoardCode = 80;
struct BoardCode {
  int board;
  const char* name;
};
inline constexpr BoardCode kBoards[] = {{1101, "全部A股综合排名"},  {1102, "上证A股综合排名"},
                                        {1108, "上证B股综合排名"},  {1103, "深证A股综合排名"},
                                        {1109, "深证B股综合排名"},  {160103, "上证债券综合排名"},
                                        {160104, "深证债券综合排名"}, {3105, "上证基金综合排名"},
                                        {3106, "深证基金综合排名"}, {1105, "中小板综合排名"},
                                        {1106, "创业板综合排名"}};

// 91 to 98: a K-line period.
inline constexpr int kFirstPeriodCode = 91;
struct PeriodCode {
  int period;
  const char* name;
};
inline constexpr PeriodCode kPeriods[] = {{34, "1分钟K线"},  {35, "5分钟K线"}, {36, "15分钟K线"},
                                          {37, "30分钟K线"}, {38, "60分钟K线"}, {33, "日K线"},
                                          {39, "周K线"},     {40, "月K线"}};

struct Named {
  std::string code;
  std::string name;
};

// Every command code as typed, with its name.
inline std::vector<Named> AllCommandCodes() {
  std::vector<Named> all;
  for (const ExactCode& e : kExact) all.push_back({e.code, e.name});
  for (const TableCode& t : kTables) all.push_back({std::to_string(t.code), t.name});
  all.push_back({std::to_string(kFlashBuy), "闪电买入"});
  all.push_back({std::to_string(kFlashSell), "闪电卖出"});
  int code = kFirstBoardCode;
  for (const BoardCode& b : kBoards) all.push_back({std::to_string(code++), b.name});
  code = kFirstPeriodCode;
  for (const PeriodCode& p : kPeriods) all.push_back({std::to_string(code++), p.name});
  return all;
}

}  // namespace command_codes
