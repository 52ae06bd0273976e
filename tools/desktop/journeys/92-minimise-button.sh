# The bar's minimise button minimises the main window with pages open in it
# (首页, and a stock page's 基础资料 on screen). With a window manager the
# window is iconified within 2 s, as the window manager's own iconify does,
# and the window manager's restore brings it back with the 基础资料 page
# inside and no page window loose on the screen. Without a window manager
# the click unmaps the main window, and a second start of the terminal
# brings it back the same way (its notice recorded, not shown).

# wm_state WID: the window's WM_STATE as the window manager set it (Normal,
# Iconic, Withdrawn; nothing without one).
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk '/window state:/ { print $NF }'; }
iconified() { [[ "$(wm_state "$MAIN")" == Iconic ]] && ! viewable "$MAIN"; }
unmapped() { ! viewable "$MAIN"; }

# where_it_was: the main window has the place and size it had.
where_it_was() { [[ "$(geometry "$MAIN")" == "$MAIN_X $MAIN_Y $MAIN_W $MAIN_H" ]]; }
# f10_back: the 基础资料 page (a window of its process) viewable inside the
# page area, with its pixels.
f10_back() { page_shown "$f10_pid" && page_has_text; }

# main_state: the main window's map state and WM_STATE, for messages.
main_state() {
  printf '%s, WM_STATE %s' "$(xwininfo -id "$MAIN" | awk '/Map State:/ { print $NF }')" "$(wm_state "$MAIN")"
}

# within MS WHAT CHECK...: CHECK passes in a look taken within MS
# milliseconds of the click (at $clicked, milliseconds since the epoch).
within() {
  local ms=$1 what=$2 now; shift 2
  while ! "$@" >/dev/null 2>&1; do
    now=$(date +%s%3N)
    ((now - clicked <= ms)) || die "not $what $((now - clicked)) ms after the click ($(main_state))"
    poll_pause
  done
}

step "pages"
open_stock 600000
keys F10
wait_for 60 "the 基础资料 page inside the stock page" page_shown
wait_for 30 "the 基础资料 page's pixels" page_has_text
f10_pid=$(pid_of "$PAGE") || die "the 基础资料 page's window $PAGE names no process"
loose=$(brisel_outside_korvane) || die "page windows mapped outside the terminal's window: $loose"
shot pages

step "minimise"
# The minimise button: third of the five caption buttons at the bar's right
# end, 28 pixels wide from 89 pixels left of the client's right edge.
click_client $((CLIENT_W - 75)) $((BAR_HEIGHT / 2))
clicked=$(date +%s%3N)
if [[ "${DESKTOP_WM:-openbox}" != none ]]; then
  within 2000 iconified iconified
else
  within 2000 unmapped unmapped
fi
loose=$(brisel_outside_korvane) || die "page windows mapped on the screen while the terminal is minimised: $loose"
shot minimised

step "restore"
restore_minimised
wait_for 30 "the main window where it was ($MAIN_X,$MAIN_Y ${MAIN_W}x$MAIN_H)" where_it_was
wait_for 60 "the 基础资料 page (process $f10_pid) back inside the page area" f10_back
loose=$(brisel_outside_korvane) || die "page windows mapped outside the terminal's window: $loose"
[[ "$(wm_state "$MAIN")" =~ ^(Normal|)$ ]] || die "the main window is back, and not normal: $(main_state)"
wait_for 30 "the keyboard with the terminal" keyboard_in_terminal
shot restored
