# 基础资料 (F10) on a stock page shows its page inside the stock page, and
# Esc hides it again.
step "stock-page"
open_stock 600000
shot stock-page

step "f10"
keys F10
wait_for 60 "the 基础资料 page inside the stock page" page_shown
loose=$(brisel_outside_korvane) || die "page windows mapped outside the terminal's window: $loose"
wait_for 30 "the 基础资料 page's pixels" page_has_text
f10_picture=$(region_hash "$PAGE_X" "$PAGE_Y" "$PAGE_W" "$PAGE_H")
shot f10

step "esc"
keys Escape
wait_for 30 "the 基础资料 page to hide on Esc" no_page_shown
page_gone() { [[ "$(region_hash "$PAGE_X" "$PAGE_Y" "$PAGE_W" "$PAGE_H")" != "$f10_picture" ]]; }
wait_for 30 "the page's pixels to leave the screen" page_gone
shot esc
