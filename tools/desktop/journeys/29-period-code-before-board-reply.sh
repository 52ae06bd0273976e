# A period code right after a switch between two boards of one table type,
# before the new board's reply, opens no stock of the board left. The
# brokerage is stopped (SIGSTOP, by its process id) so that the reply is held:
# 全部A股 → 上证A股 (the grid down to its header), 95 ↵: the table stays, on
# 上证A股, with no stock page's name strip. The brokerage goes on (SIGCONT,
# sent whatever happens, the journey's failure too), 上证A股's rows come, and
# 95 ↵ over row 2 opens row 2's stock (the name strip Enter on that row
# shows) under the 60分钟 label (learnt from 95 ↵ on the page Enter opened).

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
stock_chart
label_is() { [[ "$(period_label)" == "$1" ]]; }
# The quote table: its board bar (items 98 pixels wide) over the grid's
# 26-pixel header and 26-pixel rows; the first rows' numbers, codes and names.
board_bar() { region_hash "$px" "$py" $((98 * 5)) 20; }
rows_look() { region_hash $((px + 22)) $((py + 46)) 200 78; }
rows_drawn() { area_has_text $((px + 22)) $((py + 46)) 200 78; }
row_2_chosen() {
  local y
  y=$(selected_row_y) || return 1
  ((y >= 72 && y < 98))
}

broker=$(cat "$WORK_DIR/broker.pid")
held=0
go_on() {
  ((held)) || return 0
  kill -CONT "$broker"
  held=0
}
trap go_on EXIT

step "table"
show_quote_table
settled_look DEFAULT_BAR board_bar "全部A股's bar"
settled_look DEFAULT_ROWS rows_look "全部A股's rows"
TABLE_STRIP=$(name_strip)

step "held"
kill -STOP "$broker"
held=1
log "the brokerage (pid $broker) stopped"
mark_popups
click $((px + 49)) $((py + 10))
wait_for 30 "the menu of 全部A股▼" popup_shown
read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
choose_item 1 10
wait_for 30 "the menu closed on 上证A股" no_popup
wait_for 30 "上证A股 chosen" eval '[[ "$(board_bar)" != "$DEFAULT_BAR" ]]'
wait_for 30 "the grid without rows while 上证A股's reply is held" eval '! rows_drawn'
settled_look SH_BAR board_bar "上证A股's bar"
open_by_search 95
# The code is taken as the search closes: the table stays, nothing of a
# stock page is drawn over it.
settled_look held_look name_strip "the page area's top right after 95 ↵"
[[ "$held_look" == "$TABLE_STRIP" ]] || die "95 ↵ before 上证A股's reply drew a stock page's name strip"
[[ "$(board_bar)" == "$SH_BAR" ]] || die "95 ↵ before 上证A股's reply left the table"
! rows_drawn || die "rows drawn while 上证A股's reply is held"
no_other_window || die "a window opened over the quote table: $(other_windows | tr '\n' ' ')"
shot held-95

step "reply"
go_on
log "the brokerage went on"
# Rows drawn under 上证A股's bar: the table stayed in front (a stock page
# opened by the code would cover them).
wait_for 60 "上证A股's rows after the brokerage went on" \
  eval '[[ "$(board_bar)" == "$SH_BAR" ]] && rows_drawn && [[ "$(rows_look)" != "$DEFAULT_ROWS" ]]'
settled_look rows rows_look "上证A股's rows"
strip_is "$TABLE_STRIP" || die "a stock page's name strip over 上证A股's rows"
click $((px + 300)) "$(row_y 2)"
wait_for 30 "row 2 chosen" row_2_chosen
settled_look ROWS rows_look "上证A股's rows with row 2 chosen"
back_on_board() { [[ "$(board_bar)" == "$SH_BAR" && "$(rows_look)" == "$ROWS" ]] && row_2_chosen; }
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
