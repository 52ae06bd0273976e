# On a 1024 x 768 screen the bar holds all seven menus: 系统设置 is the last
# of them, drawn whole left of the back button, and a click on it opens its
# drop-down menu with its seven items under it.

# bar_ink_runs: the runs of columns of the bar right of the logo that hold
# something (text, arrows, the caption's buttons), "first last" in client
# coordinates; runs closer than four pixels are one.
bar_ink_runs() {
  local w=$((CLIENT_W - 213))
  screen_area $((CLIENT_X + 213)) $((CLIENT_Y + 8)) "$w" 28 | convert miff:- -colorspace gray -rotate 90 \
    -crop 28x1 -format '%[fx:int(255*(maxima-minima)+0.5)]\n' info: |
    awk '$1 >= 48 { c = NR - 1 + 213; if (!started || c > last + 3) { if (started) print first, last; first = c; started = 1 } last = c }
         END { if (started) print first, last }'
}

step "bar"
# The caption's five buttons at the right end (back, forward, minimise,
# maximise, close); left of the back button, with room between them, the end
# of 系统设置 (its text and its arrow).
runs=$(bar_ink_runs)
(($(wc -l <<<"$runs") >= 12)) || die "the bar shows too little: $(tr '\n' ';' <<<"$runs")"
read -r back_left _ < <(tail -n5 <<<"$runs" | head -n1)
read -r _ menu_end < <(tail -n6 <<<"$runs" | head -n1)
((back_left > CLIENT_W - 200)) || die "the back button (from $back_left) is not at the bar's right end: $(tr '\n' ';' <<<"$runs")"
((menu_end < back_left - 8)) || die "系统设置 (to $menu_end) runs into the back button (from $back_left)"
shot bar

step "menu"
open_menu 系统设置
((POPUP_H > 6 * 18)) || die "the 系统设置 menu (${POPUP_W}x$POPUP_H) is too low for its seven items"
# Under its button: from the menu's left edge to the back button the bar
# shows 系统设置 whole, its four characters and its arrow, and nothing of
# another menu.
menu_left=$((POPUP_X - CLIENT_X))
read -r first last < <(awk -v l="$menu_left" -v r="$back_left" '$2 >= l - 2 && $1 < r { if (f == "") f = $1; e = $2 } END { print f, e }' <<<"$runs")
[[ -n "$first" ]] || die "nothing drawn between the menu's left edge ($menu_left) and the back button"
((first <= menu_left + 6)) || die "the menu (from $menu_left) does not open under 系统设置 (drawn from $first)"
((last - first >= 60)) || die "系统设置 is drawn $((last - first + 1)) pixels wide, too narrow for its text and arrow"
((last - first <= 120)) || die "the bar from the menu's left edge to the back button ($first to $last) holds more than 系统设置"
shot menu
keys Escape
wait_for 30 "the menu to close" no_popup
