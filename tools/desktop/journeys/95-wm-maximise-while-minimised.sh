# The window manager's maximise of the minimised main window (a task bar's
# menu: a _NET_WM_STATE request while it is iconified) is the program's once
# the window is back: maximised over the screen, the bar's maximise button
# shows its restore picture, and a click on it restores the window to the
# rectangle it had before it was minimised, no longer maximised on the
# screen. Only a window manager iconifies and maximises: skipped without one.

if [[ "${DESKTOP_WM:-openbox}" == none ]]; then
  log "no window manager to maximise the iconified window: skipped"
  return 0
fi

read -r SW SH < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
place() { geometry "$MAIN" | tr '\n' ' ' | sed 's/ $//'; }
maximised() { [[ "$(place)" == "0 0 $SW $SH" ]]; }
restored() { ! maximised && ! screen_maximised; }
wm_state() { xprop -id "$MAIN" WM_STATE 2>/dev/null | awk '/window state:/ { print $NF }'; }
iconified() { [[ "$(wm_state)" == Iconic ]] && ! viewable "$MAIN"; }

step "restore"
main_window
maximised || die "the main window is not maximised after sign-in: $(place)"
button_picture "$WORK_DIR/restore-picture.png"
click $(at_max_button)
waits 30 restored || die "the bar's button did not restore the window: at $(place), _NET_WM_STATE $(screen_state)"
main_window
before=$(place)
button_picture "$WORK_DIR/maximise-picture.png"
regions_alike "$WORK_DIR/restore-picture.png" "$WORK_DIR/maximise-picture.png" 4 &&
  die "the bar's button shows the same picture restored as maximised"
shot restored

step "minimise"
# The minimise button: third of the five caption buttons.
click_client $((CLIENT_W - 75)) $((BAR_HEIGHT / 2))
wait_for 30 "the main window iconified by the bar's button" iconified
wmctrl -i -r "$MAIN" -b add,maximized_vert,maximized_horz
waits 30 screen_maximised || die "the window manager did not maximise the iconified window: _NET_WM_STATE $(screen_state)"
iconified || die "the window manager's maximise brought the window back: WM_STATE $(wm_state)"

step "back"
restore_minimised
waits 30 eval 'maximised && screen_maximised' ||
  die "the window did not come back maximised: at $(place), _NET_WM_STATE $(screen_state)"
main_window
waits 30 shows_picture "$WORK_DIR/restore-picture.png" ||
  die "the bar's button does not show the restore picture after the window manager's maximise (see $WORK_DIR/button-now.png)"
shot back-maximised

step "bar-restore"
click $(at_max_button)
waits 30 restored ||
  die "the bar's button did not restore the window the window manager maximised: at $(place), _NET_WM_STATE $(screen_state)"
[[ "$(place)" == "$before" ]] || die "restored at $(place), not where it was before it was minimised ($before)"
main_window
waits 30 shows_picture "$WORK_DIR/maximise-picture.png" || die "the bar's button does not show the maximise picture once restored"
shot bar-restored

step "maximise"
click $(at_max_button)
waits 30 maximised || die "the bar's button did not maximise the window again: at $(place)"
main_window
waits 30 shows_picture "$WORK_DIR/restore-picture.png" || die "the bar's button does not show the restore picture once maximised"
