# Keys typed at once as the main window first shows after a sign-in reach
# the terminal wherever the pointer lies: without a window manager the main
# window takes the X input focus itself as it shows (a window manager gives
# it the focus when one runs; left on the screen's root, the keys went to
# whatever lay under the pointer, and the home page still loading there lost
# them). The terminal is ended and started again, its login window filled,
# and the pointer put in the middle of the page area, where the home page
# shows; Enter sends the sign-in and, the moment the main window is on the
# screen, 600036 is typed: the keyboard search shows what 600036 typed on
# the quote table shows, and the X input focus lies in the terminal. The
# home page stays loading meanwhile: the page processes are held (SIGSTOP,
# by process id, the moment they start; SIGCONT once the search was seen,
# and from a trap on EXIT), so that the keys meet the main window
# itself under the pointer, where a page on the screen would take them
# (keys that reach a page's window go on to the terminal through the page,
# whatever window has the X input focus).
# The new-message notice, shown active as it comes (right after sign-in),
# takes the keys typed to the terminal's own windows from then on, with a
# window manager or without: for the sign-in typed into, the brokerage
# holds its new-message check's reply. Then the terminal and a brokerage as
# the stage has them are started again and signed in; the stage goes on
# with both.

step "reference"
show_quote_table
mark_popups
type_text 600036
wait_for 30 "the keyboard search over the quote table" popup_shown
wait_search_settled keys-at-once-looks
shot search-on-quote-table
keys Escape
wait_for 30 "the keyboard search to close" no_popup
read -r px py pw ph < <(page_area)
pointer_x=$((px + pw / 2)) pointer_y=$((py + ph / 2))

step "sign-out"
end_terminal "the terminal, its pages and the brokerage" "$(cat "$WORK_DIR/broker.pid")"
start_brokerage --http-silent checkmsg
start_terminal

step "login"
login_window_up
cx=$((lx + 262 * lw / 389 + 22)) cy=$((ly + 183 * lh / 217)) ch=$((12 * lh / 217))
wait_for 60 "the captcha picture" area_has_detail "$cx" "$cy" 56 "$ch"
login_keyboard
fill_login demo demo123 1234
xdotool mousemove "$pointer_x" "$pointer_y"
shot typed

# search_shows_code: a window of the terminal besides its main window shows
# what 600036 typed on the quote table showed (the keyboard search).
search_shows_code() {
  local id sx sy sw sh
  for id in $(korvane_toplevels); do
    [[ "$id" == "$MAIN" ]] && continue
    read -r sx sy sw sh < <(geometry "$id") || continue
    region_save "$sx" "$sy" "$sw" "$sh" "$looks/now.png"
    regions_alike "$looks/now.png" "$looks/reference.png" && { POPUP=$id; return 0; }
  done
  return 1
}

# The page processes the terminal starts after sign-in (the home page's
# first) are stopped the moment they start by a watcher that looks for them
# every 20 ms; their ids go to held.pids, one a line.
: >"$WORK_DIR/held.pids"
(
  while :; do
    for p in $(pgrep -P "$KORVANE_PID" -x Brisel); do
      grep -qx "$p" "$WORK_DIR/held.pids" && continue
      kill -STOP "$p" && echo "$p" >>"$WORK_DIR/held.pids"
    done
    sleep 0.02
  done
) &
watcher=$!
go_on() {
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  local p
  for p in $(cat "$WORK_DIR/held.pids" 2>/dev/null); do kill -CONT "$p" && log "the page process $p went on"; done
  : >"$WORK_DIR/held.pids"
}
trap go_on EXIT

step "type-at-once"
keys Return
main_shown() { MAIN=$(korvane_main) && read -r _ _ w _ < <(geometry "$MAIN") && ((w >= 1000)); }
deadline=$((SECONDS + 90))
until main_shown; do
  ((SECONDS < deadline)) || die "no main window 90 s after the sign-in was sent"
done
type_text 600036
log "600036 typed with the X input focus on $(focus_window), the main window $MAIN, page processes stopped: $(tr '\n' ' ' <"$WORK_DIR/held.pids"), pages on the screen: $(brisel_viewable | tr '\n' ' ')"
wait_for 30 "the keyboard search to show 600036 typed as the main window showed (the X input focus: $(focus_window))" \
  search_shows_code
shot search-at-once
go_on
# Where the keys went was the pointer's choice unless the X input focus lies
# in the terminal: a page of another process, a window not yet filled
# under the pointer, another program's window.
wait_for 30 "the X input focus in a window of the terminal after sign-in (it is on $(focus_window))" \
  keyboard_in_terminal
keys Escape
wait_for 30 "the keyboard search to close" window_gone "$POPUP"

step "sign-in-again"
end_terminal "the terminal, its pages and the brokerage" "$(cat "$WORK_DIR/broker.pid")"
start_brokerage
start_terminal
sign_in
