# On a 1280 x 720 screen a double click on the bar restores the maximised
# main window to 1024 x 720 at the screen's top-left corner: wholly on the
# screen, its border's bottom edge and its status bar (the indices at its
# left end) shown; a second double click maximises it over the screen again.

read -r SW SH < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
place() { geometry "$MAIN" | tr '\n' ' ' | sed 's/ $//'; }
at() { [[ "$(place)" == "$1" ]]; }
# double_click_bar: a double click on the bar, on its logo (the bar is the
# frame's caption there).
double_click_bar() { double_click $((CLIENT_X + 120)) $((CLIENT_Y + 20)); }
# whole_on_screen: the main window's border (5 pixels of #20478B) along its
# bottom edge, and its status bar above it with the Shanghai index at its
# left end, all of it on the screen.
whole_on_screen() {
  main_window
  local status=$((CLIENT_Y + CLIENT_H - STATUS_HEIGHT))
  ((MAIN_X >= 0 && MAIN_Y >= 0 && MAIN_X + MAIN_W <= SW && MAIN_Y + MAIN_H <= SH)) || return 1
  (($(pixels_near $((MAIN_X + 8)) $((MAIN_Y + MAIN_H - 2)) $((MAIN_W - 16)) 1 '#20478B') > (MAIN_W - 16) * 9 / 10)) ||
    return 1
  area_has_text $((CLIENT_X + 60)) "$status" 200 "$STATUS_HEIGHT"
}

step "maximised"
main_window
[[ "$(place)" == "0 0 $SW $SH" ]] || die "the main window is not maximised over the ${SW}x$SH screen: $(place)"
shot maximised

step "restore"
double_click_bar
wait_for 30 "the main window restored (a place other than the whole screen)" eval '! at "0 0 $SW $SH"'
restored="0 0 1024 $SH"
waits 10 at "$restored" || die "the restored main window lies at $(place), not $restored"
wait_for 30 "the restored main window wholly on the screen, its bottom border and status bar shown" whole_on_screen
shot restored

step "maximise"
double_click_bar
wait_for 30 "the main window maximised over the screen again" at "0 0 $SW $SH"
wait_for 30 "the maximised main window's status bar" whole_on_screen
shot maximised-again
