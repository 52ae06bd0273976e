# The wheel over a board turns the board's grids and nothing else: once a
# stock page has been opened (so that there is a list it browses), the wheel
# over 短线阻击's alert list leaves the board where it is instead of opening
# the next stock of that list.

# 短线阻击 in the page area: its alert list on the left (280 pixels), the
# four ranking grids in two columns right of it, each under a title band of
# 19 pixels (从 282 and 562 on the top row).
read -r px py pw ph < <(page_area)
titles() { region_hash $((px + 282)) "$py" 556 19; }
titles_drawn() { area_has_text $((px + 282)) "$py" 556 19; }
grid_hash() { region_hash $((px + 282)) $((py + 40)) 276 $((ph / 2 - 60)); }

step "open-stock"
open_stock 600000
wait_for 30 "the stock page" area_has_detail $((px + 22)) "$py" $((pw - 224)) $((ph - 202))
keys Escape
wait_for 30 "the quote table again" quote_table_shown

step "board"
# 策略 is a split button: its face shows 战术看盘, its arrow (the right end)
# opens the menu.
read -r mx my < <(menu_center 策略)
mw=$(((CLIENT_W - ${#MENUS[@]} - 383) / ${#MENUS[@]}))
mark_popups
click_client $((mx + mw / 2 - 8)) "$my"
wait_for 30 "the drop-down menu of 策略" popup_shown
read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
choose_item 2 4
wait_for 30 "短线阻击's ranking titles" titles_drawn
# The titles are drawn once the rankings came: the picture settles.
last=$(titles)
settled() {
  local now
  now=$(titles)
  [[ "$now" == "$last" ]] && return 0
  last=$now
  return 1
}
wait_for 30 "the ranking titles to settle" settled
shot board

step "wheel"
xdotool mousemove $((px + 140)) $((py + ph / 2))
xdotool click --repeat 3 --delay 80 5
# A turn over the first ranking grid moves its row: once the grid shows it,
# the turns before it (over the alert list) have been handled too.
grid_before=$(grid_hash)
xdotool mousemove $((px + 420)) $((py + ph / 4)) click 5
grid_moved() { [[ "$(grid_hash)" != "$grid_before" ]]; }
wait_for 30 "the ranking grid to follow the wheel" grid_moved
shot after-wheel
[[ "$(titles)" == "$last" ]] || die "the board left the page area after the wheel over its alert list"
no_page_shown || die "a page window showed after the wheel"
keys Escape
