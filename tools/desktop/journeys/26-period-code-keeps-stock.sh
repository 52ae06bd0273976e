# A K-line period code typed on a stock page keeps its stock: 91 ↵ (1分钟),
# 95 ↵ (60分钟) and 98 ↵ (月线) switch the page's K-line to that period and
# the name strip keeps naming the stock, whether it came from the keyboard
# search (600000, over the quote table with row 3 chosen) or from the quote
# table (row 5 double clicked, then PgDn). PgDn afterwards shows the stock
# that F8 then PgDn shows from the same start.

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
stock_chart

# to_kline: the stock page's K-line (Enter goes from the minute chart to
# it): F8 steps the K-line's period only there. The look that finds a chart
# tells which one it is.
to_kline() {
  local on_minute=""
  chart_drawn() {
    if minute_chart_shown; then on_minute=1; return 0; fi
    on_minute=""
    area_has_detail $((CR - 64)) $((CY + 1)) 62 15
  }
  wait_for 30 "a chart of the stock page drawn" chart_drawn
  if [[ -n "$on_minute" ]]; then
    keys Return
    wait_for 30 "the K-line in the minute chart's place" eval '! minute_chart_shown'
  fi
}
# from_search: the quote table with row 3 chosen (a click), then 600000
# from the keyboard search, on its K-line; START holds its name strip.
from_search() {
  show_quote_table
  local table_look
  table_look=$(name_strip)
  click $((px + 300)) "$(row_y 3)"
  open_by_search 600000
  wait_for 30 "600000's page" strip_is_not "$table_look"
  to_kline
  settled_look START name_strip "600000's name"
}
# from_table: row 5 of the quote table double clicked, then PgDn to the
# stock below it, on its K-line; START holds its name strip.
from_table() {
  show_quote_table
  local table_look opened
  table_look=$(name_strip)
  double_click $((px + 300)) "$(row_y 5)"
  wait_for 30 "row 5's stock page" strip_is_not "$table_look"
  settled_look opened name_strip "row 5's name"
  keys Next
  wait_for 30 "the next stock's page after PgDn" strip_is_not "$opened"
  to_kline
  settled_look START name_strip "the name after PgDn"
}
# page_down_name NAME: PgDn, and the name it shows kept in NAME.
page_down_name() {
  keys Next
  wait_for 30 "another stock's page after PgDn" strip_is_not "$START"
  settled_look "$1" name_strip "the name after PgDn"
}
# f8_then_page_down NAME: F8 switches the K-line to its next period (the
# label changes) and keeps the stock; then PgDn, its name kept in NAME.
f8_then_page_down() {
  local before
  before=$(period_label)
  keys F8
  wait_for 30 "the next period's label after F8" eval '[[ "$(period_label)" != "$before" ]]'
  strip_is "$START" || die "F8 changed the stock on the board"
  page_down_name "$1"
}
# codes FROM: 91 ↵, 95 ↵, 98 ↵; each shows its period's label (as the first
# pass learnt them into LABEL_91...; the first pass waits for the K-line and
# for each label to differ from the one before) and keeps the stock's name.
label_and_name() { echo "$(period_label) $(name_strip)"; }
codes() {
  local code before label label_name now_name
  for code in 91 95 98; do
    before=$(period_label)
    open_by_search "$code"
    local learnt="LABEL_$code"
    if [[ -n "${!learnt:-}" ]]; then
      wait_for 30 "the label of $code's period" eval '[[ "$(period_label)" == "${!learnt}" ]]'
    else
      wait_for 30 "the K-line with $code's period label (another than before)" \
        eval '! minute_chart_shown && [[ "$(period_label)" != "$before" ]]'
    fi
    # The label and the name settle in the same looks.
    settled_look label_name label_and_name "the period label and the name after $code ↵"
    label=${label_name% *} now_name=${label_name#* }
    printf -v "$learnt" '%s' "$label"
    shot "$1-$code"
    [[ "$now_name" == "$START" ]] || die "$code ↵ on $1's stock page showed another stock (the name strip changed)"
  done
}

step "search-f8"
from_search
shot search-start
f8_then_page_down search_f8
shot search-f8-page-down

step "search-codes"
from_search
codes search
page_down_name search_codes
shot search-codes-page-down
[[ "$search_codes" == "$search_f8" ]] || die "PgDn after the codes showed another stock than F8 then PgDn"

step "table-f8"
from_table
shot table-start
f8_then_page_down table_f8
shot table-f8-page-down

step "table-codes"
from_table
codes table
page_down_name table_codes
shot table-codes-page-down
[[ "$table_codes" == "$table_f8" ]] || die "PgDn after the codes showed another stock than F8 then PgDn"
keys Escape
