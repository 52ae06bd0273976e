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
step() { STEP=$1; log "step"; }

# die MESSAGE: the journey fails here.
die() {
  printf 'FAIL %s/%s: %s\n' "$JOURNEY" "$STEP" "$*" >&2
  shot "FAILED-$STEP" >/dev/null 2>&1 || true
  exit 1
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; fails the
# journey with WHAT once SECONDS have passed. Polling is the wait: no fixed
# sleeps anywhere else.
wait_for() {
  local seconds=$1 what=$2; shift 2
  local deadline=$((SECONDS + seconds))
  if [[ -n "${STAGE_DEADLINE:-}" ]] && ((STAGE_DEADLINE < deadline)); then deadline=$STAGE_DEADLINE; fi
  while ! "$@" >/dev/null 2>&1; do
    korvane_alive || die "the terminal ended while waiting for: $what"
    ((SECONDS < deadline)) || die "timed out waiting for: $what (${seconds}s allowed)"
    sleep 0.2
  done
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

# grab_screen FILE: the root window's pixels as a PNG.
grab_screen() { xwd -root -silent | convert xwd:- "png:$1"; }

# region_stats X Y W H: mean red, green and blue (0-255) and the standard
# deviation of the grey level (0-255, 0 for a flat area) of a screen area.
region_stats() {
  local x=$1 y=$2 w=$3 h=$4
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage \
    -format '%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)] %[fx:int(255*standard_deviation+0.5)]\n' info:
}

# region_hash X Y W H: a digest of a screen area's pixels (equal pictures,
# equal digests).
region_hash() {
  local x=$1 y=$2 w=$3 h=$4
  xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage rgb:- | md5sum | cut -d' ' -f1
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

# ---- input --------------------------------------------------------------------

# click X Y: the left button at a screen point.
click() { xdotool mousemove --sync "$1" "$2" click 1; }

# click_in WID X Y: the left button at a point of a window.
click_in() {
  local wx wy ww wh
  read -r wx wy ww wh < <(geometry "$1") || die "window $1 is gone"
  click $((wx + $2)) $((wy + $3))
}

# keys KEY...: key presses as xdotool names them (Return, Escape, F10...).
keys() { xdotool key --clearmodifiers "$@"; }

# type_text TEXT: typed a key at a time as a user types.
type_text() { xdotool type --clearmodifiers --delay 60 -- "$1"; }

# ---- the terminal -----------------------------------------------------------------

# The main window's layout: the 40-pixel bar, the 32-pixel tab bar below it,
# the page area below that; the menus along the bar from x 213, evenly
# spread over the room the logo and the caption buttons leave (383 pixels).
BAR_HEIGHT=40
PAGE_TOP=72
MENUS=(首页 行情 策略 资讯 交易 服务 系统设置)

# main_window: sets MAIN (id) and MAIN_X MAIN_Y MAIN_W MAIN_H.
main_window() {
  MAIN=$(korvane_main) || die "the terminal has no main window"
  read -r MAIN_X MAIN_Y MAIN_W MAIN_H < <(geometry "$MAIN") || die "the main window $MAIN is gone"
}

# menu_center NAME: the point of a top-level menu button of the bar, in
# main-window coordinates ("X Y").
menu_center() {
  local i n=${#MENUS[@]} w
  for i in "${!MENUS[@]}"; do
    [[ "${MENUS[$i]}" == "$1" ]] || continue
    w=$(((MAIN_W - n - 383) / n))
    echo $((213 + (w + 1) * i + w / 2)) 22
    return 0
  done
  die "no menu named $1"
}

# open_menu NAME: clicks a menu button whose whole face opens its drop-down
# menu and waits for the menu; sets POPUP (id) and POPUP_X/Y/W/H.
open_menu() {
  local x y
  read -r x y < <(menu_center "$1")
  click_in "$MAIN" "$x" "$y"
  wait_for 10 "the drop-down menu of $1" popup_shown
  read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
}

# popup_shown: a viewable window of the terminal other than its main window
# (a drop-down menu, the keyboard search); sets POPUP to the last one.
popup_shown() {
  local id
  POPUP=""
  for id in $(windows_of_class Korvane); do
    [[ "$id" == "$MAIN" ]] && continue
    viewable "$id" && POPUP=$id
  done
  [[ -n "$POPUP" ]]
}

# choose_item INDEX COUNT: clicks item INDEX (from 0) of the open drop-down
# menu of COUNT items (the items share its height equally).
choose_item() {
  local i=$1 n=$2
  click $((POPUP_X + POPUP_W / 2)) $((POPUP_Y + POPUP_H * (2 * i + 1) / (2 * n)))
}

# page_area: "X Y W H" of the page area on the screen (below the tab bar).
page_area() { echo "$MAIN_X" $((MAIN_Y + PAGE_TOP)) "$MAIN_W" $((MAIN_H - PAGE_TOP - 30)); }

# page_shown: a viewable page window (Brisel) lies inside the page area.
page_shown() {
  local id x y w h
  for id in $(brisel_viewable); do
    read -r x y w h < <(geometry "$id") || continue
    ((x >= MAIN_X && y >= MAIN_Y + PAGE_TOP && x + w <= MAIN_X + MAIN_W && y + h <= MAIN_Y + MAIN_H)) && return 0
  done
  return 1
}

no_page_shown() { [[ -z "$(brisel_viewable)" ]]; }

# pid_of WID: the process that owns a window (_NET_WM_PID of it or of the
# nearest ancestor that has one).
pid_of() {
  local id=$1 pid
  while [[ -n "$id" && "$id" != 0x0 ]]; do
    pid=$(xprop -id "$id" _NET_WM_PID 2>/dev/null | awk '/= / { print $3 }')
    [[ -n "$pid" ]] && { echo "$pid"; return 0; }
    id=$(xwininfo -id "$id" -children 2>/dev/null | awk '/Parent window id:/ { print $4 }')
  done
  return 1
}

# tab_left INDEX: the left edge of tab INDEX (0 is the narrow 首页 tab) in
# main-window coordinates.
TAB_WIDTH=90
tab_left() { if (($1 == 0)); then echo 0; else echo $((20 + ($1 - 1) * TAB_WIDTH)); fi; }

# click_tab INDEX: clicks the middle of a tab.
click_tab() {
  local left w=$TAB_WIDTH
  left=$(tab_left "$1")
  (($1 == 0)) && w=20
  click_in "$MAIN" $((left + w / 2 - 6)) $((BAR_HEIGHT + 16))
}

# close_tab INDEX: clicks the close mark at the right end of a chosen tab.
close_tab() {
  local left
  left=$(tab_left "$1")
  click_in "$MAIN" $((left + TAB_WIDTH - 12)) $((BAR_HEIGHT + 16))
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
  # Each field as a user fills it: clicked, what it holds selected, typed over
  # (the account field may hold the remembered account).
  local field x
  for field in "33 demo" "136 demo123" "228 1234"; do
    read -r x text <<<"$field"
    click $((lx + (x + 10) * lw / 389)) $((ly + (183 + 6) * lh / 217))
    keys End shift+Home
    type_text "$text"
  done
  shot typed
  keys Return
  step "main-window"
  main_up() { MAIN=$(korvane_main) && read -r _ _ w _ < <(geometry "$MAIN") && ((w >= 1000)); }
  wait_for 90 "the main window after sign-in" main_up
  main_window
  log "main window $MAIN at $MAIN_X,$MAIN_Y ${MAIN_W}x$MAIN_H"
}

# before_journey: each journey starts on the home page with nothing open:
# menus and searches closed (Escape), the 首页 tab chosen.
before_journey() {
  main_window
  keys Escape
  keys Escape
  click_tab 0
}

# brisel_count_is N: the terminal runs N page processes.
brisel_count_is() { [[ $(brisel_pids | wc -l) -eq $1 ]]; }
