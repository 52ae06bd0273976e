# A right click on a row that holds no stock of the board shown opens no
# menu. The brokerage is stopped (SIGSTOP, by its process id) to hold the
# board's reply, and goes on (SIGCONT) whatever happens, the journey's
# failure too.
#
# held: 全部A股 → 基金▾ → ETF基金: the old board's rows stay on screen until
# the reply. A right click on row 1, then a click on row 2 left of where a
# menu would open: row 2 is chosen, no window of the terminal was put on the
# screen in between (the window record, which keeps a menu shown for a
# moment too) and no stock page's name strip shows.
# menu: the brokerage goes on and ETF基金's rows come; Enter on row 1 shows
# its fund's name strip. Back on the table, a right click on row 1 shows the
# stock menu, and 查看K线 (its second item of seven) opens the page with the
# same name strip, on the K-line with its period labels.

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
stock_chart

trap 'replies_go_on; record_stop' EXIT

# right_click X Y: the right button at a point of the screen.
right_click() { xdotool mousemove "$1" "$2" click 3; }

# menu_in_record: a window besides the terminal's main window and the
# new-message notice was put on the screen since the window record began
# (sets SHOWN to it): one of the terminal's, or one gone again (a menu the
# click after it closed; nothing else of the stage's programs shows a window
# of its own meanwhile).
menu_in_record() {
  local id class
  for id in $(record_shown); do
    ((id == MAIN)) && continue
    if class=$(xprop -id "$id" WM_CLASS 2>/dev/null); then
      [[ "$class" == *'"Korvane"' ]] || continue
      notice_window "$id" && continue
    fi
    SHOWN=$id
    return 0
  done
  return 1
}

step "table"
show_quote_table
settled_look DEFAULT_BAR board_bar "全部A股's bar"
settled_look DEFAULT_ROWS first_rows "全部A股's rows"
TABLE_STRIP=$(name_strip)

step "held"
hold_replies
board_menu 7 3 5
wait_for 30 "ETF基金 chosen" eval '[[ "$(board_bar)" != "$DEFAULT_BAR" ]]'
rows_drawn || die "全部A股's rows are gone before ETF基金's reply"
record_start menu
right_click $((px + 300)) "$(row_y 1)"
click $((px + 100)) "$(row_y 2)"
wait_for 30 "row 2 chosen by the click after the right click on row 1 (or a menu shown)" \
  eval 'row_chosen 2 || menu_in_record'
shot held-right-click
! menu_in_record || die "a right click on row 1 before ETF基金's reply showed a menu ($SHOWN)"
record_stop
no_other_window || die "a window opened over the quote table: $(other_windows | tr '\n' ' ')"
strip_is "$TABLE_STRIP" || die "a stock page's name strip after the right click before ETF基金's reply"
rows_drawn || die "the table's rows are gone after the right click before ETF基金's reply"
HELD_ROWS=$(first_rows)

step "reply"
replies_go_on
wait_for 60 "ETF基金's rows after the brokerage went on" \
  eval 'rows_drawn && [[ "$(first_rows)" != "$HELD_ROWS" ]]'
strip_is "$TABLE_STRIP" || die "a stock page's name strip over ETF基金's rows"
settled_look ETF_BAR board_bar "ETF基金's bar"
click $((px + 300)) "$(row_y 1)"
wait_for 30 "row 1 chosen" row_chosen 1
settled_look ROWS first_rows "ETF基金's rows with row 1 chosen"
back_on_board() { [[ "$(board_bar)" == "$ETF_BAR" && "$(first_rows)" == "$ROWS" ]] && row_chosen 1; }
shot rows
keys Return
wait_for 30 "row 1's page after Enter" strip_is_not "$TABLE_STRIP"
wait_for 30 "the minute chart of row 1's page" minute_chart_shown
settled_look ENTERED name_strip "row 1's name after Enter"
keys Escape
wait_for 30 "ETF基金 with row 1 chosen after Esc" back_on_board

step "menu"
mark_popups
right_click $((px + 300)) "$(row_y 1)"
wait_for 30 "the stock menu of row 1" popup_shown
read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
log "the menu at $POPUP_X,$POPUP_Y ${POPUP_W}x$POPUP_H"
shot menu
choose_item 1 7
wait_for 30 "the menu to close on 查看K线" no_popup
wait_for 30 "row 1's name strip after 查看K线" strip_is "$ENTERED"
wait_for 30 "the K-line's period labels after 查看K线" labels_drawn
shot kline
keys Escape
wait_for 30 "ETF基金 with row 1 chosen after Esc from 查看K线's page" back_on_board
