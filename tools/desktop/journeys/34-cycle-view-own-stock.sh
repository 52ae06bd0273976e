# 大盘分析 shows the index's own charts over a stock page left on 周期共振 or
# 分时成交: the page keeps the tab for the index, whose tab bar has four
# tabs (K线图, 分时图, 分时成交, 周期共振), and highlights it. The cycle
# view's first chart names its stock in yellow at its top left ("招商银行
# (600036)"):
#   shanghai: 600036 → 周期共振 → F4 (大盘分析): the cycle view names another
#     stock than 招商银行, the one the index's own 周期共振 tab (a click on
#     it) names, with the same tab highlighted;
#   shenzhen: 00700 → 周期共振 → a double click on 深证 in the status bar:
#     the same, for 深证成指;
#   ticks: 600036 → 分时成交 → F4: the full tick list shown and the tab
#     column as a click on the index's 分时成交 leaves it.
# At the end the stock page is back on K线图.
source "$STAGE_LIB/chart.sh"
read -r px py pw ph < <(page_area)

# The cycle view covers the page right of the 22-pixel tab column; its first
# chart (today's minutes) lies 4 pixels in and draws its stock's name and
# code in yellow 74 pixels right of its left edge, in its top 15 rows.
title_x=$((px + 22 + 4 + 74)) title_y=$((py + 4))
cycle_title() {
  screen_area "$title_x" "$title_y" 240 15 | convert miff:- -fuzz 20% -fill white -opaque '#FFFF00' \
    -fill black +opaque white rgb:- | md5sum | cut -d' ' -f1
}
title_drawn() { (($(pixels_near "$title_x" "$title_y" 240 15 '#FFFF00') >= 40)); }
# title_other LOOK: a title is drawn, and it is not LOOK.
title_other() { title_drawn && [[ "$(cycle_title)" != "$1" ]]; }
# The tab column as drawn, the chosen tab's picture on top of the others:
# tabs_save NAME keeps its look once it settles, as $looks/NAME.png;
# tabs_other NAME: it looks otherwise now. (A tab repainted alone after a
# click and the column painted whole differ in a few pixels where the tabs
# overlap.)
looks="$WORK_DIR/cycle-view-looks"
mkdir -p "$looks"
tabs_now() { region_save "$px" "$py" 22 $((98 * 6)) "$looks/$1.png"; }
tabs_save() {
  tabs_now "$1"
  tabs_settled() {
    tabs_now now
    regions_alike "$looks/now.png" "$looks/$1.png" && return 0
    mv "$looks/now.png" "$looks/$1.png"
    return 1
  }
  wait_for 30 "the tab column to settle" tabs_settled "$1"
}
tabs_other() { tabs_now now && ! regions_alike "$looks/now.png" "$looks/$1.png"; }
# The full tick list: red rows right across its top and under its header
# (20 pixels down), from the tab column to the right-hand column.
tick_list_shown() {
  local w=$((pw - 22 - $(right_w)))
  (($(pixels_near $((px + 22)) "$py" "$w" 1 '#FF0000') >= w * 98 / 100)) &&
    (($(pixels_near $((px + 22)) $((py + 20)) "$w" 1 '#FF0000') >= w * 98 / 100))
}

# open_on_chart CODE: the stock's page opened by the keyboard search, on a
# chart (the index page was left on K线图, so the stock's K-line).
open_on_chart() {
  open_stock "$1"
  stock_chart
  wait_for 60 "the page of $1 on a chart" eval 'labels_drawn || minute_chart_shown'
}

# on_cycle NAME: the stock's page on 周期共振; its title's look in NAME.
on_cycle() {
  stock_tab 5
  wait_for 60 "the cycle view's title" title_drawn
  settled_look "$1" cycle_title "the cycle view's title"
}

# index_tab_agrees TAB TITLE: a click on the index's tab TAB leaves the tab
# column as it was (its look kept as carried) and, for 周期共振, the cycle
# view's title (TITLE).
index_tab_agrees() {
  local tab=$1 title=$2 now
  stock_tab "$tab"
  if [[ -n "$title" ]]; then
    wait_for 60 "the cycle view's title after a click on the index's 周期共振" title_drawn
    settled_look now cycle_title "the cycle view's title"
    [[ "$now" == "$title" ]] || die "the cycle view named another stock than the index's own 周期共振 does"
  fi
  tabs_save clicked
  regions_alike "$looks/clicked.png" "$looks/carried.png" ||
    die "the tab carried to the index was not its tab $tab highlighted"
}

step "shanghai"
open_on_chart 600036
on_cycle stock_title
shot 600036-cycle
keys F4
wait_for 60 "the cycle view to name another stock than 招商银行 after F4" title_other "$stock_title"
settled_look index_title cycle_title "the index's cycle title"
tabs_save carried
shot analysis-cycle
index_tab_agrees 3 "$index_title"
stock_tab 0

step "shenzhen"
RIGHT_W=270
open_on_chart 00700
on_cycle stock_title
RIGHT_W=""
shot 00700-cycle
xdotool mousemove $((CLIENT_X + 480)) $((CLIENT_Y + CLIENT_H - STATUS_HEIGHT / 2)) click --repeat 2 --delay 80 1
wait_for 60 "the cycle view to name another stock than 腾讯控股 after a double click on 深证" \
  title_other "$stock_title"
settled_look index_title cycle_title "the index's cycle title"
tabs_save carried
shot shenzhen-cycle
index_tab_agrees 3 "$index_title"
stock_tab 0

step "ticks"
open_on_chart 600036
stock_tab 4
wait_for 60 "600036's full tick list" tick_list_shown
tabs_save stock
keys F4
wait_for 60 "the index's tab column after F4" tabs_other stock
tabs_save carried
tick_list_shown || die "no full tick list on 大盘分析 after F4 on 分时成交"
shot analysis-ticks
index_tab_agrees 2 ""
tick_list_shown || die "no full tick list on the index's 分时成交"
stock_tab 0

step "first-tab"
stock_page_first_tab
