# On a 1024 x 768 screen the main window's restored rectangle is as large as
# its maximised one. The window manager's maximise (a _NET_WM_STATE request)
# is the program's all the same: the bar's maximise button shows its restore
# picture, and a click on it lifts the window manager's maximise
# (_NET_WM_STATE holds no maximised atom, for good) and shows the maximise
# picture; the next click maximises the window again, with the restore
# picture. Only a window manager maximises on request: skipped without one.

if [[ "${DESKTOP_WM:-openbox}" == none ]]; then
  log "no window manager to maximise the window: skipped"
  return 0
fi

step "wm-maximise"
main_window
log "after sign-in: at $(geometry "$MAIN" | tr '\n' ' '), _NET_WM_STATE $(screen_state)"
wmctrl -i -r "$MAIN" -b add,maximized_vert,maximized_horz
waits 30 screen_maximised || die "the window manager did not maximise the window: _NET_WM_STATE $(screen_state)"
main_window
button_picture "$WORK_DIR/wm-maximised-picture.png"
shot wm-maximised

step "bar-restore"
click $(at_max_button)
waits 30 eval '! screen_maximised' ||
  die "the bar's button left the window manager's maximise: _NET_WM_STATE $(screen_state)"
main_window
button_picture "$WORK_DIR/restored-picture.png"
regions_alike "$WORK_DIR/wm-maximised-picture.png" "$WORK_DIR/restored-picture.png" 4 &&
  die "the bar's button shows the same picture restored as maximised by the window manager"
asked=$SECONDS
while ((SECONDS - asked < 3)); do
  screen_maximised && die "maximised on the screen again $((SECONDS - asked)) s after the bar's restore: _NET_WM_STATE $(screen_state)"
  sleep 0.2
done
shot bar-restored

step "bar-maximise"
click $(at_max_button)
main_window
waits 30 shows_picture "$WORK_DIR/wm-maximised-picture.png" ||
  die "the bar's button does not show the restore picture after its maximise (see $WORK_DIR/button-now.png)"
shot bar-maximised
