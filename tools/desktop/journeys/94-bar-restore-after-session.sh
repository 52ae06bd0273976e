# The bar's restore and maximise keep acting through a session's use: web
# tabs, a refused trade login's box answered, the trade window signed in and
# docked with its strip dragged up and back, the bar's minimise with the
# window brought back, and a second start of the program while the window is
# on screen (it brings the running one forward and ends). After each round a
# double click on the bar restores the window (smaller than the screen and
# not maximised on the screen: the window manager's _NET_WM_STATE) and a
# second one maximises it over the screen again. With a window manager, its
# own maximise of the restored window (a _NET_WM_STATE request, as its key
# and its window menu send) holds, with the bar's restore picture drawn, and
# the bar's button then restores the window where it was.

source "$STAGE_LIB/trade-login.sh"

read -r SW SH < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
full="0 0 $SW $SH"
place() { geometry "$MAIN" | tr '\n' ' ' | sed 's/ $//'; }
restored() { [[ "$(place)" != "$full" ]] && ! screen_maximised; }
maximised() { [[ "$(place)" == "$full" ]]; }
# double_click_bar: a double click on the bar left of its menus.
double_click_bar() { double_click $((CLIENT_X + 195)) $((CLIENT_Y + 20)); }

# restore_and_maximise NAME WHAT: the two double clicks after WHAT, each
# checked on the window's rectangle and its state on the screen; pictures
# NAME-restored and NAME-maximised.
restore_and_maximise() {
  main_window
  maximised || die "the main window is not maximised before the double clicks: $(place)"
  double_click_bar
  waits 30 restored || die "the bar's double click did not restore the window after $2: at $(place), _NET_WM_STATE $(screen_state)"
  main_window
  shot "$1-restored"
  double_click_bar
  waits 30 maximised || die "the second double click did not maximise the window after $2: at $(place)"
  main_window
  shot "$1-maximised"
}

# minimise_and_back: the bar's minimise button (third of the five caption
# buttons), and the window brought back (restore_minimised).
minimise_and_back() {
  click_client $((CLIENT_W - 75)) $((BAR_HEIGHT / 2))
  wait_for 30 "the main window minimised by the bar's button" window_gone "$MAIN"
  restore_minimised
  main_window
}

# wm_maximise: the bar's restore, then the window manager's own maximise of
# the restored window: the window covers the screen, maximised there, still
# 5 s later (a host that undid it did so within 3.5 s), with the restore
# picture the bar shows for the program's maximise; the bar's button then
# restores it where it was, and maximises it again. Only a window manager
# takes the request: skipped without one.
wm_maximise() {
  if [[ "${DESKTOP_WM:-openbox}" == none ]]; then
    log "no window manager to maximise the window: skipped"
    return
  fi
  main_window
  maximised || die "the main window is not maximised before the bar's restore: $(place)"
  button_picture "$WORK_DIR/restore-picture.png"
  click $(at_max_button)
  waits 30 restored || die "the bar's button did not restore the window: at $(place), _NET_WM_STATE $(screen_state)"
  main_window
  local before
  before=$(place)
  button_picture "$WORK_DIR/maximise-picture.png"
  regions_alike "$WORK_DIR/restore-picture.png" "$WORK_DIR/maximise-picture.png" 4 &&
    die "the bar's button shows the same picture restored as maximised"
  wmctrl -i -r "$MAIN" -b add,maximized_vert,maximized_horz
  waits 30 eval 'maximised && screen_maximised' ||
    die "the window manager's maximise did not maximise the window: at $(place), _NET_WM_STATE $(screen_state)"
  local asked=$SECONDS
  while ((SECONDS - asked < 5)); do
    maximised && screen_maximised ||
      die "the window manager's maximise was undone after $((SECONDS - asked)) s: at $(place), _NET_WM_STATE $(screen_state)"
    sleep 0.2
  done
  main_window
  waits 30 shows_picture "$WORK_DIR/restore-picture.png" ||
    die "the bar's button does not show the restore picture after the window manager's maximise (see $WORK_DIR/button-now.png)"
  shot wm-maximised
  click $(at_max_button)
  waits 30 restored || die "the bar's button did not restore the window the window manager maximised: at $(place), _NET_WM_STATE $(screen_state)"
  [[ "$(place)" == "$before" ]] || die "restored at $(place), not where it was ($before)"
  main_window
  waits 30 shows_picture "$WORK_DIR/maximise-picture.png" || die "the bar's button does not show the maximise picture once restored"
  shot wm-restored
  click $(at_max_button)
  waits 30 maximised || die "the bar's button did not maximise the window again: at $(place)"
  main_window
}

# start_again_while_shown: the program started again while its window is
# on screen brings that window forward (second_start) and leaves it there.
start_again_while_shown() {
  second_start
  wait_for 30 "the main window on screen after the second start" viewable "$MAIN"
  main_window
}

step "fresh"
restore_and_maximise fresh "a fresh start"

step "web-tab"
open_menu 资讯
choose_item 0 2   # 财经要闻
wait_for 60 "the 财经要闻 page inside the page area" page_shown
wait_for 30 "the 财经要闻 page's pixels" page_has_text

step "box"
show_quote_table
refused_box
keys Return
wait_for 30 "Enter to close the refusal's box" window_gone "$BOX"
keys Escape
wait_for 30 "the trade login to close" window_gone "$LOGIN"

step "trade"
sign_in_trade_on_quotes
drag_strip $((STRIP + 1)) $((STRIP + 1 - 120))
wait_for 30 "the strip 120 pixels higher" eval '[[ "$(strip_top)" == $((STRIP - 120)) ]]'
drag_strip $((STRIP - 120 + 1)) $((STRIP + 1))
wait_for 30 "the strip back" eval '[[ "$(strip_top)" == "$STRIP" ]]'
shot trade

step "minimise"
minimise_and_back
restore_and_maximise minimise "a minimise"

step "second-start"
start_again_while_shown
restore_and_maximise second-start "a second start"

step "wm-maximise"
wm_maximise

step "log-out"
log_out_trade_window
