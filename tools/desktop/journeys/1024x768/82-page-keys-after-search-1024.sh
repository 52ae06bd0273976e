# A stock opened from the quote table browses the table's list from the row
# opened, though a keyboard search ran before: 601398 looked up and shown,
# then row 3 of 全部A股 (sorted by code: 000063) opened with Enter; PgDn
# shows the next row's stock (000069), PgUp the one opened again.

source "$STAGE_LIB/chart.sh"

read -r px py pw ph < <(page_area)
# searched CODE NAME: the stock opened from the keyboard search over the
# quote table; waits until its page names it and keeps the strip's digest
# in the variable NAME.
searched() {
  show_quote_table
  table_look=$(name_strip)
  open_stock "$1"
  wait_for 30 "$1's page" eval '! strip_is "$table_look" && name_drawn'
  settled_look "$2" name_strip "the stock's name"
}

step "names"
# How the strip looks for the two stocks the page keys should show.
searched 000069 below_name
searched 000063 opened_name
[[ "$below_name" != "$opened_name" ]] || die "000063 and 000069 look alike in the name strip"
shot names

step "search"
searched 601398 searched_name
[[ "$searched_name" != "$opened_name" ]] || die "601398 and 000063 look alike in the name strip"
shot search

step "table-row"
# The grid under the table's 20-pixel board bar: a 26-pixel header, then
# rows of 26 pixels; row 3 of 全部A股 by code is 000063.
show_quote_table
click $((px + 300)) $((py + 20 + 26 + 2 * 26 + 13))
keys Return
wait_for 30 "000063's page, opened from row 3" strip_is "$opened_name"
shot opened

step "page-down"
keys Next
wait_for 30 "000069's page after PgDn (the row below the one opened)" strip_is "$below_name"
shot page-down

step "page-up"
keys Prior
wait_for 30 "000063's page again after PgUp" strip_is "$opened_name"
shot page-up
keys Escape
