# The terminal itself: its main window's layout (bar, tab bar, page area,
# status bar, the menus' places), its page area and the pages in it, its page
# processes, the quote table, the brokerage's replies held, the sign-in
# through the login window and the new-message notice after it, the exit
# through 系统设置's 退出, the restore
# before each journey (before_journey), the main window's state on the
# screen and its bar's maximise button, and bringing a minimised main window
# back. Sourced by stage.sh and picture.sh.
#
# Needs: every other common part: core.sh (waits, steps, processes), x11.sh
# (the window tree), record.sh (the window record: when the notice showed
# and went), pictures.sh (areas, text), input.sh (clicks, keys, tabs) and
# trade.sh (a trade window left docked is logged out by the restore).

# The main window's layout, in its client area (inside the frame's 4-pixel
# sizing border): the 40-pixel bar, the 32-pixel tab bar below it, the page
# area from 71 down to the 20-pixel status bar; the menus along the bar from
# x 213, evenly spread over the room the logo and the caption buttons leave
# (383 pixels).
FRAME_BORDER=4
BAR_HEIGHT=40
TAB_BAR_TOP=40
PAGE_TOP=71
STATUS_HEIGHT=20
MENUS=(首页 行情 策略 资讯 交易 服务 系统设置)

# main_window: sets MAIN (id), MAIN_X MAIN_Y MAIN_W MAIN_H (the window) and
# CLIENT_X CLIENT_Y CLIENT_W CLIENT_H (its client area), on the screen.
main_window() {
  main_found() { MAIN=$(korvane_main); }
  wait_for 30 "the terminal's main window" main_found
  read -r MAIN_X MAIN_Y MAIN_W MAIN_H < <(geometry "$MAIN") || die "the main window $MAIN is gone"
  CLIENT_X=$((MAIN_X + FRAME_BORDER)) CLIENT_Y=$((MAIN_Y + FRAME_BORDER))
  CLIENT_W=$((MAIN_W - 2 * FRAME_BORDER)) CLIENT_H=$((MAIN_H - 2 * FRAME_BORDER))
}

# page_area: "X Y W H" of the page area on the screen (below the tab bar,
# above the status bar).
page_area() { echo "$CLIENT_X" $((CLIENT_Y + PAGE_TOP)) "$CLIENT_W" $((CLIENT_H - PAGE_TOP - STATUS_HEIGHT)); }

# menu_center NAME: the middle of a top-level menu button of the bar, in
# client coordinates ("X Y").
menu_center() {
  local i n=${#MENUS[@]} w
  for i in "${!MENUS[@]}"; do
    [[ "${MENUS[$i]}" == "$1" ]] || continue
    w=$(((CLIENT_W - n - 383) / n))
    echo $((213 + (w + 1) * i + w / 2)) 22
    return 0
  done
  die "no menu named $1"
}

# page_shown [PID]: a viewable page window (Brisel), of process PID when
# given, lies inside the page area; sets PAGE (its id) and PAGE_X PAGE_Y
# PAGE_W PAGE_H. A page is several windows of its process, and which of them
# is found first follows their stacking: a page is told by its process.
page_shown() {
  local id x y w h px py pw ph
  read -r px py pw ph < <(page_area)
  for id in $(brisel_viewable); do
    [[ -z "${1:-}" || "$(pid_of "$id")" == "$1" ]] || continue
    read -r x y w h < <(geometry "$id") || continue
    if ((x >= px && y >= py && x + w <= px + pw && y + h <= py + ph)); then
      PAGE=$id PAGE_X=$x PAGE_Y=$y PAGE_W=$w PAGE_H=$h
      return 0
    fi
  done
  return 1
}

no_page_shown() { [[ -z "$(brisel_viewable)" ]]; }

# ---- the page processes -----------------------------------------------------

# brisel_pids: the Brisel processes below the terminal.
brisel_pids() {
  local p
  for p in $(descendants "$KORVANE_PID"); do
    [[ "$(cat "/proc/$p/comm" 2>/dev/null)" == Brisel ]] && echo "$p"
  done
  true
}

# renderer_of PID: the renderer of a page process's page: the web engine's
# zygotes are the page process's children, and the renderer is forked from
# one of them; fails while there is none.
renderer_of() {
  local zygote p
  for zygote in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    for p in $(ps -o pid= --ppid "$zygote" 2>/dev/null); do echo "$p"; return 0; done
  done
  return 1
}

# brisel_count_is N: the terminal runs N page processes.
brisel_count_is() { [[ $(brisel_pids | wc -l) -eq $1 ]]; }

# ---- the quote table --------------------------------------------------------

# show_quote_table: the face of the 行情 menu button (a split button: its
# face carries out the menu's own command, the quote table); waits until no
# page window is on screen.
show_quote_table() {
  local x y
  read -r x y < <(menu_center 行情)
  click_client $((x - 40)) "$y"
  wait_for 30 "the quote table without a page window on screen" no_page_shown
  wait_for 30 "the quote table's rows across the page area" quote_table_shown
}

# quote_table_shown: the page area shows the quote table: the terminal's
# dark colour with rows of text right across it (its columns reach the
# right half, where a page's left-aligned text or its stale pixels do not).
quote_table_shown() {
  local px py pw ph
  read -r px py pw ph < <(page_area)
  area_is_dark "$px" "$py" "$pw" "$ph" &&
    (($(text_strips $((px + pw / 2)) "$py" $((pw / 2 - 40)) "$ph" | wc -l) >= 10))
}

# selected_row_y: the top of the quote table's chosen row on the screen (the
# first line of the page area's left column in the chosen row's colour), in
# the page area; fails while no row is chosen.
selected_row_y() {
  local px py pw ph
  read -r px py pw ph < <(page_area)
  screen_area $((px + 40)) "$py" 1 "$ph" | convert miff:- -depth 8 txt:- |
    awk -F'[,:]' '/#08306B/ && !found { y = $2; found = 1 } END { if (found) print y; exit !found }'
}

# row_moved_down FROM: the chosen row lies lower than FROM.
row_moved_down() {
  local y
  y=$(selected_row_y) || return 1
  ((y > $1))
}

# open_stock CODE: from the quote table, the code typed into the keyboard
# search and Enter: the stock's page (waits for the search to open and close).
open_stock() {
  show_quote_table
  mark_popups
  type_text "$1"
  wait_for 30 "the keyboard search" popup_shown
  keys Return
  wait_for 30 "the keyboard search to close on Enter" no_popup
}

# ---- the brokerage's replies held -------------------------------------------

# hold_replies, then replies_go_on: the demo brokerage stopped (SIGSTOP, by
# its process id) so that the terminal's requests wait for their replies,
# and sent on (SIGCONT) again. A journey that holds them calls replies_go_on
# from its EXIT trap too, so that the brokerage goes on whatever happens,
# the journey's failure included (the stage sends SIGCONT after every
# journey as well).
REPLIES_HELD=0
hold_replies() {
  local broker
  broker=$(cat "$WORK_DIR/broker.pid")
  kill -STOP "$broker" || die "the brokerage (pid $broker) cannot be stopped"
  REPLIES_HELD=1
  log "the brokerage (pid $broker) stopped"
}
replies_go_on() {
  ((REPLIES_HELD)) || return 0
  kill -CONT "$(cat "$WORK_DIR/broker.pid")"
  REPLIES_HELD=0
  log "the brokerage went on"
}

# ---- the sign-in ------------------------------------------------------------

# login_window_up: waits for the terminal's login window (its one viewable
# window) and sets LOGIN and its place on the screen: lx ly lw lh.
login_window_up() {
  login_window() {
    LOGIN=""
    local id
    for id in $(terminal_windows); do LOGIN=$id; done
    [[ -n "$LOGIN" ]]
  }
  wait_for 60 "the login window" login_window
  read -r lx ly lw lh < <(geometry "$LOGIN")
  log "login window $LOGIN at $lx,$ly ${lw}x$lh"
}

# login_keyboard: the login window activated, with the X server's focus.
# The keys go where the X server's focus is: a click given to a window the
# window manager has not focused yet sends the keys after it elsewhere (on a
# loaded machine the remembered account was typed over as "demomo", its End
# key lost). The window is activated and has the focus before any key.
login_keyboard() {
  login_focused() {
    timeout 5 xdotool windowactivate --sync "$LOGIN" 2>/dev/null || timeout 5 xdotool windowfocus --sync "$LOGIN"
  }
  wait_for 30 "the login window to have the keyboard" login_focused
}

# fill_login ACCOUNT PASSWORD CAPTCHA: each field of the login window (found
# by login_window_up) as a user fills it: clicked, emptied (the account
# field may hold the remembered account), typed.
fill_login() {
  local field x text
  for field in "33 $1" "136 $2" "228 $3"; do
    read -r x text <<<"$field"
    click $((lx + (x + 10) * lw / 389)) $((ly + (183 + 6) * lh / 217))
    keys End
    xdotool key --delay 10 --repeat 24 BackSpace
    type_text "$text"
  done
}

# sign_in: the login window as a user fills it: account, password and the
# captcha the picture shows, then Enter; waits for the main window
# (enter_to_main_window).
sign_in() {
  step "login-window"
  local lx ly lw lh
  login_window_up
  # The captcha picture right of its field (template units scaled to the
  # window): a user waits until it shows digits.
  local cx=$((lx + 262 * lw / 389 + 22)) cy=$((ly + 183 * lh / 217)) ch=$((12 * lh / 217))
  wait_for 60 "the captcha picture" area_has_detail "$cx" "$cy" 56 "$ch"
  shot login
  step "type"
  login_keyboard
  fill_login demo demo123 1234
  shot typed
  enter_to_main_window
}

# enter_to_main_window: Enter in the login window's fields (filled, the
# window with the keyboard); waits for the main window and closes the
# new-message notice by its ×.
#
# The demo brokerage counts new messages at the first check, so the
# new-message notice comes up at the bottom right soon after sign-in (it
# leaves the keyboard where it is). It closes itself 15 s after it shows,
# and on a loaded machine the main window can take longer than that to be
# seen: the notice is found in the window record, which runs from the
# moment Return is pressed and keeps it whether it still shows or not. The
# record tells when it showed and when it went: the × is clicked only while
# the notice has shown for NOTICE_CLICK_MS at most, and a notice that went
# only about when it closes itself (NOTICE_SELF_CLOSE_MS after it showed, or
# later) was not closed by the click: the sign-in fails, the click named as
# the cause.
NOTICE_CLICK_MS=8000
NOTICE_SELF_CLOSE_MS=13000
enter_to_main_window() {
  record_start sign-in
  keys Return
  step "main-window"
  # The main window and the notice are looked for among the terminal's
  # windows the record has mapped (a few, where the window tree holds dozens
  # of the terminal's): on a loaded machine each look at the tree takes
  # seconds, and the notice's own 15 s run out.
  main_in_record() {
    local id w
    for id in $(record_shown Korvane); do
      viewable "$id" && read -r _ _ w _ < <(geometry "$id") && ((w >= 1000)) && { MAIN=$id; return 0; }
    done
    return 1
  }
  main_or_notice() { notice_in_record || main_in_record; }
  wait_for 90 "the main window after sign-in" main_or_notice
  # The notice is closed here, as a user would, so that it cannot come up in
  # the middle of a journey's click (closed by its × or by itself, it shows
  # again only for messages that come later).
  step "message-notice"
  wait_for 60 "the new-message notice at the bottom right of the screen (in the window record)" notice_in_record
  local shown clicked="" gone press
  shown=$(record_map_time "$NOTICE")
  # Its picture, while there is time for one before the click.
  if viewable "$NOTICE" && (($(record_now) - shown <= NOTICE_CLICK_MS / 2)); then shot notice; fi
  if viewable "$NOTICE" && (($(record_now) - shown <= NOTICE_CLICK_MS)); then
    clicked=$(record_now)
    close_notice
  else
    log "the new-message notice $NOTICE showed $(seconds_between "$shown" "$(record_now)") s ago: left to close itself"
  fi
  wait_for 30 "the new-message notice to close" window_gone "$NOTICE"
  wait_for 30 "the window record of the new-message notice's close" record_gone_time "$NOTICE"
  gone=$(record_gone_time "$NOTICE")
  record_stop
  main_up() { MAIN=$(korvane_main) && read -r _ _ w _ < <(geometry "$MAIN") && ((w >= 1000)); }
  wait_for 90 "the main window after sign-in" main_up
  main_window
  log "main window $MAIN at $MAIN_X,$MAIN_Y ${MAIN_W}x$MAIN_H"
  [[ -n "$clicked" ]] || return 0
  press=$(record_buttons_after "$clicked" | head -n1)
  log "the new-message notice $NOTICE was clicked $(seconds_between "$shown" "${press:-$clicked}") s and went $(seconds_between "$shown" "$gone") s after it showed"
  ((gone - shown < NOTICE_SELF_CLOSE_MS)) ||
    die "the new-message notice $NOTICE went $(seconds_between "$shown" "$gone") s after it showed, about when it closes itself, though its × was clicked $(seconds_between "$shown" "${press:-$clicked}") s after it showed: the click missed its ×"
}

# close_notice: a click on the × at the top right of the new-message notice
# (NOTICE), 34 pixels wide and 26 high.
close_notice() {
  local x y w h
  read -r x y w h < <(geometry "$NOTICE") || return 0
  click $((x + w - 17)) $((y + 14))
}

# notice_in_record: the window record (record_start) holds a window of the
# terminal besides its main window in the bottom right corner, shown since
# the record began, whether it still shows or not (sets NOTICE).
# The record's places, not the window tree's: no look at the tree, which
# takes seconds on a loaded machine, where the notice's 15 s run out.
notice_in_record() {
  local id x y w h sw sh
  screen_size
  read -r sw sh <<<"$SCREEN_SIZE"
  while read -r id x y w h; do
    [[ -n "${MAIN:-}" ]] && ((id == MAIN)) && continue
    ((w < sw / 3 && h < sh / 3 && x >= sw / 2 && y >= sh / 2 && x + w >= sw - 80 && y + h >= sh - 120)) &&
      { NOTICE=$id; return 0; }
  done < <(record_windows Korvane)
  return 1
}

# screen_size: the screen's "W H" in SCREEN_SIZE (read once).
screen_size() {
  [[ -n "${SCREEN_SIZE:-}" ]] ||
    SCREEN_SIZE=$(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
}

# in_notice_corner ID: the window, not the main one, is smaller than a third
# of the screen each way and lies in its bottom right corner.
in_notice_corner() {
  local x y w h sw sh
  [[ -n "${MAIN:-}" ]] && (($1 == MAIN)) && return 1
  screen_size
  read -r sw sh <<<"$SCREEN_SIZE"
  read -r x y w h < <(geometry "$1") || return 1
  ((w < sw / 3 && h < sh / 3 && x >= sw / 2 && y >= sh / 2 && x + w >= sw - 80 && y + h >= sh - 120))
}

# ---- the exit ---------------------------------------------------------------

# while_down SECONDS WHAT CHECK...: wait_for for the time no terminal runs
# (wait_for ends a journey once the terminal has ended).
while_down() {
  local deadline=$((SECONDS + $1)) what=$2
  shift 2
  if [[ -n "${DEADLINE:-}" ]] && ((DEADLINE < deadline)); then deadline=$DEADLINE; fi
  while ! "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || die "timed out waiting for: $what"
    sleep 0.2
  done
}

# exit_by_menu: 系统设置 → 退出, and Enter on the box 是否退出系统？ (which has
# the keyboard as it shows; its picture exit-question): the terminal ends,
# its windows and pages go. A journey starts it again with start_terminal
# and sign_in (the stage goes on with that one).
exit_by_menu() {
  local known ended
  open_system_menu
  ((POPUP_H > 6 * 18)) || die "the system menu (${POPUP_W}x$POPUP_H) is too low for its seven items"
  known=$(terminal_windows)
  choose_item 6 7
  box_with_keyboard "$known" "the box 是否退出系统？" exit-question
  keys Return
  ended=$KORVANE_PID
  exited() { ! kill -0 "$ended" 2>/dev/null; }
  while_down 60 "the terminal to end after Enter on 是否退出系统？" exited
  no_windows() { [[ -z "$(terminal_windows)" && -z "$(brisel_viewable)" ]]; }
  while_down 20 "the terminal's windows and pages to go" no_windows
}

# ---- the restore before a journey -------------------------------------------

# before_journey: each journey starts where the terminal is after sign-in,
# whatever the journey before left: no window of the terminal open but its
# main window (the new-message notice was closed after sign-in),
# no tab but 首页, which is chosen, no trade window docked and no page on
# screen but the home page.
# Each is checked on the X tree and the screen; what cannot be brought back
# fails here, named ("FAIL <journey>/restore: ..."), and the journey is not
# run.
before_journey() {
  step "restore"
  main_window
  close_other_windows
  close_other_tabs
  click_tab 0
  # A trade window left docked is logged out first: dragged up to the menus
  # it leaves the page area no room to show the home page in.
  log_out_trade_window
  if stock_tab_noted; then
    stock_page_tab_back
    close_other_tabs
    click_tab 0
  fi
  wait_for 60 "the home page inside the page area" page_shown
  local home id pid
  home=$(pid_of "$PAGE") || die "the home page's window $PAGE names no process"
  for id in $(brisel_viewable); do
    pid=$(pid_of "$id") || continue
    [[ "$pid" == "$home" ]] || die "a page of another process ($pid) stays on screen besides the home page"
  done
  step "start"
  mark_popups
}

# The stock page keeps its main tab for the next stock (one opened by the
# keyboard search shows the tab shown last), and a journey looking for a
# chart would find a page instead. A journey that takes it past its charts
# (F10 and F9 through keys, a click through stock_tab) leaves a note for the
# restore, whether it ends well or fails on the way: note_stock_tab, then
# stock_tab_noted. A terminal started anew has none (start_terminal).
STOCK_TAB_NOTE=stock-tab-moved
note_stock_tab() { [[ -z "${WORK_DIR:-}" ]] || : >"$WORK_DIR/$STOCK_TAB_NOTE"; }
stock_tab_noted() { [[ -n "${WORK_DIR:-}" && -f "$WORK_DIR/$STOCK_TAB_NOTE" ]]; }

# stock_page_tab_back: the stock page back on the tab a session starts it
# on, 分时图 (the one a stock opened by the search shows after sign-in): a
# stock opened by the keyboard search, a click on 分时图 and its minute
# chart seen; the note goes.
stock_page_tab_back() {
  source "$STAGE_LIB/chart.sh"
  open_stock 600000
  stock_chart
  stock_tab 1
  wait_for 60 "the stock page's minute chart after a click on 分时图" minute_chart_shown
  rm -f "$WORK_DIR/$STOCK_TAB_NOTE"
  log "the stock page is back on 分时图"
}

# notice_window ID: the window is the new-message notice (the size of its
# picture, in the screen's bottom right corner as in_notice_corner has it:
# it stands on the full-screen client area's bottom, a caption's height and
# more above the screen's).
notice_window() {
  local x y w h nw nh
  read -r nw nh < <(identify -format '%w %h\n' "$BUILD_DIR/res/popmsg_bg.png" 2>/dev/null) || return 1
  read -r x y w h < <(geometry "$1") || return 1
  ((w == nw && h == nh)) && in_notice_corner "$1"
}

# other_windows: the viewable top-level windows of the terminal besides its
# main window and the notice (menus, the keyboard search, dialogs, boxes,
# pop-up pages), one id a line.
other_windows() {
  local id
  for id in $(korvane_toplevels); do
    [[ "$id" == "$MAIN" ]] && continue
    notice_window "$id" && continue
    echo "$id"
  done
}
no_other_window() { [[ -z "$(other_windows)" ]]; }

# close_other_windows: closes them as a user does: Esc to the window shown
# last (a dialog given the keyboard first); a framed window that Esc leaves
# open is closed by its frame (the window manager's Alt+F4, given only while
# that window is the active one).
close_other_windows() {
  local id tries=0 frame
  while ! no_other_window; do
    ((tries++ < 6)) || die "windows of the terminal stay open: $(other_windows | tr '\n' ' ')"
    id=$(other_windows | tail -n1)
    frame=$(tree_lines | awk -v id="$id" '{ par[$2] = $3 } END { p = id; while (par[p] != "root" && par[p] != "") { last = p; p = par[p] } print (last == "" ? id : last) }')
    if [[ "$frame" != "$id" ]]; then
      timeout 5 xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
    fi
    log "closing window $id"
    keys Escape
    waits 5 window_gone "$id" && continue
    if [[ "$frame" != "$id" && "$(xdotool getactivewindow 2>/dev/null)" == "$((id))" ]]; then
      keys alt+F4
      waits 5 window_gone "$id" || true
    fi
  done
}

# close_other_tabs: closes every tab right of 首页, the last one first (web
# tabs end their page processes; 行情 shows again from the 行情 menu).
close_other_tabs() {
  local n tries=0
  n=$(tab_count)
  while ((n > 0)); do
    ((tries++ < 12)) || die "$n tabs besides 首页 stay open"
    close_tab "$n"
    wait_for 30 "tab $n to close" no_tab_shown "$n"
    n=$(tab_count)
  done
}

# ---- the minimised main window ----------------------------------------------

# second_start: the program started again while the terminal runs; it
# finds the running terminal, brings its window forward and ends after its
# notice (recorded, not shown). Waits for it to end.
second_start() {
  rm -f "$WORK_DIR/second-start-boxes.txt"
  (cd "$WORK_DIR" && QT_QPA_PLATFORM=xcb ORV_TEST_BOXES=second-start-boxes.txt exec "$BUILD_DIR/Korvane") \
    >"$WORK_DIR/korvane-second.log" 2>&1 &
  local second=$!
  second_ended() { ! kill -0 "$second" 2>/dev/null; }
  wait_for 60 "the second start to end" second_ended
  grep -q '本程序已经在运行了' "$WORK_DIR/second-start-boxes.txt" 2>/dev/null ||
    die "the second start noticed no running terminal (see $WORK_DIR/korvane-second.log)"
}

# The main window's state on the screen: screen_state prints its
# _NET_WM_STATE; screen_maximised holds while that has the maximised atoms.
# The window manager keeps _NET_WM_STATE; without one it stays as the
# program wrote it before the window first showed, and nothing reads it.
screen_state() { xprop -id "$MAIN" _NET_WM_STATE 2>/dev/null | sed 's/.*= //'; }
screen_maximised() { [[ "${DESKTOP_WM:-openbox}" != none ]] && screen_state | grep -q _NET_WM_STATE_MAXIMIZED; }

# at_max_button: the middle of the bar's maximise/restore button (fourth of
# the five caption buttons) on the screen ("X Y"); button_picture FILE: its
# picture, with the pointer away from it (the hot picture otherwise);
# shows_picture FILE: the button shows the picture in FILE.
at_max_button() { echo $((CLIENT_X + CLIENT_W - 47)) $((CLIENT_Y + BAR_HEIGHT / 2)); }
button_picture() {
  xdotool mousemove $((CLIENT_X + CLIENT_W / 2)) $((CLIENT_Y + BAR_HEIGHT + 10))
  region_save $((CLIENT_X + CLIENT_W - 61)) "$CLIENT_Y" 28 "$BAR_HEIGHT" "$1"
}
shows_picture() { button_picture "$WORK_DIR/button-now.png" && regions_alike "$1" "$WORK_DIR/button-now.png" 4; }

# restore_minimised: the minimised main window brought back: with a window
# manager by its restore (as its task list does); without one by a second
# start. Waits until the main window is viewable again.
restore_minimised() {
  if [[ "${DESKTOP_WM:-openbox}" != none ]]; then
    xdotool windowactivate "$MAIN" 2>/dev/null
  else
    second_start
  fi
  wait_for 60 "the main window viewable again" viewable "$MAIN"
}
