# Hong Kong's pages are filled as an A share's are. 港 股▼ → 港股主板 (sorted
# by code), row 2 (00002 中电控股) and Enter: the name strip at the top of
# the page's right-hand column (270 pixels wide for market 3) names the
# row's stock and the minute chart is drawn, within the waits an A share's
# page gets; "00002" ↵ in the keyboard search shows the same strip. "00001"
# ↵ shows the strip of 长和, row 1 of the board, and Enter its K-line.
# 港股指数, row 1 (HSI 恒生指数) and Enter opens 大盘分析 on the index, its
# strip and its minute chart drawn.

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
RIGHT_W=270
stock_chart

step "main-board"
show_quote_table
board_from_menu 8 0 3   # 港 股▼ → 港股主板
shot main-board
enter_row 2 ROW_2
shot row-2
keys Escape
wait_for 30 "港股主板 again after Esc" quote_table_shown
enter_row 1 ROW_1
shot row-1
[[ "$ROW_1" != "$ROW_2" ]] || die "rows 1 and 2 of 港股主板 show the same name strip"

step "search"
show_quote_table
open_by_search 00002
wait_for 30 "00002's page with row 2's strip (中电控股)" strip_is "$ROW_2"
wait_for 30 "00002's minute chart" minute_chart_shown
open_by_search 00001
wait_for 30 "00001's page with row 1's strip (长和)" strip_is "$ROW_1"
wait_for 30 "00001's minute chart" minute_chart_shown
shot search-00001
# Enter goes from the minute chart to the K-line (its period labels drawn)
# and back; the next page opens on the chart shown last.
keys Return
wait_for 30 "00001's K-line in the minute chart's place" eval '! minute_chart_shown && labels_drawn'
strip_is "$ROW_1" || die "the K-line of 00001 names another stock"
shot kline-00001
keys Return
wait_for 30 "00001's minute chart again after Enter" minute_chart_shown

step "index"
show_quote_table
board_from_menu 8 2 3   # 港 股▼ → 港股指数
shot index-table
enter_row 1 INDEX
tab_shown 2 || die "Enter on 港股指数's row 1 opened no 大盘分析 tab"
[[ "$INDEX" != "$ROW_1" && "$INDEX" != "$ROW_2" ]] || die "恒生指数's strip looks like a stock's"
shot index
keys Escape
