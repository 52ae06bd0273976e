# Input as a user gives it, through the X server: clicks, keys and typed
# text, the bar's drop-down menus, the tab bar, boxes answered with a key,
# fields typed over, the keyboard given to the home page, and the keyboard
# search settling as it is typed into. Sourced by stage.sh and picture.sh.
#
# Needs: wait_for, die (core.sh); geometry, korvane_toplevels,
# terminal_windows, new_window, window_gone, keyboard_in_page, keyboard_on
# (x11.sh); shot, screen_area, area_has_text, region_save, regions_alike
# (pictures.sh); the main window's layout and places (TAB_BAR_TOP,
# main_window's MAIN and CLIENT_*), menu_center and page_shown (terminal.sh).

# click X Y: the left button at a screen point.
click() { xdotool mousemove "$1" "$2" click 1; }

# double_click X Y: a double click at a screen point, its four button events
# sent to the X server at once. xdotool's click --repeat sleeps between its
# clicks, and on a loaded machine the server can then take the second press
# later than a double-click time after the first (xdotool woken late, or the
# server busy between the two): the screen reports two single clicks and the
# double click never happened. Sent at once, the presses reach the screen a
# few milliseconds apart whatever the load, as one gesture.
double_click() { xdotool mousemove "$1" "$2" mousedown 1 mouseup 1 mousedown 1 mouseup 1; }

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
# F10, F9 and F1 take the stock page to its 基础资料, 深度F9 or 分时成交
# tab, which it keeps for the next stock: noted for the restore
# (note_stock_tab).
keys() {
  local key
  for key in "$@"; do
    [[ "$key" == F10 || "$key" == F9 || "$key" == F1 ]] && note_stock_tab
  done
  xdotool key "$@"
}

# type_text TEXT: typed a key at a time as a user types.
type_text() { xdotool type --delay 60 -- "$1"; }

# click_client X Y: the left button at a point of the main window's client area.
click_client() { click $((CLIENT_X + $1)) $((CLIENT_Y + $2)); }

# ---- the drop-down menus ----------------------------------------------------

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

# ---- the tab bar ------------------------------------------------------------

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

# ---- boxes and fields -------------------------------------------------------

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

# ---- the keyboard -----------------------------------------------------------

# home_page_has_keyboard: a click low on the home page's left (away from its
# links) gives it the keyboard.
home_page_has_keyboard() {
  wait_for 60 "the home page inside the page area" page_shown
  click $((PAGE_X + 10)) $((PAGE_Y + PAGE_H - 20))
  wait_for 30 "the home page to have the keyboard after a click on it" keyboard_in_page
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
