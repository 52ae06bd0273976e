# The keys act after the bar's minimise button minimised the main window and
# it came back, while a page of the stock page shows (基础资料 F10, then
# 深度F9): 600036 typed opens the keyboard search, Enter in it chooses the
# stock (the search closes, the stock page stays on its page) and Esc on the
# stock page goes back to the quote table. With a window manager its
# restore brings the window back; without one a second start of the
# terminal does.

# wm_state WID: the window's WM_STATE as the window manager set it (Normal,
# Iconic, Withdrawn; nothing without one).
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ { print $NF }'; }
minimised() {
  if [[ "${DESKTOP_WM:-openbox}" != none ]]; then
    [[ "$(wm_state "$MAIN")" == Iconic ]] && ! viewable "$MAIN"
  else
    ! viewable "$MAIN"
  fi
}
where_it_was() { [[ "$(geometry "$MAIN")" == "$MAIN_X $MAIN_Y $MAIN_W $MAIN_H" ]]; }

# restore_main: the main window brought back where it was, with the
# keyboard.
restore_main() {
  restore_minimised
  wait_for 30 "the main window where it was ($MAIN_X,$MAIN_Y ${MAIN_W}x$MAIN_H)" where_it_was
  wait_for 30 "the keyboard with the terminal" keyboard_in_terminal
}

for page in F10 F9; do
  step "$page-page"
  open_stock 600000
  keys "$page"
  wait_for 60 "the $page page inside the stock page" page_shown
  wait_for 30 "the $page page's pixels" page_has_text
  shot "$page-page"

  step "$page-minimise"
  # The minimise button: third of the five caption buttons at the bar's
  # right end, 28 pixels wide from 89 pixels left of the client's right edge.
  click_client $((CLIENT_W - 75)) $((BAR_HEIGHT / 2))
  wait_for 30 "the main window minimised by the bar's minimise button" minimised

  step "$page-restore"
  restore_main
  wait_for 60 "the $page page back inside the page area" page_shown
  shot "$page-restored"

  step "$page-search"
  mark_popups
  type_text 600036
  wait_for 30 "the keyboard search for 600036 typed after the restore" popup_shown
  shot "$page-search"
  keys Return
  wait_for 30 "the keyboard search to close on Enter" no_popup
  wait_for 60 "the stock page's page inside the page area after Enter chose 600036" page_shown
  shot "$page-600036"

  step "$page-esc"
  keys Escape
  wait_for 30 "the stock page's page to hide on Esc" no_page_shown
  wait_for 30 "the quote table again on Esc" quote_table_shown
  shot "$page-esc"
done
