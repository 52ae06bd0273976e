# RSI's periods changed in 修改指标参数 show at once: a stock's K-line with
# RSI chosen under it and the cursor on a bar in the middle of the chart;
# N1 set from 6 to 5 and 关闭: the indicator title names RSI5 and the first
# value at the cursor's bar is the new one, RSI12's and RSI24's stay;
# 恢复缺省 and 关闭 bring back RSI6 with the values it showed. (The same
# journey runs on a 1024 x 768 screen.)

source "$STAGE_LIB/chart.sh"

# The K-line's panes on the screen (the chart's layout with its volume and
# indicator panes, its unit u a fifth of its height less the three title
# rows): the indicator title row (TITLE_Y, 17 pixels high, from 74 pixels
# right of the chart's left edge) and the indicator pane under it.
stock_chart
u=$(((CB - CY - 72) / 5))
TITLE_Y=$((CY + 4 * u + 54 - 17))
TITLE_X=$((CX + 74))
PANE_Y=$((TITLE_Y + 17))
# The cursor's bar: half way across the chart, older than the bars a push
# changes.
CURSOR_X=$(((TITLE_X + CR) / 2))
# The title's items as they are drawn: "RSI6:" and its value (white) first,
# then RSI12 (yellow) and RSI24 (magenta). look: one look at the title row,
# kept as three digests: its first label (four characters: LABEL), its white
# item (FIRST) and the two others (REST).
look() {
  local row="$WORK_DIR/rsi-title.miff"
  screen_area "$TITLE_X" "$TITLE_Y" 360 17 >"$row" || return 1
  LABEL=$(convert "$row" -crop 26x17+0+0 +repage rgb:- | md5sum | cut -d' ' -f1)
  only() { convert "$row" -fuzz 20% -fill black +opaque "$1" rgb:- | md5sum | cut -d' ' -f1; }
  FIRST=$(only '#FFFFFF')
  REST="$(only '#FFFF00')-$(only '#FF00FF')"
}
title_white() { (($(pixels_near "$TITLE_X" "$TITLE_Y" 60 17 '#FFFFFF') > 20)); }
# settled NAME: the title looks the same in two looks in a row; keeps its
# digests in NAME_label, NAME_first and NAME_rest.
settled() {
  local name=$1 last now
  look
  last="$LABEL $FIRST $REST"
  same() {
    look || return 1
    now="$LABEL $FIRST $REST"
    [[ "$now" == "$last" ]] && return 0
    last=$now
    return 1
  }
  wait_for 30 "the RSI title to settle ($name)" same
  read -r "${name}_label" "${name}_first" "${name}_rest" <<<"$now"
}

# parameters WHAT: a right click at the cursor's bar (the cursor stays on
# it), 当前指标 → 修改指标参数 from the keyboard, then WHAT in the dialog
# (sets DX DY DW DH, its place), a picture, and 关闭.
parameters() {
  local before dialog menu
  before=$(terminal_windows)
  xdotool mousemove "$CURSOR_X" $((PANE_Y + u / 2)) click 3
  wait_for 30 "the chart's menu" new_window "$before"
  menu=$NEW
  keys Up Up Up Right Down Return
  wait_for 30 "the chart's menu to close" window_gone "$menu"
  wait_for 30 "the parameter dialog" new_window "$before"
  dialog=$NEW
  read -r DX DY DW DH < <(geometry "$dialog")
  wait_for 30 "the dialog's rows on the screen" area_has_text "$DX" "$DY" "$DW" "$DH"
  "$@"
  shot "dialog"
  # 关闭: the template's button at (170, 108), 50 x 14 of 226 x 129 units.
  click $((DX + 195 * DW / 226)) $((DY + 115 * DH / 129))
  wait_for 30 "the dialog to close" window_gone "$dialog"
}
# n1 VALUE: the first edit (at 5, 10 in the dialog, 60 x 20) emptied and
# VALUE typed into it.
n1() {
  click $((DX + 35)) $((DY + 20))
  keys End BackSpace BackSpace BackSpace BackSpace
  type_text "$1"
}
# defaults: 恢复缺省, the template's button at (114, 108).
defaults() { click $((DX + 139 * DW / 226)) $((DY + 115 * DH / 129)); }

step "kline"
open_stock 600000
wait_for 30 "a chart of the stock page drawn" eval 'minute_chart_shown || labels_drawn'
minute_chart_shown && keys Return
wait_for 30 "the period labels over the K-line" labels_drawn

step "rsi"
# The indicator bar under the chart: tabs 50 pixels wide, RSI the fourth.
click $((CX + 175)) $((CB + 14))
wait_for 30 "RSI's title in white" title_white
# ← shows the cursor; a right click puts it on the bar under the pointer
# and opens the chart's menu, which Esc closes.
keys Left
mark_popups
xdotool mousemove "$CURSOR_X" $((PANE_Y + u / 2)) click 3
wait_for 30 "the chart's menu" popup_shown
keys Escape
wait_for 30 "the chart's menu to close" no_popup
settled six
shot rsi6

step "n1-5"
parameters n1 5
settled five
shot rsi5
[[ "$five_label" != "$six_label" ]] || die "the title still names RSI6"
[[ "$five_first" != "$six_first" ]] || die "the first value at the cursor's bar did not change"
[[ "$five_rest" == "$six_rest" ]] || die "RSI12's or RSI24's item changed"

step "defaults"
parameters defaults
settled back
shot rsi6-again
[[ "$back_label" == "$six_label" && "$back_first" == "$six_first" ]] ||
  die "恢复缺省 did not bring back RSI6 with its value at the cursor's bar"
