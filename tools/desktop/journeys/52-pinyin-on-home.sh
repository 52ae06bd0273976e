# Letters typed while the home page has the keyboard reach the keyboard
# search once each, as on the terminal's own pages: "pfyh" (浦发银行's
# initials) shows the same search as typed on the quote table, and Enter
# opens 浦发银行's stock page.
step "typed-on-quote-table"
show_quote_table
mark_popups
type_text pfyh
wait_for 30 "the keyboard search over the quote table" popup_shown
wait_search_settled pinyin-looks
shot search-on-quote-table
keys Escape
wait_for 30 "the keyboard search to close" no_popup

step "typed-on-home-page"
click_tab 0
wait_for 60 "the home page inside the page area" page_shown
wait_for 30 "the home page's pixels" page_has_text
# A click low on the page's left (away from links) gives it the keyboard.
click $((PAGE_X + 10)) $((PAGE_Y + PAGE_H - 20))
wait_for 30 "the home page to have the keyboard" keyboard_in_page
# The pointer leaves the page: the keys still go to it.
xdotool mousemove $((CLIENT_X + CLIENT_W / 2)) $((CLIENT_Y + 20))
mark_popups
type_text pfyh
wait_for 30 "the keyboard search over the home page" popup_shown
read -r sx sy sw sh < <(geometry "$POPUP")
same() {
  region_save "$sx" "$sy" "$sw" "$sh" "$looks/now.png"
  regions_alike "$looks/now.png" "$looks/reference.png"
}
wait_for 30 "the keyboard search to show pfyh as it does when typed on the quote table" same
shot search-on-home-page

step "open"
keys Return
wait_for 30 "the keyboard search to close on Enter" no_popup
# The stock page shows (in whichever area it showed last): its column of
# vertical tabs along the page area's left edge.
read -r px py pw ph < <(page_area)
wait_for 30 "the stock page's tab column" area_has_text "$px" "$py" 20 300
shot stock-page
keys Escape
