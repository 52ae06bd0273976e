# The terminal keeps taking keys after Esc: Esc closes the keyboard search or
# leaves a drop-down menu, and then digits typed open the search again and
# ↓ moves the quote table's chosen row, without a click in between.

# search_then_esc: digits typed open the keyboard search, Esc closes it.
search_then_esc() {
  mark_popups
  type_text 600000
  wait_for 30 "the keyboard search for digits typed $1" popup_shown
  keys Escape
  wait_for 30 "the keyboard search to close on Esc" no_popup
}

# down_moves_the_row: ↓ takes the chosen row one down.
down_moves_the_row() {
  local before
  before=$(selected_row_y) || die "no chosen row on the quote table"
  keys Down
  wait_for 30 "↓ to move the chosen row down from $before $1" row_moved_down "$before"
}

step "table"
show_quote_table
read -r px py pw ph < <(page_area)
click $((px + pw / 3)) $((py + 120))
wait_for 30 "the clicked row chosen" selected_row_y
shot table

step "esc-from-search"
search_then_esc "on the quote table"
search_then_esc "after Esc closed the search"
shot search-closed
down_moves_the_row "after Esc closed the search"
shot row-moved-after-search

# open_dropdown NAME: the arrow at the right end of a split menu button (its
# face carries out the menu's own command) opens its drop-down menu.
open_dropdown() {
  local x y n=${#MENUS[@]}
  read -r x y < <(menu_center "$1")
  mark_popups
  click_client $((x + (CLIENT_W - n - 383) / n / 2 - 6)) "$y"
  wait_for 30 "the drop-down menu of $1" popup_shown
}

step "esc-from-menu"
for menu in 行情 策略 资讯; do
  open_dropdown "$menu"
  keys Escape
  wait_for 30 "the drop-down menu of $menu to close on Esc" no_popup
  search_then_esc "after Esc left the drop-down menu of $menu"
  down_moves_the_row "after Esc left the drop-down menu of $menu"
done
shot row-moved-after-menu
