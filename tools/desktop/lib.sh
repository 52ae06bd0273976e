# Shared helpers of the desktop stage: waiting, input, screenshots, the X
# window tree and screen pixels. Sourced by stage.sh (and by run.sh for its
# picture); journeys call these and nothing private of the programs.
#
# Every wait has a deadline and names what it waited for; a failed check ends
# the journey (its subshell) with "FAIL <journey>/<step>: <what>" and a
# picture of the screen at that moment.

# Set by the caller: DISPLAY, SNAP_DIR, WORK_DIR, BUILD_DIR, KORVANE_PID.
JOURNEY=${JOURNEY:-setup}
STEP=${STEP:-start}
SHOT_COUNT=0

log() { printf '[%s] %s/%s: %s\n' "$(date +%H:%M:%S)" "$JOURNEY" "$STEP" "$*"; }

# step NAME: names what the journey does next (in messages and pictures).
step() {
  STEP=$1
  log "step"
  [[ -z "${WORK_DIR:-}" ]] || echo "$STEP" >"$WORK_DIR/step"
}

# die MESSAGE: the journey fails here.
die() {
  printf 'FAIL %s/%s: %s\n' "$JOURNEY" "$STEP" "$*" >&2
  [[ -z "${WORK_DIR:-}" ]] || : >"$WORK_DIR/failed"
  shot "FAILED-$STEP" >/dev/null 2>&1 || true
  if [[ -n "${SNAP_DIR:-}" ]]; then
    window_report >"$SNAP_DIR/$JOURNEY-FAILED-$STEP-windows.txt" 2>&1 &&
      echo "the terminal's and the pages' windows: $SNAP_DIR/$JOURNEY-FAILED-$STEP-windows.txt" >&2
  fi
  exit 1
}

# window_report: the windows of the terminal and its pages as the X server
# has them at a failure (depth, id, parent, class, X, Y, W, H, map state,
# process), and the page last found (PAGE).
window_report() {
  echo "PAGE=${PAGE:-none}"
  tree_lines | awk '$4 == "Korvane" || $4 == "Brisel"' | while read -r line; do
    read -r _ id _ <<<"$line"
    echo "$line $(viewable "$id" && echo viewable || echo hidden) pid=$(pid_of "$id" || echo -)"
  done
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; fails the
# journey with WHAT once SECONDS have passed. Polling is the wait: no fixed
# sleeps anywhere else.
wait_for() {
  local seconds=$1 what=$2; shift 2
  local deadline=$((SECONDS + seconds))
  if [[ -n "${DEADLINE:-}" ]] && ((DEADLINE < deadline)); then deadline=$DEADLINE; fi
  while ! "$@" >/dev/null 2>&1; do
    korvane_alive || die "the terminal ended while waiting for: $what"
    ((SECONDS < deadline)) || die "timed out waiting for: $what (${seconds}s allowed)"
    sleep 0.2
  done
}

# waits SECONDS COMMAND...: polls COMMAND as wait_for does; fails (status 1)
# once SECONDS have passed instead of ending the journey.
waits() {
  local deadline=$((SECONDS + $1)); shift
  if [[ -n "${DEADLINE:-}" ]] && ((DEADLINE < deadline)); then deadline=$DEADLINE; fi
  while ! "$@" >/dev/null 2>&1; do
    korvane_alive && ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# bounded_run SECONDS COMMAND...: runs COMMAND (a function of the stage: the
# sign-in, a journey) in a subshell of its own whose waits end by SECONDS
# from now (DEADLINE); what still runs 30 s after that (a command that hangs
# rather than a wait that times out) is ended with everything it started,
# and fails. Its status is COMMAND's.
bounded_run() {
  local bound=$1; shift
  local start=$SECONDS
  (DEADLINE=$((SECONDS + bound)); "$@") &
  local pid=$! p
  while kill -0 "$pid" 2>/dev/null; do
    if ((SECONDS > start + bound + 30)); then
      printf 'FAIL %s/%s: still running %s s after its bound of %s s; ended\n' \
        "$JOURNEY" "$(cat "$WORK_DIR/step" 2>/dev/null)" $((SECONDS - start)) "$bound" >&2
      [[ -z "${WORK_DIR:-}" ]] || : >"$WORK_DIR/failed"
      for p in $(descendants "$pid") "$pid"; do kill -KILL "$p" 2>/dev/null; done
      wait "$pid" 2>/dev/null
      return 1
    fi
    sleep 0.2
  done
  wait "$pid"
}

korvane_alive() { [[ -z "${KORVANE_PID:-}" ]] || kill -0 "$KORVANE_PID" 2>/dev/null; }

# ---- pictures ---------------------------------------------------------------

# shot NAME: the whole screen as the X server has it, into
# SNAP_DIR/<journey>-<nn>-<name>.png; prints the file.
shot() {
  SHOT_COUNT=$((SHOT_COUNT + 1))
  local file
  file=$(printf '%s/%s-%02d-%s.png' "$SNAP_DIR" "$JOURNEY" "$SHOT_COUNT" "$1")
  grab_screen "$file" || die "could not take the picture $file"
  echo "$file"
}

# The screen's pixels are read from the root window in one request, which is
# what the screen shows. Not with `xwd -root`: once windows of several
# visuals and colour maps are on the screen (each program's own colour map,
# a page's OpenGL view), xwd assembles its picture region by region from the
# windows beneath, and windows lying over a page (message boxes, the keyboard
# search, the notice, any other program's window) come out black or as the
# page, though the screen shows them.

# screen_area X Y W H: an area of the screen, in ImageMagick's own format on
# standard output.
screen_area() { import -silent -window root -crop "${3}x${4}+${1}+${2}" +repage miff:-; }

# grab_screen FILE: the root window's pixels as a PNG.
grab_screen() { import -silent -window root "png:$1"; }

# region_stats X Y W H: mean red, green and blue (0-255) and the standard
# deviation of the grey level (0-255, 0 for a flat area) of a screen area.
# ImageMagick can give the deviation of a perfectly flat area as "nan",
# which is 0 here (arithmetic on it would end the journey).
region_stats() {
  local x=$1 y=$2 w=$3 h=$4
  screen_area "$x" "$y" "$w" "$h" | convert miff:- \
    -format '%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)] %[fx:int(255*standard_deviation+0.5)]\n' info: |
    sed -E 's/-?nan/0/g'
}

# region_hash X Y W H: a digest of a screen area's pixels (equal pictures,
# equal digests).
region_hash() {
  local x=$1 y=$2 w=$3 h=$4
  screen_area "$x" "$y" "$w" "$h" | convert miff:- rgb:- | md5sum | cut -d' ' -f1
}

# region_save X Y W H FILE: a screen area's pixels into FILE (PNG), to be
# compared later with regions_alike.
region_save() { screen_area "$1" "$2" "$3" "$4" | convert miff:- "png:$5"; }

# regions_alike FILE FILE [PIXELS]: the two pictures differ in at most PIXELS
# pixels (default 60): alike but for a blinking caret, which no wait can
# count on being in one state (a look at the screen takes about as long as
# the caret's blink under load).
regions_alike() {
  local differ
  differ=$(compare -metric AE "$1" "$2" null: 2>&1) || [[ "$differ" =~ ^[0-9]+$ ]] || return 1
  ((differ <= ${3:-60}))
}

# area_is_dark X Y W H [MAX]: the area's mean is below MAX (default 60) in
# every channel: the terminal's own dark colours.
area_is_dark() {
  local max=${5:-60} r g b sd
  read -r r g b sd < <(region_stats "$1" "$2" "$3" "$4")
  ((r <= max && g <= max && b <= max))
}

# area_is_light X Y W H [MIN]: the mean is above MIN (default 150): a web
# page's light background.
area_is_light() {
  local min=${5:-150} r g b sd
  read -r r g b sd < <(region_stats "$1" "$2" "$3" "$4")
  ((r >= min && g >= min && b >= min))
}

# area_has_detail X Y W H [MIN]: not a flat colour (text, lines, pictures).
area_has_detail() {
  local min=${5:-8} r g b sd
  read -r r g b sd < <(region_stats "$1" "$2" "$3" "$4")
  ((sd >= min))
}

# ---- the X window tree --------------------------------------------------------

# geometry WID: "X Y W H" of a window in root coordinates.
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { if (w == "") exit 1; print x, y, w, h }'
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# tree_lines: one line per window of the whole tree: depth, id, parent id,
# class (the second WM_CLASS word, "-" without one), X, Y, W, H (root
# coordinates). The map state is not in it: see viewable.
tree_lines() {
  xwininfo -root -tree | awk '
    /^ *0x[0-9a-f]+ / {
      match($0, /^ */); depth = (RLENGTH - 5) / 3 + 1
      id = $1; up[depth] = id
      parent = (depth > 1) ? up[depth - 1] : "root"
      cls = "-"
      if (match($0, /: \("[^"]*" "[^"]*"\)  /)) {
        split(substr($0, RSTART, RLENGTH), q, "\""); cls = q[4]
      }
      split($(NF - 1), wh, /[x+]/)
      abs = $NF; sub(/^\+/, "", abs); split(abs, a, "+")
      print depth, id, parent, cls, a[1], a[2], wh[1], wh[2]
    }'
}

# windows_of_class CLASS: ids of the windows whose WM_CLASS names CLASS.
windows_of_class() { tree_lines | awk -v c="$1" '$4 == c { print $2 }'; }

# korvane_main: the id of the terminal's main window (its largest viewable
# top-level window of class Korvane).
korvane_main() {
  local id best="" area=0 x y w h
  for id in $(windows_of_class Korvane); do
    viewable "$id" || continue
    read -r x y w h < <(geometry "$id") || continue
    if ((w * h > area)); then area=$((w * h)); best=$id; fi
  done
  [[ -n "$best" ]] && echo "$best"
}

# brisel_outside_korvane: prints every viewable window of class Brisel whose
# ancestors hold no window of class Korvane (a page that lies loose on the
# screen or in a window-manager frame); succeeds when there is none.
brisel_outside_korvane() {
  local bad
  bad=$(tree_lines | awk '
    { cls[$2] = $4; par[$2] = $3; order[NR] = $2 }
    END {
      for (i = 1; i <= NR; i++) {
        id = order[i]; if (cls[id] != "Brisel") continue
        inside = 0; p = par[id]
        while (p != "root" && p != "") { if (cls[p] == "Korvane") { inside = 1; break } p = par[p] }
        if (!inside) print id
      }
    }')
  local id out=""
  for id in $bad; do viewable "$id" && out+="$id "; done
  [[ -z "$out" ]] || { echo "$out"; return 1; }
}

# brisel_viewable: ids of the viewable windows of class Brisel.
brisel_viewable() {
  local id
  for id in $(windows_of_class Brisel); do viewable "$id" && echo "$id"; done
  true
}

# brisel_pids: the Brisel processes below the terminal.
brisel_pids() {
  local p
  for p in $(descendants "$KORVANE_PID"); do
    [[ "$(cat "/proc/$p/comm" 2>/dev/null)" == Brisel ]] && echo "$p"
  done
  true
}

# descendants PID: every process below PID (children first listed last).
descendants() {
  local pid=$1 child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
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

# ---- input --------------------------------------------------------------------

# click X Y: the left button at a screen point.
click() { xdotool mousemove "$1" "$2" click 1; }

# click_in WID X Y: the left button at a point of a window.
click_in() {
  local wx wy ww wh
  read -r wx wy ww wh < <(geometry "$1") || die "window $1 is gone"
  click $((wx + $2)) $((wy + $3))
}

# Keys go without xdotool's --clearmodifiers: nothing here holds a modifier,
# and the option reads the pointer's buttons too. Right after a click a
# window manager may still hold the press (openbox takes it to focus and
# raise the window, then hands it on), and the button reads as down: the
# option then sends a release for the key and a press after it, and the one
# click became two (a second press landing on whatever the first had opened
# or moved) or a button left down.

# keys KEY...: key presses as xdotool names them (Return, Escape, F10...).
keys() { xdotool key "$@"; }

# type_text TEXT: typed a key at a time as a user types.
type_text() { xdotool type --delay 60 -- "$1"; }

# ---- the terminal -----------------------------------------------------------------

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

# click_client X Y: the left button at a point of the main window's client area.
click_client() { click $((CLIENT_X + $1)) $((CLIENT_Y + $2)); }

# page_area: "X Y W H" of the page area on the screen (below the tab bar,
# above the status bar).
page_area() { echo "$CLIENT_X" $((CLIENT_Y + PAGE_TOP)) "$CLIENT_W" $((CLIENT_H - PAGE_TOP - STATUS_HEIGHT)); }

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

# korvane_toplevels: the terminal's viewable top-level windows (its main
# window, menus, the keyboard search, notices): windows of class Korvane
# with no Korvane window above them.
korvane_toplevels() {
  local id
  for id in $(tree_lines | awk '
      { cls[$2] = $4; par[$2] = $3; order[NR] = $2 }
      END {
        for (i = 1; i <= NR; i++) {
          id = order[i]; if (cls[id] != "Korvane") continue
          top = 1; p = par[id]
          while (p != "root" && p != "") { if (cls[p] == "Korvane") { top = 0; break } p = par[p] }
          if (top) print id
        }
      }'); do
    viewable "$id" && echo "$id"
  done
  true
}

# mark_popups, then popup_shown: a top-level window of the terminal that was
# not there at the mark (a drop-down menu, the keyboard search) is viewable;
# sets POPUP to it.
mark_popups() { MARKED=$(korvane_toplevels | tr '\n' ' '); }
popup_shown() {
  local id
  POPUP=""
  for id in $(korvane_toplevels); do
    [[ " ${MARKED:-} " == *" $id "* ]] || POPUP=$id
  done
  [[ -n "$POPUP" ]]
}
no_popup() { ! popup_shown; }

# open_menu NAME: clicks a menu button whose whole face opens its drop-down
# menu and waits for the menu; sets POPUP (id) and POPUP_X/Y/W/H.
open_menu() {
  local x y
  read -r x y < <(menu_center "$1")
  mark_popups
  click_client "$x" "$y"
  wait_for 30 "the drop-down menu of $1" popup_shown
  read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
}

# choose_item INDEX COUNT: clicks item INDEX (from 0) of the open drop-down
# menu of COUNT items (the items share its height equally).
choose_item() {
  local i=$1 n=$2
  click $((POPUP_X + POPUP_W / 2)) $((POPUP_Y + POPUP_H * (2 * i + 1) / (2 * n)))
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

# pid_of WID: the process that owns a window (its _NET_WM_PID).
pid_of() { xprop -id "$1" _NET_WM_PID 2>/dev/null | awk '/= / { print $3; f = 1 } END { exit !f }'; }

# The tab bar: the narrow 首页 tab (20 pixels) at its left, then the other
# tabs 90 pixels wide each.
TAB_WIDTH=90
tab_left() { if (($1 == 0)); then echo 0; else echo $((20 + ($1 - 1) * TAB_WIDTH)); fi; }

# click_tab INDEX: clicks the middle of a tab (its title).
click_tab() {
  local left w=$TAB_WIDTH
  left=$(tab_left "$1")
  (($1 == 0)) && w=20
  click_client $((left + w / 2 - 6)) $((TAB_BAR_TOP + 16))
}

# close_tab INDEX: clicks the close mark at the right end of a tab. The
# pointer goes onto the mark first and the click comes once the mark is drawn
# red under it: the terminal has taken the pointer there (a page that has
# just come up may still keep it busy).
close_tab() {
  local left
  left=$(tab_left "$1")
  xdotool mousemove $((CLIENT_X + left + TAB_WIDTH - 9)) $((CLIENT_Y + TAB_BAR_TOP + 16))
  wait_for 30 "the close mark of tab $1 drawn under the pointer" close_mark_hot "$1"
  xdotool click 1
}

# close_mark_hot INDEX: the close mark of a tab is drawn red (the pointer
# is on it).
close_mark_hot() {
  local left n
  left=$(tab_left "$1")
  n=$(screen_area $((CLIENT_X + left + TAB_WIDTH - 24)) $((CLIENT_Y + TAB_BAR_TOP)) 24 32 | convert miff:- \
    -fuzz 12% -fill white -opaque '#D83A3A' -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]\n' info:)
  ((n >= 30))
}

# tab_shown INDEX: the tab bar shows a tab (its title) at INDEX (from 1: the
# tabs right of 首页).
tab_shown() {
  local left
  left=$(tab_left "$1")
  area_has_text $((CLIENT_X + left + 4)) $((CLIENT_Y + TAB_BAR_TOP + 6)) $((TAB_WIDTH - 10)) 20
}
no_tab_shown() { ! tab_shown "$1"; }

# tab_count: how many tabs the tab bar shows right of 首页.
tab_count() {
  local n=0
  while tab_shown $((n + 1)); do n=$((n + 1)); done
  echo "$n"
}

# text_strips X Y W H: the area cut into strips 16 pixels high; prints the
# indexes (from 0) of the strips that hold something (text, lines): the
# brightest and the darkest grey in them lie apart.
text_strips() {
  local x=$1 y=$2 w=$3 h=$4
  screen_area "$x" "$y" "$w" "$h" | convert miff:- -colorspace gray -crop "${w}x16" \
    -format '%[fx:int(255*(maxima-minima)+0.5)]\n' info: | awk '$1 >= 48 { print NR - 1 }'
}

# area_has_text X Y W H: something stands out of the area's background.
area_has_text() { [[ -n "$(text_strips "$@")" ]]; }

# page_has_text: the page found by page_shown shows something (its edges
# left out: the tab bar's bottom line touches the top of a page area).
page_has_text() { area_has_text $((PAGE_X + 2)) $((PAGE_Y + 2)) $((PAGE_W - 4)) $((PAGE_H - 4)); }

# one_line X Y W H: the area is the terminal's dark colour with one line of
# text (at most three neighbouring strips not flat); sets LINE_Y to the
# middle of that line on the screen.
one_line() { area_is_dark "$@" && one_text_line "$@"; }

# one_light_line X Y W H: the same on a light background (a window of the
# terminal's own light colours).
one_light_line() { area_is_light "$@" && one_text_line "$@"; }

# one_text_line X Y W H: at most three neighbouring strips of the area are
# not flat (sets LINE_Y).
one_text_line() {
  local strips first last n
  strips=$(text_strips "$@")
  n=$(wc -w <<<"$strips")
  ((n >= 1 && n <= 3)) || return 1
  first=$(head -n1 <<<"$strips") last=$(tail -n1 <<<"$strips")
  ((last - first < n + 1)) || return 1
  LINE_Y=$(($2 + (first + last + 1) * 8))
}

# sign_in: the login window as a user fills it: account, password and the
# captcha the picture shows, then Enter; waits for the main window.
sign_in() {
  step "login-window"
  local login="" lx ly lw lh
  login_window() {
    login=""
    local id
    for id in $(windows_of_class Korvane); do viewable "$id" && login=$id; done
    [[ -n "$login" ]]
  }
  wait_for 60 "the login window" login_window
  read -r lx ly lw lh < <(geometry "$login")
  # The captcha picture right of its field (template units scaled to the
  # window): a user waits until it shows digits.
  local cx=$((lx + 262 * lw / 389 + 22)) cy=$((ly + 183 * lh / 217)) ch=$((12 * lh / 217))
  wait_for 60 "the captcha picture" area_has_detail "$cx" "$cy" 56 "$ch"
  shot login
  step "type"
  # The keys go where the X server's focus is: a click given to a window the
  # window manager has not focused yet sends the keys after it elsewhere (on a
  # loaded machine the remembered account was typed over as "demomo", its End
  # key lost). The window is activated and has the focus before any key.
  login_focused() {
    timeout 5 xdotool windowactivate --sync "$login" 2>/dev/null || timeout 5 xdotool windowfocus --sync "$login"
  }
  wait_for 30 "the login window to have the keyboard" login_focused
  # Each field as a user fills it: clicked, emptied (the account field may
  # hold the remembered account), typed.
  local field x
  for field in "33 demo" "136 demo123" "228 1234"; do
    read -r x text <<<"$field"
    click $((lx + (x + 10) * lw / 389)) $((ly + (183 + 6) * lh / 217))
    keys End
    xdotool key --delay 10 --repeat 24 BackSpace
    type_text "$text"
  done
  shot typed
  # The demo brokerage counts new messages at the first check, so the
  # new-message notice comes up at the bottom right soon after sign-in and
  # takes the activation (closing a drop-down menu that is open at that
  # moment, as any window shown active does). It closes itself after 15 s,
  # and on a loaded machine the main window can take longer than that to be
  # seen: the notice is looked for from the moment Return is pressed, on the
  # screen and in the X server's own record of what was shown (a slow X
  # server can keep every look at the screen longer than the notice stays).
  start_root_record
  keys Return
  step "main-window"
  local notice_seen=""
  look_for_notice() {
    [[ -n "$notice_seen" ]] && return 0
    { notice_up || notice_in_record; } && notice_seen=$NOTICE
  }
  main_up() {
    look_for_notice
    MAIN=$(korvane_main) && read -r _ _ w _ < <(geometry "$MAIN") && ((w >= 1000))
  }
  wait_for 90 "the main window after sign-in" main_up
  main_window
  log "main window $MAIN at $MAIN_X,$MAIN_Y ${MAIN_W}x$MAIN_H"
  # It is closed here, as a user would, so that it cannot come up in the
  # middle of a journey's click (closed with Esc or by itself, it shows again
  # only for messages that come later).
  step "message-notice"
  wait_for 60 "the new-message notice at the bottom right of the screen" look_for_notice
  NOTICE=$notice_seen
  if viewable "$NOTICE"; then
    shot notice
    timeout 5 xdotool windowactivate --sync "$NOTICE" >/dev/null 2>&1 || timeout 5 xdotool windowfocus --sync "$NOTICE"
    keys Escape
  else
    log "the new-message notice $NOTICE came and closed itself before the main window was seen"
  fi
  wait_for 30 "the new-message notice to close" window_gone "$NOTICE"
  stop_root_record
}

# start_root_record, then shown_since_record: the ids of the windows put on
# the screen since the start, as the X server reported them to a recorder
# (xev) listening on the root: mapped there, or taken into a window
# manager's frame. The server queues these events whatever the load, where a
# look at the screen sees only what shows at that moment.
start_root_record() {
  ROOT_RECORD="$WORK_DIR/root-events.log"
  stdbuf -oL xev -root -event substructure -event property >"$ROOT_RECORD" 2>/dev/null &
  ROOT_RECORD_PID=$!
  # It listens once it reports a change of a property of the root's.
  record_listening() {
    xprop -root -format _ORV_STAGE_MARK 8s -set _ORV_STAGE_MARK 1 && grep -q '^PropertyNotify' "$ROOT_RECORD"
  }
  wait_for 30 "the recorder of the windows shown on the root" record_listening
}
stop_root_record() { kill "${ROOT_RECORD_PID:-}" 2>/dev/null; ROOT_RECORD_PID=""; }
shown_since_record() {
  awk '/^(MapNotify|ReparentNotify) event/ {
         getline; if (match($0, /window 0x[0-9a-f]+/)) print substr($0, RSTART + 7, RLENGTH - 7)
       }' "$ROOT_RECORD" | sort -u
}

# notice_up: a window of the terminal besides its main window lies in the
# bottom right corner of the screen (sets NOTICE).
notice_up() {
  local id
  for id in $(korvane_toplevels); do
    viewable "$id" && in_notice_corner "$id" && { NOTICE=$id; return 0; }
  done
  return 1
}

# notice_in_record: the root's record (start_root_record) holds a window of
# the terminal besides its main window in the bottom right corner, shown
# since the record began, whether it still shows or not (sets NOTICE).
notice_in_record() {
  local id
  for id in $(shown_since_record); do
    xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"Korvane"$' && in_notice_corner "$id" && { NOTICE=$id; return 0; }
  done
  return 1
}

# in_notice_corner ID: the window, not the main one, is smaller than a third
# of the screen each way and lies in its bottom right corner.
in_notice_corner() {
  local x y w h sw sh
  [[ "$1" == "${MAIN:-}" ]] && return 1
  read -r sw sh < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
  read -r x y w h < <(geometry "$1") || return 1
  ((w < sw / 3 && h < sh / 3 && x >= sw / 2 && y >= sh / 2 && x + w >= sw - 80 && y + h >= sh - 120))
}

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

# notice_window ID: the window is the new-message notice (the size of its
# picture, in the screen's bottom right corner).
notice_window() {
  local x y w h nw nh sw sh
  read -r nw nh < <(identify -format '%w %h\n' "$BUILD_DIR/res/popmsg_bg.png" 2>/dev/null) || return 1
  read -r x y w h < <(geometry "$1") || return 1
  read -r sw sh < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
  ((w == nw && h == nh && x + w >= sw - 8 && y + h >= sh - 8))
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

# log_out_trade_window: a trade window still docked along the bottom of the
# main window (a trade journey that failed before its log-out), whatever its
# height, is logged out by its close button, as a user does, and its place
# left to the page area.
log_out_trade_window() {
  trade_docked || return 0
  log "logging the trade window out (from row $TRADE_TOP, $TRADE_H pixels high)"
  shot trade-window-left
  click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
  wait_for 30 "the trade window to close" trade_gone
}

# trade_docked: the trade window lies along the bottom of the main window,
# its top where its strip shows (trade_found): its navigation list and its
# tool strip in their light colours, where the page area otherwise shows the
# terminal's dark colours or a page of them.
trade_docked() {
  trade_found || return 1
  area_is_light $((MAIN_X + 8)) $((PANEL_Y + 34)) 140 $((TRADE_H - 50)) &&
    area_is_light "$PANEL_X" "$PANEL_Y" $((MAIN_W - 200 - 80)) 28
}
# trade_gone: no trade window's strip on the screen, and where the window lay
# (trade_found or trade_geometry last), the dark colours of the page area
# (the home page's, once 首页 is chosen).
trade_gone() { ! strip_top && area_is_dark $((MAIN_X + 8)) $((PANEL_Y + 34)) 140 $((TRADE_H - 50)); }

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

# brisel_count_is N: the terminal runs N page processes.
brisel_count_is() { [[ $(brisel_pids | wc -l) -eq $1 ]]; }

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

# ---- the end of what a stage started -----------------------------------------

# end_all: ends the terminal's page processes and their helpers (found by
# their parents), then the pids in `started` (in the order started): TERM,
# then KILL to whatever still runs after 5 s.
end_all() {
  local p all=()
  if [[ -n "${KORVANE_PID:-}" ]]; then mapfile -t all < <(descendants "$KORVANE_PID"); fi
  all+=("${started[@]}")
  for p in "${all[@]}"; do kill -TERM "$p" 2>/dev/null; done
  local deadline=$((SECONDS + 5))
  for p in "${all[@]}"; do
    while kill -0 "$p" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    kill -KILL "$p" 2>/dev/null
  done
  wait 2>/dev/null
}

# ---- the terminal's windows ----------------------------------------------------

# terminal_windows: the viewable top-level windows of the terminal, one id a line.
terminal_windows() {
  local id
  for id in $(windows_of_class Korvane); do viewable "$id" && echo "$id"; done
  true
}

# new_window BEFORE: a viewable window of the terminal not in BEFORE (sets NEW).
new_window() {
  local id
  NEW=""
  for id in $(terminal_windows); do grep -qx "$id" <<<"$1" || NEW=$id; done
  [[ -n "$NEW" ]]
}

window_gone() { ! viewable "$1"; }

# box_with_keyboard KNOWN WHAT NAME: waits for a window of the terminal not in
# KNOWN (a box: WHAT), for its text on the screen and for the keyboard on it;
# takes its picture NAME. Sets BOX and its geometry bx by bw bh.
box_with_keyboard() {
  wait_for 120 "$2" new_window "$1"
  BOX=$NEW
  read -r bx by bw bh < <(geometry "$BOX")
  wait_for 30 "the text of $2 on the screen" area_has_text "$bx" "$by" "$bw" "$bh"
  shot "$3"
  wait_for 30 "$2 to have the keyboard" keyboard_on "$BOX"
}

# answer_box KNOWN KEY WHAT NAME: waits for a window of the terminal not in
# KNOWN (a box) and for its text on the screen, takes its picture and answers
# it with KEY; adds it to KNOWN.
answer_box() {
  wait_for 60 "$3" new_window "${!1}"
  local box=$NEW bx by bw bh
  read -r bx by bw bh < <(geometry "$box")
  wait_for 30 "the text of the box on the screen ($3)" area_has_text "$bx" "$by" "$bw" "$bh"
  shot "$4"
  printf -v "$1" '%s\n%s' "${!1}" "$box"
  keys "$2"
  wait_for 30 "the box to close ($3)" window_gone "$box"
}

# ---- the keyboard ----------------------------------------------------------------

# keyboard_in_page: the X input focus lies in a page's window (class Brisel):
# typed keys reach the page wherever the pointer is.
keyboard_in_page() {
  local focus id
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  for id in $(brisel_viewable); do ((id == focus)) && return 0; done
  return 1
}

# restore_minimised: the minimised main window brought back: with a window
# manager by its restore (as its task list does); without one by a second
# start, which finds the running terminal, brings its window back and ends
# after its notice. Waits until the main window is viewable again.
restore_minimised() {
  if [[ "${DESKTOP_WM:-openbox}" != none ]]; then
    xdotool windowactivate "$MAIN" 2>/dev/null
  else
    rm -f "$WORK_DIR/second-start-boxes.txt"
    (cd "$WORK_DIR" && QT_QPA_PLATFORM=xcb ORV_TEST_BOXES=second-start-boxes.txt exec "$BUILD_DIR/Korvane") \
      >"$WORK_DIR/korvane-second.log" 2>&1 &
    local second=$!
    second_ended() { ! kill -0 "$second" 2>/dev/null; }
    wait_for 60 "the second start to end" second_ended
    grep -q '本程序已经在运行了' "$WORK_DIR/second-start-boxes.txt" 2>/dev/null ||
      die "the second start noticed no running terminal (see $WORK_DIR/korvane-second.log)"
  fi
  wait_for 60 "the main window viewable again" viewable "$MAIN"
}

# keyboard_in_terminal: the X input focus lies in a window of the terminal.
keyboard_in_terminal() {
  local focus id
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  for id in $(windows_of_class Korvane); do ((id == focus)) && return 0; done
  return 1
}

# keyboard_on WID: the X input focus lies on the window.
keyboard_on() {
  local focus
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  ((focus == $1))
}

# home_page_has_keyboard: a click low on the home page's left (away from its
# links) gives it the keyboard.
home_page_has_keyboard() {
  wait_for 60 "the home page inside the page area" page_shown
  click $((PAGE_X + 10)) $((PAGE_Y + PAGE_H - 20))
  wait_for 30 "the home page to have the keyboard after a click on it" keyboard_in_page
}

# focus_window: the window that has the X input focus, as xdotool names it
# ("no window" when the server has none).
focus_window() {
  local focus
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || focus=0
  if ((focus == 0)); then echo "no window"; else echo "$focus"; fi
}

# ---- the trade login ------------------------------------------------------------

trade_codes_seen() { grep -c 'verification code' "$WORK_DIR/simbroker.log" 2>/dev/null || true; }
trade_code_arrived() { (($(trade_codes_seen) > $1)); }

# open_trade_login: 交易 opens the trade login (sets LOGIN and lx ly lw lh,
# its geometry) and waits for the verification code on its button (sets CODE,
# read from the brokerage's log as a user reads it off the button).
open_trade_login() {
  local before codes bx by mx my
  before=$(terminal_windows)
  codes=$(trade_codes_seen)
  read -r mx my < <(menu_center 交易)
  click_in "$MAIN" "$mx" "$my"
  wait_for 60 "the trade login" new_window "$before"
  LOGIN=$NEW
  read -r lx ly lw lh < <(geometry "$LOGIN")
  log "trade login $LOGIN at $lx,$ly ${lw}x$lh"
  ((lw > 300 && lh > 200)) || die "the window that opened (${lw}x$lh) is no trade login: a box?"
  wait_for 60 "the trade service's verification code" trade_code_arrived "$codes"
  CODE=$(grep 'verification code' "$WORK_DIR/simbroker.log" | tail -n1 | awk '{ print $NF }')
  read -r bx by < <(login_point 226 109)
  wait_for 60 "the code on its button" area_has_detail "$bx" "$by" $((24 * lw / 323)) $((9 * lh / 208))
}

# login_point X Y: a point of the 323 x 208 trade login template on the screen.
login_point() { echo $((lx + $1 * lw / 323)) $((ly + $2 * lh / 208)); }

# type_into_fields POINT FIELD...: each FIELD "X Y TEXT": a click at the
# screen point the command POINT gives for X Y, then TEXT typed over whatever
# the field holds.
type_into_fields() {
  local point=$1 field x y text
  shift
  for field in "$@"; do
    read -r x y text <<<"$field"
    read -r x y < <("$point" "$x" "$y")
    click "$x" "$y"
    keys End shift+Home BackSpace
    type_text "$text"
  done
}

# type_trade_login PASSWORD: account 880001, the password and the code typed
# over whatever the fields hold.
type_trade_login() { type_into_fields login_point "164 75 880001" "164 94 $1" "185 114 $CODE"; }

# sign_in_trade: the trade login opened, the demo account's password and the
# code typed, Enter; waits for the login to close and sets the trade window's
# geometry (trade_geometry).
sign_in_trade() {
  open_trade_login
  type_trade_login 135790
  keys Return
  wait_for 30 "the trade login to close after signing in" window_gone "$LOGIN"
  trade_geometry
}

# sign_in_trade_on_quotes: the quote table shown, the trade window signed in
# and drawn along the bottom, its top strip found (sets STRIP to its row).
sign_in_trade_on_quotes() {
  show_quote_table
  sign_in_trade
  wait_for 60 "the trade window along the bottom" area_has_detail "$PANEL_X" $((TRADE_TOP + 40)) $((MAIN_W - 200)) 200
  wait_for 30 "the trade window's top strip" strip_top
  STRIP=$(strip_top)
}

# refused_box: the trade login with a wrong password; Enter gives the box
# (sets BOX and bx by bw bh).
refused_box() {
  open_trade_login
  type_trade_login 999999
  local known
  known=$(terminal_windows)
  keys Return
  wait_for 30 "the refusal's box" new_window "$known"
  BOX=$NEW
  read -r bx by bw bh < <(geometry "$BOX")
  wait_for 30 "the text of the refusal's box on the screen" area_has_text "$bx" "$by" "$bw" "$bh"
  log "box $BOX at $bx,$by ${bw}x$bh over the login $LOGIN at $lx,$ly ${lw}x$lh"
}

# ---- common steps ------------------------------------------------------------------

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

# ---- the stock page's chart ---------------------------------------------------------

# stock_chart: the stock page's chart on the screen, right of the 22-pixel
# tab column, left of the 202-pixel right-hand column, from the page area's
# top: sets CX CY (its top left corner), CR CB (its right and bottom edges).
stock_chart() {
  local px py pw ph
  read -r px py pw ph < <(page_area)
  CX=$((px + 22)) CY=$py CR=$((px + pw - 202)) CB=$((py + ph - 202))
}

# pixels_near X Y W H COLOUR: how many pixels of the area are within 12% of
# the colour.
pixels_near() {
  screen_area "$1" "$2" "$3" "$4" | convert miff:- -fuzz 12% -fill white -opaque "$5" \
    -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]\n' info:
}

# minute_chart_shown: the minute chart's vertical grid lines (red, dotted or
# solid, right across its price area; the K-line's grid has none): at least
# eight of the area's columns are that red over two fifths of its height.
minute_chart_shown() {
  local w=$((CR - CX)) n
  n=$(screen_area "$CX" $((CY + 20)) "$w" 300 | convert miff:- -fuzz 12% -fill white -opaque '#DD0000' \
    -fill black +opaque white -colorspace gray -scale "${w}x1!" -threshold 40% \
    -format '%[fx:int(mean*w+0.5)]\n' info:)
  ((n >= 8))
}

# labels_drawn: the K-line's two period labels at the chart's top right, by
# their red frames: the first one's left edge and the edge between them (the
# minute chart's texts left where the labels go have detail too, not these
# lines). One look at the screen (labels_look), then labels_in.
labels_drawn() { labels_look && labels_in; }
labels_look() { screen_area $((CR - 123)) $((CY + 1)) 65 15 >"$WORK_DIR/labels.miff"; }
labels_in() {
  local left mid
  red_in() {
    convert "$WORK_DIR/labels.miff" -crop "5x15+$1+0" +repage -fuzz 12% -fill white -opaque '#FF0000' \
      -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]\n' info:
  }
  left=$(red_in 0) mid=$(red_in 60)
  ((left >= 12 && mid >= 24))
}

# open_system_menu: the drop-down menu of 系统设置 (sets POPUP and
# POPUP_X/Y/W/H): the window that appears on the click.
open_system_menu() {
  local before mx my
  before=$(terminal_windows)
  read -r mx my < <(menu_center 系统设置)
  click_in "$MAIN" "$mx" "$my"
  wait_for 30 "the drop-down menu of 系统设置" new_window "$before"
  POPUP=$NEW
  read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
}

# wait_search_settled NAME: the keyboard search (POPUP) looks the text up as
# it is typed; waits until its picture settles (two looks in a row alike,
# the edit's caret aside) and keeps the last look as
# $WORK_DIR/NAME/reference.png. Sets sx sy sw sh (the search's geometry).
wait_search_settled() {
  read -r sx sy sw sh < <(geometry "$POPUP")
  looks="$WORK_DIR/$1"
  mkdir -p "$looks"
  region_save "$sx" "$sy" "$sw" "$sh" "$looks/last.png"
  settled() {
    region_save "$sx" "$sy" "$sw" "$sh" "$looks/now.png"
    regions_alike "$looks/now.png" "$looks/last.png" && return 0
    mv "$looks/now.png" "$looks/last.png"
    return 1
  }
  wait_for 30 "the keyboard search to settle" settled
  mv "$looks/now.png" "$looks/reference.png"
}

# trade_geometry: the trade window along the bottom of the main window, 280
# pixels high (TRADE_H, its height at a new login) above the 20-pixel status
# bar: its top (TRADE_TOP), the panel right of the 200-pixel navigation list
# (PANEL_X, PANEL_Y) and the page below the panel's 30-pixel tool strip
# (FORM_X, FORM_Y).
TRADE_H=280
trade_geometry() {
  main_window
  TRADE_H=280
  TRADE_TOP=$((MAIN_Y + MAIN_H - 20 - TRADE_H - 1))
  trade_places
}
trade_places() {
  PANEL_X=$((MAIN_X + 200))
  PANEL_Y=$((TRADE_TOP + 3))
  FORM_X=$PANEL_X
  FORM_Y=$((PANEL_Y + 30))
}

# trade_found: the same for the trade window as the screen shows it, whatever
# its height: its top where its strip is (strip_top), its bottom on the
# status bar's top line, 21 rows above the bottom of the main window's client
# area; fails when no strip shows.
trade_found() {
  main_window
  local top
  top=$(strip_top) || return 1
  TRADE_TOP=$top
  TRADE_H=$((CLIENT_Y + CLIENT_H - 21 - top))
  trade_places
}

# strip_top: the screen row of the trade window's top, found by the strip's
# two #C0C0C0 lines under it (its first line, #DEDEDE, lies under the last
# row of the page above) down a column of the main window; fails without.
strip_top() {
  local row
  row=$(screen_area $((CLIENT_X + 120)) "$CLIENT_Y" 1 "$CLIENT_H" | convert miff:- txt:- | awk -F'[,:]' '
    NR > 1 { n = split($0, part, "#"); colour[$2] = substr(part[n], 1, 6) }
    END {
      for (y = 0; (y + 3) in colour; y++)
        if (colour[y] != "C0C0C0" && colour[y + 1] == "C0C0C0" && colour[y + 2] == "C0C0C0" &&
            colour[y + 3] != "C0C0C0") { print y; exit }
    }')
  [[ -n "$row" ]] || return 1
  echo $((CLIENT_Y + row))
}

# drag_strip FROM TO: presses on the trade window's strip at row FROM and
# drags to row TO in five quick steps, as a hand flicks it, then releases.
drag_strip() {
  local x=$((CLIENT_X + 300)) i
  xdotool mousemove "$x" "$1" mousedown 1
  for i in 1 2 3 4 5; do xdotool mousemove "$x" $(($1 + ($2 - $1) * i / 5)); done
  xdotool mouseup 1
}
