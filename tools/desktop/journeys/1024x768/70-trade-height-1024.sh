# On a 1024 x 768 screen the trade window keeps 280 pixels along the bottom.
# Its top strip (a line of #DEDEDE over two of #C0C0C0) drags its top edge as
# a hand drags it, pressed and moved in quick steps: dragged up by 150
# pixels the window is 150 pixels taller; dragged up to the menus it stops
# 72 pixels below the top of the main window's client area, under the tab
# bar. Today's orders beside the order form show only their first columns
# there; their horizontal scroll bar brings the others into sight. The close
# button logs out at the end.

source "$STAGE_LIB/trade-login.sh"

strip_at() { [[ "$(strip_top)" == "$1" ]]; }

step "sign-in"
sign_in_trade_on_quotes
top=$STRIP
bottom=$((top + TRADE_H))
log "the trade window from row $top down to $bottom"
shot before

step "drag-up"
drag_strip $((top + 1)) $((top + 1 - 150))
wait_for 30 "the strip 150 pixels higher (at $((top - 150)), seen at $(strip_top))" strip_at $((top - 150))
# The window grew upwards: its bottom stayed and its pages fill it.
area_has_detail $((CLIENT_X + 200)) $((top - 150 + 40)) 400 100 || die "nothing drawn in the grown trade window"
shot taller

step "drag-to-the-menus"
drag_strip $((top - 150 + 1)) $((CLIENT_Y + 10))
wait_for 30 "the trade window's top held under the tab bar (at $((CLIENT_Y + 71)), seen at $(strip_top))" \
  strip_at $((CLIENT_Y + 71))
# The tab bar above it is left whole.
area_has_text "$CLIENT_X" $((CLIENT_Y + 44)) 200 24 || die "the tab bar is covered"
shot tallest

step "back"
drag_strip $((CLIENT_Y + 72)) $((top + 1))
wait_for 30 "the strip back at row $top" strip_at "$top"
shot back

step "order"
# 买入 shows the order form (440 pixels); a buy at the ask, confirmed, brings
# today's orders right of the form: 384 pixels for their eleven columns.
click $((CLIENT_X + 200 + 5 + 25)) $((top + 3 + 14))
form_x=$((CLIENT_X + 200)) form_y=$((top + 3 + 30))
# fill X Y TEXT: a field of the order form clicked and typed over.
fill() {
  click $((form_x + $1)) $((form_y + $2))
  keys End shift+Home BackSpace
  type_text "$3"
}
fill 100 40 000157
wait_for 60 "the ask in the price field" area_has_detail $((form_x + 70)) $((form_y + 84)) 120 14
fill 100 188 100
known=$(terminal_windows)
click $((form_x + 185)) $((form_y + 211))
answer_box known Return "the order's confirmation" confirm
answer_box known Return "the order's outcome" outcome

step "orders-beside-the-form"
list_x=$((CLIENT_X + 200 + 440))
list_right=$((CLIENT_X + CLIENT_W))
header_y=$((form_y + 30))
wait_for 60 "today's orders beside the order form" area_has_detail "$list_x" $((header_y + 24)) $((list_right - list_x)) 60
shot orders
region_save "$list_x" "$header_y" $((list_right - list_x)) 18 "$WORK_DIR/header-before.png"
# The bar's right arrow (today's few orders need no vertical bar): a click
# moves the columns 20 pixels.
arrow() { click $((list_right - 9)) $((bottom - 9)); }
arrow
header_moved() {
  region_save "$list_x" "$header_y" $((list_right - list_x)) 18 "$WORK_DIR/header-now.png"
  ! regions_alike "$WORK_DIR/header-now.png" "$WORK_DIR/header-before.png" 10
}
wait_for 30 "the list's header to scroll sideways" header_moved
# On to the far end, where the state column shows.
for _ in $(seq 20); do arrow; done
shot orders-scrolled

step "log-out"
# The close button at the tool strip's right end logs out, so the next
# journey starts without the trade window.
click $((MAIN_X + MAIN_W - 18)) $((top + 3 + 15))
wait_for 30 "the trade window to close" trade_gone
