# Without a window manager the keys typed once a stock page has opened from
# the home page's keyboard search reach the stock page. The home page (a
# page of another process) has the X input focus while the code is typed on
# it; it hides as the stock page shows, and the focus goes to a window of
# the terminal, never to no window. Six rounds (the keys were lost in about
# half the rounds before; a round took up to 75 s on a loaded machine, and
# the journey has 600 s): 首页, a click on the page, 600000 and Enter; once the
# stock page shows, ↓ and Enter turn its minute chart into the K-line within
# 20 s (keys typed with the focus on no window are lost for good: the K-line
# would never come), and the X focus is on a window of the terminal. A window
# manager hands the focus over itself: with one the journey has nothing to
# show and passes at once.

source "$STAGE_LIB/chart.sh"

if [[ "${DESKTOP_WM:-openbox}" != none ]]; then
  log "nothing to do: this journey is for the screen without a window manager (DESKTOP_WM=none)"
  return 0
fi
stock_chart

# kline_within MS SINCE: looks at the chart's top right until the K-line's
# labels show there; the journey fails unless the look that shows them was
# taken within MS milliseconds of SINCE (milliseconds since the epoch; a
# look's time is when its picture came, before it is examined).
kline_within() {
  local now
  while :; do
    labels_look || die "could not read the screen"
    now=$(date +%s%3N)
    if labels_in; then
      ((now - $2 <= $1)) || die "the K-line showed $((now - $2)) ms after Enter, later than $1 ms"
      return 0
    fi
    ((now - $2 <= $1)) ||
      die "no K-line $((now - $2)) ms after ↓ and Enter; the X input focus: $(focus_window)"
    poll_pause
  done
}

step "minute-chart"
# The stock's K-line once (its bars fetched from the brokerage, which the
# rounds do not time), then the minute chart: the stock page opens on the
# chart it showed last, so every round starts on the minute chart.
open_stock 600000
# The stock page opens on the tab it showed last, which an earlier journey
# may have left on a page (基础资料): a click on 分时图, the second tab of its
# 22-pixel tab column (95 to 148 pixels below the page area's top), shows the
# minute chart instead (Esc would leave the stock page).
wait_for 30 "the stock page drawn" eval 'minute_chart_shown || labels_drawn || page_shown'
if page_shown; then
  read -r px py _ _ < <(page_area)
  click $((px + 11)) $((py + 121))
  wait_for 30 "the stock page's own page to hide on 分时图" no_page_shown
fi
wait_for 30 "a chart of the stock page drawn" eval 'minute_chart_shown || labels_drawn'
if minute_chart_shown; then
  keys Return
  wait_for 30 "the period labels over the K-line" labels_drawn
fi
keys Return
wait_for 30 "the minute chart drawn" minute_chart_shown
keys Escape
wait_for 30 "the quote table again" quote_table_shown

for round in $(seq 1 6); do
  step "home-$round"
  click_tab 0
  wait_for 60 "the home page inside the page area" page_shown
  wait_for 30 "the home page's pixels" page_has_text
  # A click low on the page's left (away from links) gives it the keyboard.
  click $((PAGE_X + 10)) $((PAGE_Y + PAGE_H - 20))
  wait_for 30 "the home page to have the keyboard" keyboard_in_page

  step "search-$round"
  mark_popups
  type_text 600000
  wait_for 30 "the keyboard search over the home page" popup_shown
  keys Return
  wait_for 30 "the keyboard search to close on Enter" no_popup

  step "stock-page-$round"
  wait_for 30 "the stock page's minute chart" minute_chart_shown
  keyboard_in_terminal || die "the stock page shows, and the X input focus is on $(focus_window), no window of the terminal"
  ((round == 1)) && shot stock-page

  step "kline-$round"
  keys Down
  keys Return
  kline_within 20000 "$(date +%s%3N)"
  keyboard_in_terminal || die "the K-line shows, and the X input focus is on $(focus_window), no window of the terminal"
  ((round == 1 || round == 6)) && shot kline

  # Back to the minute chart for the next round.
  keys Return
  wait_for 30 "the minute chart again" minute_chart_shown
done
keys Escape
