# On a 1024 x 768 screen the bar holds all seven menus: 系统设置 is the last
# of them, laid out left of the back button, and a click on it opens its
# drop-down menu with its seven items.
step "bar"
n=${#MENUS[@]}
w=$(((CLIENT_W - n - 383) / n))
((w > 0)) || die "no room for the menus on a client ${CLIENT_W} pixels wide"
left=$((213 + (w + 1) * (n - 1)))
((left + w < CLIENT_W - 161)) || die "系统设置 (from $left, $w wide) runs into the back button"
# The button's face shows its text (the bar's picture alone is flat there).
area_has_text $((CLIENT_X + left + 4)) $((CLIENT_Y + 8)) $((w - 16)) 28 ||
  die "nothing drawn where 系统设置 belongs"
shot bar

step "menu"
open_menu 系统设置
((POPUP_H > 6 * 18)) || die "the 系统设置 menu (${POPUP_W}x$POPUP_H) is too low for its seven items"
((POPUP_X >= CLIENT_X + left - 2 && POPUP_X <= CLIENT_X + left + 2)) ||
  die "the menu (at $POPUP_X) does not open under 系统设置 (from $((CLIENT_X + left)))"
shot menu
keys Escape
wait_for 10 "the menu to close" no_popup
