# Digits typed while the home page has the focus reach the keyboard search
# as digits typed on the terminal's own pages do: the screen shows the same
# search for 600000 typed on either.
step "typed-on-quote-table"
show_quote_table
mark_popups
type_text 600000
wait_for 30 "the keyboard search over the quote table" popup_shown
wait_search_settled search-looks
area_has_text "$sx" "$sy" "$sw" "$sh" || die "the keyboard search shows nothing (a flat picture)"
shot search-on-quote-table
keys Escape
wait_for 30 "the keyboard search to close" no_popup

step "typed-on-home-page"
click_tab 0
wait_for 60 "the home page inside the page area" page_shown
# A click on the page gives it the focus (low on its left, away from links).
click $((PAGE_X + 10)) $((PAGE_Y + PAGE_H - 20))
mark_popups
type_text 600000
wait_for 30 "the keyboard search over the home page" popup_shown
read -r sx sy sw sh < <(geometry "$POPUP")
same() {
  region_save "$sx" "$sy" "$sw" "$sh" "$looks/now.png"
  regions_alike "$looks/now.png" "$looks/reference.png"
}
wait_for 30 "the keyboard search to show 600000 as it does when typed on the quote table" same
shot search-on-home-page
keys Escape
