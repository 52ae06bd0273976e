# The status bar stays the status bar's own while a page of the stock page
# (基础资料 F10, 深度F9) is on screen: nothing else draws over it.

# status_bar_clean: no red line lies along the status bar's connection cell
# (the right end of the status bar, and the page's rows just above it).
status_bar_clean() {
  local y=$((CLIENT_Y + CLIENT_H - STATUS_HEIGHT - 3)) x=$((CLIENT_X + CLIENT_W - 260))
  screen_area "$x" "$y" 260 4 | convert miff:- -depth 8 txt:- |
    awk -F'[()]' 'NR > 1 { split($2, c, ","); if (c[1] > 220 && c[2] < 40 && c[3] < 40) red++ } END { exit red > 0 }'
}

step "stock-page"
open_stock 600000
shot stock-page

for page in F10 F9; do
  step "$page"
  keys "$page"
  wait_for 60 "the $page page inside the stock page" page_shown
  wait_for 30 "the $page page's pixels" page_has_text
  shot "$page"
  status_bar_clean || die "a red line over the status bar's connection cell while $page is shown"
done
