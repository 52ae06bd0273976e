# Keys typed at once after a sign-in reach the terminal wherever the pointer
# lies, in two sign-ins, each after the terminal was ended and started again
# and its login window filled.
#
# The main window first: without a window manager it takes the X input
# focus itself as it shows (a window manager gives it the focus when one
# runs; left on the screen's root, the keys went to whatever lay under the
# pointer, and the home page still loading there lost them). The pointer is
# put in the middle of the page area, where the home page shows; Enter
# sends the sign-in and, the moment the main window is on the screen, 600036
# is typed: the keyboard search shows what 600036 typed on the quote table
# shows, and the X input focus lies in the terminal. The home page stays
# loading meanwhile: the page processes are held (SIGSTOP, by process id,
# the moment they start; SIGCONT once the search was seen, and from a trap
# on EXIT), so that the keys meet the main window itself under the pointer,
# where a page on the screen would take them (keys that reach a page's
# window go on to the terminal through the page, whatever window has the X
# input focus). The brokerage holds its new-message check's reply for this
# sign-in, so that the notice comes later. Enter in the search opens
# 招商银行's stock page, whose name strip the second sign-in looks for.
#
# Then the new-message notice: it comes up after the sign-in and leaves the
# keyboard where it is. The brokerage holds the check's reply 8 s (well
# inside the check's 15 s), so that the notice shows once the main window is
# up with the keyboard, as users saw it: one shown before the main window
# lost the activation to it. The pointer rests on the tab bar, the
# terminal's own window (over the home page the page would take the keys
# and hand them on to the terminal, whatever window the terminal had given
# them). 600036 is typed the moment the window record has the notice's
# window mapped: the keyboard search shows it, the X input focus stays on the
# main window, and Enter in the search opens 招商银行's page; nothing else
# opens (a notice that took the keys pressed its 查看 on Enter, and the
# message box's page opened). The record tells when the notice showed and
# went, and where each key went: at least one key came while it was up, every
# key that did went to the main window, and none at all to the notice. The
# notice need not outlast the typing (it closes itself after 15 s, which a
# loaded machine's typing and looks can take).
# Then the terminal and a brokerage as the stage has them are started again
# and signed in; the stage goes on with both.

source "$STAGE_LIB/chart.sh"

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

# sign_in_typed X Y [BROKERAGE ARGUMENT...]: the terminal and the brokerage
# ended and started again (the brokerage with the arguments), the login
# window filled as a user fills it and the pointer put at X Y, where the
# main window will show; Enter is left to the caller.
sign_in_typed() {
  local x=$1 y=$2
  shift 2
  end_terminal "the terminal, its pages and the brokerage" "$(cat "$WORK_DIR/broker.pid")"
  start_brokerage "$@"
  start_terminal
  login_window_up
  local cx=$((lx + 262 * lw / 389 + 22)) cy=$((ly + 183 * lh / 217)) ch=$((12 * lh / 217))
  wait_for 60 "the captcha picture" area_has_detail "$cx" "$cy" 56 "$ch"
  login_keyboard
  fill_login demo demo123 1234
  xdotool mousemove "$x" "$y"
  shot typed
}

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

main_shown() { MAIN=$(korvane_main) && read -r _ _ w _ < <(geometry "$MAIN") && ((w >= 1000)); }

# until_at_once SECONDS WHAT CHECK...: wait_for with half its pause (100 ms)
# between looks, for keys typed the moment CHECK holds; fails with WHAT.
until_at_once() {
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  if [[ -n "${DEADLINE:-}" ]] && ((DEADLINE < deadline)); then deadline=$DEADLINE; fi
  until "$@" >/dev/null 2>&1; do
    korvane_alive || die "the terminal ended while waiting: $what"
    ((SECONDS < deadline)) || die "$what"
    poll_pause
  done
}

step "sign-out"
sign_in_typed $((px + pw / 2)) $((py + ph / 2)) --http-silent checkmsg

# The page processes the terminal starts after sign-in (the home page's
# first) are stopped the moment they start by a watcher that looks for them
# every 100 ms; their ids go to held.pids, one a line.
: >"$WORK_DIR/held.pids"
(
  while :; do
    for p in $(pgrep -P "$KORVANE_PID" -x Brisel); do
      grep -qx "$p" "$WORK_DIR/held.pids" && continue
      kill -STOP "$p" && echo "$p" >>"$WORK_DIR/held.pids"
    done
    poll_pause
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
until_at_once 90 "no main window 90 s after the sign-in was sent" main_shown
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

step "stock-page"
main_window
read -r px py pw ph < <(page_area)
before=$(name_strip)
keys Return
wait_for 30 "the keyboard search to close on Enter" window_gone "$POPUP"
wait_for 60 "600036's stock page after Enter in the search" strip_is_not "$before"
settled_look stock_strip name_strip "600036's name strip"
shot stock-page

# notice_keys COUNT: once the window record holds COUNT keys (the sign-in's
# Return, 600036, the search's Enter), where they went while the notice was
# up, from the record (its map and unmap times, the focus as each key came):
# at least one key came while it was up, and each that did went to the main
# window; no key at all went to the notice (an Enter there would have
# pressed its 查看).
notice_keys() {
  record_has_keys() { (($(record_keys | wc -l) >= $1)); }
  wait_for 30 "the window record of the $1 keys typed since the sign-in's Return" record_has_keys "$1"
  local shown gone up while_up at code keysym focus notice_id main_id
  shown=$(record_map_time "$NOTICE") || die "the window record has no map of the notice $NOTICE"
  if gone=$(record_gone_time "$NOTICE"); then
    up="from +0 to +$(seconds_between "$shown" "$gone") s"
  else
    up="from +0 s on, still up"
  fi
  key_times() { awk -v from="$shown" '{ printf "%s%+.1f s", sep, ($1 - from) / 1000; sep = ", " }'; }
  notice_id=$(hex_id "$NOTICE") main_id=$(hex_id "$MAIN")
  while read -r at code keysym focus; do
    [[ ",$focus," != *",$notice_id,"* ]] ||
      die "the key $keysym (keycode $code) typed at $(key_times <<<"$at") went to the notice $NOTICE, up $up (the focus: $focus)"
  done < <(record_keys)
  while_up=$(record_keys_while_up "$NOTICE")
  [[ -n "$while_up" ]] ||
    die "no key was typed while the notice $NOTICE was up ($up; the keys came at $(record_keys | key_times))"
  while read -r at code keysym focus; do
    [[ ",$focus," == *",$main_id,"* ]] ||
      die "the key $keysym (keycode $code) typed at $(key_times <<<"$at") while the notice was up went to no window of the main window $MAIN (the focus: $focus)"
  done <<<"$while_up"
  log "the notice $NOTICE: up $up; of the $1 keys, $(wc -l <<<"$while_up") came while it was up, at $(key_times <<<"$while_up"), all to the main window"
}

step "sign-in-with-notice"
sign_in_typed $((px + pw / 2)) $((CLIENT_Y + TAB_BAR_TOP + 16)) --http-silent checkmsg --http-hold-ms 8000
# notice_mapped: the window record has the new-message notice mapped, and it
# shows (sets NOTICE).
notice_mapped() { notice_in_record && viewable "$NOTICE"; }
record_start notice
trap 'go_on; record_stop' EXIT

step "type-as-notice-shows"
keys Return
until_at_once 90 "no main window 90 s after the sign-in was sent" main_shown
wait_for 30 "the X input focus on the main window $MAIN (it is on $(focus_window))" keyboard_on "$MAIN"
notice_mapped && log "the notice $NOTICE showed before the main window had the keyboard"
until_at_once 60 "no new-message notice 60 s after the main window showed" notice_mapped
type_text 600036
log "600036 typed, the X input focus on $(focus_window), the main window $MAIN, the notice $NOTICE"
notice_keys 7
wait_for 30 "the keyboard search to show 600036 typed as the notice showed (the X input focus: $(focus_window))" \
  search_shows_code
shot search-with-notice
wait_for 30 "the X input focus on the main window $MAIN (it is on $(focus_window))" keyboard_on "$MAIN"
keys Return
notice_keys 8
wait_for 30 "the keyboard search to close on Enter" window_gone "$POPUP"
main_window
read -r px py pw ph < <(page_area)
wait_for 60 "招商银行's stock page after Enter in the search" strip_is "$stock_strip"
shot stock-page-with-notice
no_other_window || die "windows besides the main window and the notice (the message box's page?): $(other_windows | tr '\n' ' ')"
record_stop

step "sign-in-again"
end_terminal "the terminal, its pages and the brokerage" "$(cat "$WORK_DIR/broker.pid")"
start_brokerage
start_terminal
sign_in
