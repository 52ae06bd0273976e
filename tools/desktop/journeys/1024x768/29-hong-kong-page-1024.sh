# At 1024×768 a Hong Kong stock's page is filled as on the full screen:
# 港 股▼ → 港股主板, row 2 (00002 中电控股) and Enter shows the name strip
# at the top of the 270-pixel right-hand column and the minute chart.

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
RIGHT_W=270
stock_chart

step "row-2"
show_quote_table
board_from_menu 8 0 3   # 港 股▼ → 港股主板
enter_row 2 ROW_2
shot row-2
keys Escape
