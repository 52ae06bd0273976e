# F9 given while the stock page's 基础资料 area starts its page process (the
# first F10 of a session) switches the main tab to 深度F9 at once, and the
# area shows that page when it is ready. F9 is given at three moments of the
# start, each in a session of its own (the area starts once a session): as
# the area's process shows its first window, after a click on it (the
# keyboard then lies in the page process; the brokerage, stopped from the
# F10 until the F9, keeps the 基础资料 page from loading meanwhile), while
# the 基础资料 page is on its way, and just after it showed. Without the click
# the keyboard stays in the terminal.

read -r area_x area_y area_w area_h < <(page_area)
log_mark() { wc -l <"$WORK_DIR/simbroker.log"; }
# asked_since MARK PATH: the brokerage was asked for PATH after line MARK of
# its log.
asked_since() { tail -n +$(($1 + 1)) "$WORK_DIR/simbroker.log" | grep -q "GET $2"; }
# area_started: a page process new since the F10 (sets AREA).
area_started() {
  local p
  for p in $(brisel_pids); do
    [[ " $before " == *" $p "* ]] || { AREA=$p; return 0; }
  done
  return 1
}
# area_window: the area's process shows a window.
area_window() {
  area_started || return 1
  local id
  for id in $(brisel_viewable); do [[ "$(pid_of "$id")" == "$AREA" ]] && return 0; done
  return 1
}
# keyboard_in_area: the keyboard lies on a window of the area's process.
keyboard_in_area() {
  local focus
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  [[ "$(pid_of "$focus")" == "$AREA" ]]
}
# f9_shown: the area shows the 深度F9 page: asked for, its window as high as
# the stock page less 3 pixels (基础资料's leaves room for its tab bar), its
# text drawn.
f9_shown() {
  page_shown "$AREA" && ((PAGE_H > area_h - 12)) && asked_since "$mark" /f9/stock/600000/stockmain.htm &&
    page_has_text
}
# f9_last: of the two pages, 深度F9 was asked for last.
f9_last() { tail -n +$((mark + 1)) "$WORK_DIR/simbroker.log" | grep -E 'GET /f(9|10)/' | tail -n1 | grep -q 'GET /f9/'; }

for moment in window loading loaded; do
  new_session
  step "f10-$moment"
  open_stock 600000
  before=" $(brisel_pids | tr '\n' ' ') "
  mark=$(log_mark)
  broker=$(cat "$WORK_DIR/broker.pid")
  [[ "$moment" == window ]] && kill -STOP "$broker"
  keys F10
  case $moment in
    window)
      # Looked for at the shortest pause: F9 goes in as the window appears.
      deadline=$((SECONDS + 60))
      until area_window; do
        ((SECONDS < deadline)) || { kill -CONT "$broker"; die "the 基础资料 area's process showed no window"; }
        poll_pause
      done
      click $((area_x + area_w / 2)) $((area_y + area_h / 2))
      waits 30 keyboard_in_area || { kill -CONT "$broker"; die "the click gave the area's page process no keyboard"; }
      ;;
    loading) wait_for 60 "the 基础资料 page on its way" eval 'area_started && asked_since "$mark" /f10/sh/600000/' ;;
    loaded) wait_for 60 "the 基础资料 page shown" eval 'area_started && page_shown "$AREA" && page_has_text' ;;
  esac
  log "F9 with the area's process $AREA at the moment '$moment'; the keyboard on $(focus_window)"
  keys F9
  kill -CONT "$broker"
  wait_for 60 "深度F9 in the area after F9 given at the moment '$moment'" f9_shown
  # (The stopped brokerage answers both pages' requests in an order of its
  # own once it goes on.)
  [[ "$moment" == window ]] || f9_last || die "the 基础资料 page was asked for after 深度F9"
  [[ "$moment" == window ]] || keyboard_in_terminal || die "the keyboard left the terminal for $(focus_window)"
  shot "f9-$moment"
done
