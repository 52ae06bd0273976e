# Digits typed while the home page has the focus reach the keyboard search
# as digits typed on the terminal's own pages do: the screen shows the same
# search for 600000 typed on either.
#
# Then codes typed fast (10 ms a key) reach the search as typed, whatever
# road their keys take to it: on 首页 and on a web tab (the page's program
# passes them on), on the quote table (its grid, its view, the main window)
# and on the stock page (the page, the quote view, the main window). Each of
# 600036, 000001, 00700, 300750 and the initials txkg is first typed a key
# at a time on the quote table and Enter pressed: the search's look and the
# stock page's name strip are kept. On each page, the tab clicked (the web
# pages clicked too, which gives them the keyboard), each code typed fast
# shows the search as kept, and its Enter the stock page of that stock.
# Last, three codes typed back to back on the web tab (10 ms a key, Enter,
# 0.15 s, the next code): the page of the last; each Enter took the web
# page away and the keyboard back to the terminal while the next code's
# first keys could still be with the page's program. Then Enter given to
# the pane inside the home page's window while the search is open reaches
# the search.
source "$STAGE_LIB/chart.sh"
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

# ---- codes typed fast --------------------------------------------------------

read -r px py pw ph < <(page_area)
codes=(600036 000001 00700 300750 txkg)
declare -A STRIP
# The Hong Kong stock's page has the wider right-hand column.
code_right_w() { case "$1" in 00700 | txkg) echo 270 ;; *) echo 202 ;; esac; }
# strip_settled: the stock page's name strip is drawn and looks as it did
# at the last look (kept in $strip).
strip=""
strip_settled() {
  local now
  name_drawn || return 1
  now=$(name_strip)
  [[ "$now" == "$strip" ]] && return 0
  strip=$now
  return 1
}
# search_as_typed: the keyboard search (POPUP) looks as $looks/reference.png.
search_as_typed() {
  read -r sx sy sw sh < <(geometry "$POPUP") || return 1
  region_save "$sx" "$sy" "$sw" "$sh" "$looks/now.png"
  regions_alike "$looks/now.png" "$looks/reference.png"
}
# fast CODE WHERE: CODE typed at 10 ms a key; the search shows what it showed
# typed a key at a time, and Enter opens the stock's page.
fast() {
  local code=$1 where=$2
  mark_popups
  xdotool type --delay 10 -- "$code"
  wait_for 30 "the keyboard search for $code typed fast on $where" popup_shown
  looks="$WORK_DIR/fast-$code"
  wait_for 30 "the keyboard search to show $code typed fast on $where as it shows $code typed slowly" \
    search_as_typed
  keys Return
  wait_for 30 "the keyboard search to close on Enter ($code on $where)" no_popup
  RIGHT_W=$(code_right_w "$code")
  wait_for 60 "the stock page of $code after $code typed fast on $where" strip_is "${STRIP[$code]}"
  unset RIGHT_W
}
# web_page_with_keyboard TAB: the tab's web page shown, a click on it gives
# it the keyboard.
web_page_with_keyboard() {
  click_tab "$1"
  wait_for 60 "the web page of tab $1 inside the page area" page_shown
  click $((PAGE_X + 10)) $((PAGE_Y + PAGE_H - 20))
  wait_for 30 "the web page of tab $1 to have the keyboard after a click on it" keyboard_in_page
}

step "codes-typed-slowly"
for code in "${codes[@]}"; do
  show_quote_table
  mark_popups
  type_text "$code"
  wait_for 30 "the keyboard search for $code" popup_shown
  wait_search_settled "fast-$code"
  keys Return
  wait_for 30 "the keyboard search to close on Enter ($code)" no_popup
  RIGHT_W=$(code_right_w "$code")
  strip=""
  wait_for 60 "the stock page of $code" strip_settled
  STRIP[$code]=$strip
  unset RIGHT_W
  shot "slowly-$code"
done

step "fast-on-home-page"
for code in "${codes[@]}"; do
  web_page_with_keyboard 0
  fast "$code" 首页
done
shot fast-on-home-page

step "fast-on-web-tab"
open_menu 资讯
choose_item 0 2 # 财经要闻, a tab right of 首页 and 行情
wait_for 60 "the 财经要闻 page inside the page area" page_shown
for code in "${codes[@]}"; do
  web_page_with_keyboard 2
  fast "$code" 财经要闻
done
shot fast-on-web-tab

step "fast-on-quote-table"
for code in "${codes[@]}"; do
  show_quote_table
  fast "$code" "the quote table"
done
shot fast-on-quote-table

step "fast-on-stock-page"
# Each code's Enter leaves the stock page of that stock in front: the next
# code is typed on it.
for code in "${codes[@]}"; do fast "$code" "the stock page"; done
shot fast-on-stock-page

step "back-to-back-on-web-tab"
web_page_with_keyboard 2
mark_popups
xdotool type --delay 10 -- 600036
xdotool key Return
sleep 0.15
xdotool type --delay 10 -- 000001
xdotool key Return
sleep 0.15
xdotool type --delay 10 -- 300750
xdotool key Return
wait_for 60 "300750's stock page after 600036, 000001 and 300750 typed back to back on 财经要闻" \
  strip_is "${STRIP[300750]}"
wait_for 30 "no keyboard search left open" no_popup
shot back-to-back

step "enter-on-the-page-pane"
# The keys go to the window under the pointer when it lies inside the window
# with the X input focus: a page's, whichever of its windows lies there. The
# pane inside the page program's window lies bare there while the engine's
# window in it is made anew as a page comes. Enter given to the pane with
# the keyboard search open closes the search and opens the stock page, as
# Enter typed on the search does (the digits typed with the pointer on the
# tab bar, the terminal's own window).
click_tab 0
wait_for 60 "the home page inside the page area" page_shown
pane=$(tree_lines | awk -v page="$PAGE" '$3 == page { print $2; exit }')
[[ -n "$pane" ]] || die "the home page's window $PAGE has no window inside it"
xdotool mousemove $((CLIENT_X + CLIENT_W / 2)) $((CLIENT_Y + TAB_BAR_TOP + 16))
mark_popups
type_text 600036
wait_for 30 "the keyboard search for 600036 typed on the tab bar" popup_shown
xdotool key --window "$pane" Return
wait_for 30 "the keyboard search to close on Enter given to the home page's pane $pane" no_popup
wait_for 60 "600036's stock page after Enter given to the home page's pane $pane" strip_is "${STRIP[600036]}"
shot enter-on-pane
