# 大盘分析 shows the index's own charts over a stock page left on 周期共振 or
# 分时成交: the page keeps the tab for the index, whose tab bar has four
# tabs (K线图, 分时图, 分时成交, 周期共振), and highlights it. The cycle
# view's first chart names its stock in yellow at its top left ("招商银行
# (600036)"):
#   shanghai: 600036 → 周期共振 → F4 (大盘分析): the cycle view names another
#     stock than 招商银行, as the index's own 周期共振 tab (a click on it)
#     does, with the same tab highlighted;
#   shenzhen: 00700 → 周期共振 → a double click on 深证 in the status bar:
#     the same, for 深证成指;
#   ticks: 600036 → 分时成交 → F4: the full tick list shown and the tab
#     column as a click on the index's 分时成交 leaves it;
#   f1: 上证指数 (F3) → F1: the index's own 分时成交 (its third tab, where a
#     stock's is its fifth), highlighted as a click leaves it, with the full
#     tick list and the index's trades in it;
#   index-cycle: 上证指数 → 周期共振 → F4: the next index keeps the tab, its
#     cycle view named 深证成指 as after the shanghai step's F4, and the
#     same tab highlighted.
# At the end the stock page is back on 分时图, the tab a session starts it on.
source "$STAGE_LIB/chart.sh"
read -r px py pw ph < <(page_area)

# Looks kept as pictures: the cycle view's title and the tab column.
# The cycle view covers the page right of the 22-pixel tab column; its first
# chart (today's minutes) lies 4 pixels in and draws its stock's name and
# code in yellow 74 pixels right of its left edge, in its top 15 rows (the
# chart's lines may cross them). The tab column draws the chosen tab's
# picture on top of the others (a tab repainted alone after a click and the
# column painted whole differ in a few pixels where the tabs overlap).
looks="$WORK_DIR/cycle-view-looks"
mkdir -p "$looks"
title_x=$((px + 22 + 4 + 74)) title_y=$((py + 4))
title_now() {
  screen_area "$title_x" "$title_y" 240 15 | convert miff:- -fuzz 20% -fill white -opaque '#FFFF00' \
    -fill black +opaque white "png:$1"
}
title_drawn() { (($(pixels_near "$title_x" "$title_y" 240 15 '#FFFF00') >= 40)); }
tabs_now() { region_save "$px" "$py" 22 $((98 * 6)) "$1"; }
# keep WHAT NAME: WHAT (title or tabs) once two looks in a row are alike,
# kept as NAME; like WHAT NAME: WHAT looks now as NAME was kept. (The
# names of keep's own variables are not wait_for's, which its check sees.)
keep() {
  local kept_what=$1 kept_name=$2
  "${kept_what}_now" "$looks/$kept_name.png"
  settled() {
    "${kept_what}_now" "$looks/now.png"
    regions_alike "$looks/now.png" "$looks/$kept_name.png" && return 0
    mv "$looks/now.png" "$looks/$kept_name.png"
    return 1
  }
  wait_for 60 "the $kept_what to settle" settled
}
like() { "${1}_now" "$looks/now.png" && regions_alike "$looks/now.png" "$looks/$2.png"; }
# The full tick list: a red row right across under its header (20 pixels
# down), from the tab column to the right-hand column. Its top row is the
# tab bar's bottom row as well (the pages start a row above the bar's end),
# which shows the list's red or the bar's blue line, whichever of the two
# windows lies above: not looked at.
tick_list_shown() {
  local w=$((pw - 22 - $(right_w)))
  (($(pixels_near $((px + 22)) $((py + 20)) "$w" 1 '#FF0000') >= w * 98 / 100))
}

# open_on_chart CODE: the stock's page opened by the keyboard search, on a
# chart (the index page was left on K线图, so the stock's K-line).
open_on_chart() {
  open_stock "$1"
  stock_chart
  wait_for 60 "the page of $1 on a chart" eval 'labels_drawn || minute_chart_shown'
}

# on_cycle: the stock's page on 周期共振, its title kept as stock.
on_cycle() {
  stock_tab 5
  wait_for 60 "the cycle view's title" title_drawn
  keep title stock
}

# index_cycle_carried WHAT: the cycle view names another stock than the
# stock's (kept) after WHAT; a click on the index's 周期共振 shows that title
# again and leaves the tab column as it was.
index_cycle_carried() {
  wait_for 60 "the cycle view to name another stock than the stock's after $1" eval 'title_drawn && ! like title stock'
  keep title index
  keep tabs carried
  shot "$2"
  stock_tab 3
  wait_for 60 "the title of the index's own 周期共振" like title index
  keep tabs clicked
  regions_alike "$looks/clicked.png" "$looks/carried.png" ||
    die "the tab carried to the index after $1 was not its 周期共振 highlighted"
}

step "shanghai"
open_on_chart 600036
on_cycle
shot 600036-cycle
keys F4
index_cycle_carried F4 analysis-cycle
# The index's 分时成交, as a click shows it, for the last step.
stock_tab 2
wait_for 60 "the index's full tick list" tick_list_shown
keep tabs index-ticks
stock_tab 0

step "shenzhen"
RIGHT_W=270
open_on_chart 00700
RIGHT_W=""
on_cycle
shot 00700-cycle
double_click $((CLIENT_X + 480)) $((CLIENT_Y + CLIENT_H - STATUS_HEIGHT / 2))
index_cycle_carried "a double click on 深证" shenzhen-cycle
stock_tab 0

step "ticks"
open_on_chart 600036
stock_tab 4
wait_for 60 "600036's full tick list" tick_list_shown
keys F4
wait_for 60 "the index's 分时成交 highlighted after F4" like tabs index-ticks
wait_for 60 "the full tick list on 大盘分析" tick_list_shown
shot analysis-ticks
stock_tab 0

step "f1"
strip=$(name_strip)
keys F3
wait_for 60 "another index's page (上证指数) after F3" strip_is_not "$strip"
keys F1
wait_for 60 "the index's 分时成交 highlighted after F1" like tabs index-ticks
wait_for 60 "the full tick list after F1" tick_list_shown
# Its first rows hold the index's trades.
wait_for 60 "the index's trades in the full tick list" area_has_text $((px + 24)) $((py + 22)) 196 48
shot analysis-f1

step "index-cycle"
stock_tab 3
wait_for 60 "上证指数's cycle view" eval 'title_drawn && ! like title index'
keep tabs index-cycle
regions_alike "$looks/index-cycle.png" "$looks/clicked.png" || die "上证指数's 周期共振 not highlighted after a click"
keys F4
wait_for 60 "深证成指's cycle view after F4 (its title as the shanghai step's)" like title index
wait_for 60 "周期共振 highlighted after F4" like tabs clicked
shot analysis-cycle-f4
stock_tab 0

step "tab-back"
stock_page_tab_back
