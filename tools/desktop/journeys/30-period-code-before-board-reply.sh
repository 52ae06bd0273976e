# A period code before a board's reply opens no stock of the board left.
# The brokerage is stopped (SIGSTOP, by its process id) to hold the reply,
# and goes on (SIGCONT) whatever happens, the journey's failure too.
#
# switch: 全部A股 → 上证A股 (the grid down to its header), 95 ↵: the table
# stays on 上证A股, no stock page's name strip over it. (The header-only grid
# leaves no row current: the code's box "当前未选中任何证券！" is answered.)
# The brokerage goes on, 上证A股's rows come, and 95 ↵ over row 2 opens row
# 2's stock (the name strip Enter on that row shows) under the 60分钟 label
# (learnt from 95 ↵ on the page Enter opened).
# home: with the table left on 上证A股's row 2, 95 ↵ on 首页 opens 行情 on its
# default board, 全部A股, whose reply is held: the table stays, with no stock
# page and no box; its rows come once the brokerage goes on.

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
stock_chart

trap replies_go_on EXIT

# code_typed: 95 typed into the keyboard search and Enter; waits until the
# search has closed (a box the code puts up may follow).
code_typed() {
  mark_popups
  type_text 95
  wait_for 30 "the keyboard search for 95" popup_shown
  local search=$POPUP
  wait_search_settled search-95
  keys Return
  wait_for 30 "the keyboard search to close on Enter" window_gone "$search"
}

step "table"
show_quote_table
settled_look DEFAULT_BAR board_bar "全部A股's bar"
settled_look DEFAULT_ROWS first_rows "全部A股's rows"
TABLE_STRIP=$(name_strip)

step "switch"
hold_replies
mark_popups
click $((px + 49)) $((py + 10))
wait_for 30 "the menu of 全部A股▼" popup_shown
read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
choose_item 1 10
wait_for 30 "the menu closed on 上证A股" no_popup
wait_for 30 "上证A股 chosen" eval '[[ "$(board_bar)" != "$DEFAULT_BAR" ]]'
wait_for 30 "the grid without rows while 上证A股's reply is held" eval '! rows_drawn'
settled_look SH_BAR board_bar "上证A股's bar"
code_typed
settled_look held_strip name_strip "the page area's top right after 95 ↵"
[[ "$held_strip" == "$TABLE_STRIP" ]] || die "95 ↵ before 上证A股's reply drew a stock page's name strip"
[[ "$(board_bar)" == "$SH_BAR" ]] || die "95 ↵ before 上证A股's reply left the table"
! rows_drawn || die "rows drawn while 上证A股's reply is held"
shot switch-95
if ! no_other_window; then
  box=$(other_windows | tail -n1)
  log "the code's box over the header-only grid: $box"
  keys Return
  wait_for 30 "the code's box to close on Enter" window_gone "$box"
fi
replies_go_on
# Rows drawn under 上证A股's bar: the table stayed in front (a stock page
# opened by the code would cover them).
wait_for 60 "上证A股's rows after the brokerage went on" \
  eval '[[ "$(board_bar)" == "$SH_BAR" ]] && rows_drawn && [[ "$(first_rows)" != "$DEFAULT_ROWS" ]]'
settled_look rows first_rows "上证A股's rows"
strip_is "$TABLE_STRIP" || die "a stock page's name strip over 上证A股's rows"
click $((px + 300)) "$(row_y 2)"
wait_for 30 "row 2 chosen" row_chosen 2
settled_look ROWS first_rows "上证A股's rows with row 2 chosen"
back_on_board() { [[ "$(board_bar)" == "$SH_BAR" && "$(first_rows)" == "$ROWS" ]] && row_chosen 2; }
shot rows

step "enter"
keys Return
wait_for 30 "row 2's page after Enter" strip_is_not "$TABLE_STRIP"
settled_look entered name_strip "row 2's name after Enter"
before=$(period_label)
open_by_search 95
wait_for 30 "the K-line after 95 ↵" eval '! minute_chart_shown'
wait_for 30 "the label of 95's period" eval '[[ "$(period_label)" != "$before" ]]'
settled_look LABEL_95 period_label "the label after 95 ↵"
keys Escape
wait_for 30 "上证A股 with row 2 chosen after Esc" back_on_board

step "code"
open_by_search 95
wait_for 30 "row 2's name after 95 ↵ over 上证A股" strip_is "$entered"
wait_for 30 "the 60分钟 label after 95 ↵ over 上证A股" label_is "$LABEL_95"
shot code-95
keys Escape
wait_for 30 "上证A股 with row 2 chosen after Esc from the code's page" back_on_board

step "home"
click_tab 0
wait_for 60 "the home page" page_shown
hold_replies
code_typed
wait_for 30 "行情 on its default board after 95 ↵ on 首页" \
  eval 'no_page_shown && [[ "$(board_bar)" == "$DEFAULT_BAR" ]]'
settled_look home_strip name_strip "the page area's top right after 95 ↵ on 首页"
[[ "$home_strip" == "$TABLE_STRIP" ]] || die "95 ↵ on 首页 drew a stock page's name strip"
[[ "$(board_bar)" == "$DEFAULT_BAR" ]] || die "95 ↵ on 首页 left the table"
no_other_window || die "a window opened over the quote table: $(other_windows | tr '\n' ' ')"
shot home-95
replies_go_on
wait_for 60 "全部A股's rows after the brokerage went on" \
  eval '[[ "$(board_bar)" == "$DEFAULT_BAR" ]] && rows_drawn'
strip_is "$TABLE_STRIP" || die "a stock page's name strip over 全部A股's rows"
shot home-rows
