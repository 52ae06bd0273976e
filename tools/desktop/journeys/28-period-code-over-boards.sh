# A K-line period code over the quote table opens the row the user sees, on
# any board. On 自选 and on 股指期货 with row 2 chosen, 95 ↵ shows the name
# strip that Enter on that row shows, under the 60分钟 label (learnt from 95 ↵
# on the page Enter opened), and Esc goes back to that board with row 2
# chosen. On 指数, 94 ↵ opens 大盘分析 on row 2's index under the 30分钟
# label, as Enter on that row opens it. From 首页, with the table last left on
# 自选, 95 ↵ opens 行情 on its default board and no stock page.

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
stock_chart
# Where one look sees several things that come together, one wait looks for
# them all, as long as the waits one after the other for each allowed
# together.
# The tab right of 行情 (大盘分析 once opened), its look.
analysis_tab() { region_hash $((CLIENT_X + $(tab_left 2))) $((CLIENT_Y + TAB_BAR_TOP)) "$TAB_WIDTH" 30; }

# choose_board ITEM: the quote table shown again (its default board, whose
# bar DEFAULT_BAR keeps), then the board's item and row 2 clicked; BAR and
# ROWS keep the board's look, TABLE_STRIP the look where a stock page's name
# strip goes.
choose_board() {
  show_quote_table
  settled_look DEFAULT_BAR board_bar "the default board's bar"
  local rows
  rows=$(first_rows)
  click $((px + $1 * 98 + 49)) $((py + 10))
  wait_for 60 "board item $1 chosen and its rows" \
    eval '[[ "$(board_bar)" != "$DEFAULT_BAR" && "$(first_rows)" != "$rows" ]]'
  settled_look rows first_rows "board item $1's rows"
  click $((px + 300)) "$(row_y 2)"
  wait_for 30 "row 2 chosen" row_chosen 2
  # The rows, the bar and the strip settle in the same looks.
  local table
  settled_look table table_look "the rows with row 2 chosen and the board bar"
  read -r ROWS BAR TABLE_STRIP <<<"$table"
}
table_look() { echo "$(first_rows) $(board_bar) $(name_strip)"; }
# (A board of four rows is not quote_table_shown's table.)
back_on_board() { [[ "$(board_bar)" == "$BAR" && "$(first_rows)" == "$ROWS" ]] && row_chosen 2; }
# learn_label CODE VAR: CODE ↵ on the stock page in front; the K-line's label
# it shows kept in VAR (once).
learn_label() {
  local before
  before=$(period_label)
  open_by_search "$1"
  wait_for 60 "the K-line after $1 ↵ under another label (its period's)" \
    eval '! minute_chart_shown && [[ "$(period_label)" != "$before" ]]'
  [[ -n "${!2:-}" ]] || settled_look "$2" period_label "the label after $1 ↵"
}

# board_code ITEM NAME: Enter on row 2, 95 ↵ on that page, Esc; then 95 ↵
# over the table shows the same name under the same label, and Esc goes back.
board_code() {
  step "$2"
  choose_board "$1"
  shot "$2-table"
  keys Return
  wait_for 30 "row 2's page after Enter" strip_is_not "$TABLE_STRIP"
  settled_look entered name_strip "row 2's name after Enter"
  learn_label 95 LABEL_95
  keys Escape
  wait_for 30 "$2 with row 2 chosen after Esc" back_on_board
  open_by_search 95
  wait_for 60 "row 2's name under the 60分钟 label after 95 ↵ over $2" \
    eval 'strip_is "$entered" && label_is "$LABEL_95"'
  shot "$2-95"
  keys Escape
  wait_for 30 "$2 with row 2 chosen after Esc from the code's page" back_on_board
}

board_code 1 own
board_code 3 futures

step "index"
choose_board 2
keys Return
wait_for 30 "大盘分析 after Enter on row 2" tab_shown 2
wait_for 30 "row 2's index after Enter" strip_is_not "$TABLE_STRIP"
settled_look entered name_strip "row 2's index name after Enter"
settled_look ANALYSIS analysis_tab "大盘分析's tab chosen"
learn_label 94 LABEL_94
choose_board 2
[[ "$(analysis_tab)" != "$ANALYSIS" ]] || die "大盘分析's tab still looks chosen over the quote table"
open_by_search 94
wait_for 90 "row 2's index on 大盘分析 under the 30分钟 label after 94 ↵ over 指数" \
  eval 'strip_is "$entered" && [[ "$(analysis_tab)" == "$ANALYSIS" ]] && label_is "$LABEL_94"'
shot index-94

step "home"
# The code reloads the table on its default board: the row chosen on 自选 has
# no stock there until the board's reply comes, so the table stays.
choose_board 1
click_tab 0
wait_for 60 "the home page" page_shown
open_by_search 95
wait_for 30 "the quote table on its default board after 95 ↵ on 首页" \
  eval 'quote_table_shown && [[ "$(board_bar)" == "$DEFAULT_BAR" ]]'
no_other_window || die "a window opened over the quote table: $(other_windows | tr '\n' ' ')"
shot home-95
