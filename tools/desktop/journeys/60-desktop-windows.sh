# The terminal's windows behave like a desktop program's: every window of it
# lies inside the screen (with the frame the window manager put around it),
# a dialog opened from the menus opens centred on the main window, and the
# keyboard search is a pop-up of the main window without a window manager's
# frame.
read -r SCREEN_W SCREEN_H < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')

# outermost ID: the window's ancestor just below the root (its window
# manager's frame), or the window itself when it lies on the root.
outermost() {
  tree_lines | awk -v id="$1" '{ par[$2] = $3 } END { p = id; while (par[p] != "root" && par[p] != "") p = par[p]; print p }'
}

# all_inside: every viewable window of the terminal, frame included, lies
# inside the screen; prints the first one that does not.
all_inside() {
  local id x y w h
  for id in $(windows_of_class Korvane); do
    viewable "$id" || continue
    read -r x y w h < <(geometry "$(outermost "$id")") || continue
    if ((x < 0 || y < 0 || x + w > SCREEN_W || y + h > SCREEN_H)); then
      echo "$id (${w}x$h+$x+$y)"
      return 1
    fi
  done
}

# new_window: a viewable window of the terminal that was not shown when
# BEFORE was taken, other than the drop-down menu MENU (a dialog, the keyboard
# search); sets SHOWN.
new_window() {
  local id
  SHOWN=""
  for id in $(terminal_windows); do
    [[ "$id" == "${MENU:-}" ]] && continue
    grep -qx "$id" <<<"$BEFORE" || SHOWN=$id
  done
  [[ -n "$SHOWN" ]]
}

step "signed-in"
outside=$(all_inside) || die "a window of the terminal lies outside the screen: $outside"

step "about-box"
# (The new-message notice may be up at the bottom right: windows are told
# apart by what each step brought.)
BEFORE=$(terminal_windows)
read -r mx my < <(menu_center 系统设置)
click_in "$MAIN" "$mx" "$my"
wait_for 30 "the drop-down menu of 系统设置" new_window
MENU=$SHOWN
read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$MENU")
# The menu's items share its height (25 pixels each); 版本信息 is the one
# before the last (退出).
n=$((POPUP_H / 25))
((n >= 2)) || die "the 系统设置 menu holds $n items"
BEFORE=$(terminal_windows)
choose_item $((n - 2)) "$n"
wait_for 30 "the about box" new_window
box=$SHOWN
outside=$(all_inside) || die "a window of the terminal lies outside the screen: $outside"
read -r bx by bw bh < <(geometry "$box")
cx=$((bx + bw / 2 - MAIN_X - MAIN_W / 2)) cy=$((by + bh / 2 - MAIN_Y - MAIN_H / 2))
((cx * cx <= 9 && cy * cy <= 9)) || die "the about box (${bw}x$bh+$bx+$by) is not centred on the main window"
[[ "$(outermost "$box")" != "$box" ]] || die "the about box has no window manager's frame"
shot about
keys Escape
box_gone() { ! viewable "$box"; }
wait_for 30 "the about box to close" box_gone
MENU=""

step "keyboard-search"
show_quote_table
click_in "$MAIN" $((MAIN_W / 2)) $((PAGE_TOP + 200))
BEFORE=$(terminal_windows)
type_text 600000
wait_for 30 "the keyboard search" new_window
search=$SHOWN
read -r sx sy sw sh < <(geometry "$search")
((sw == 240 && sh == 240)) || die "the keyboard search is ${sw}x$sh"
[[ "$(outermost "$search")" == "$search" ]] || die "the keyboard search lies in a window manager's frame"
xwininfo -all -id "$search" | grep -q 'Override Redirect State: yes' ||
  die "the window manager handles the keyboard search"
xprop -id "$search" _NET_FRAME_EXTENTS | grep -q 'not found' || die "the keyboard search has frame extents"
((sx + sw == MAIN_X + MAIN_W && sy + sh == MAIN_Y + MAIN_H)) ||
  die "the keyboard search (${sw}x$sh+$sx+$sy) is not in the main window's bottom-right corner"
outside=$(all_inside) || die "a window of the terminal lies outside the screen: $outside"
shot search
keys Escape
search_gone() { ! viewable "$search"; }
wait_for 30 "the keyboard search to close" search_gone
