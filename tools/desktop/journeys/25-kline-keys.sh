# A stock's K-line with the cursor keys: a stock opened from the keyboard
# search, Enter to the K-line, ← puts the cursor on the newest bar, ↓ twice
# zooms out (fetching older bars when the chart needs them). The newest bar
# stays in view (the date under the chart's right end does not change), the
# tip's date is drawn whole and the period labels stay drawn after every key;
# back to the minute chart and Enter again, the K-line comes with its labels.

source "$STAGE_LIB/chart.sh"

# The stock page's chart on the screen (stock_chart in lib/chart.sh).
stock_chart

# dates_hash: a digest of the date row's blue under the chart's right end
# (the date of the last bar shown is right-aligned there, in the chart's
# bottom 18 pixels), everything else black.
dates_hash() {
  screen_area $((CR - 112)) $((CB - 24)) 110 24 | convert miff:- -fuzz 12% \
    -fill black +opaque '#00AAFF' rgb:- | md5sum | cut -d' ' -f1
}
dates_shown() { area_has_detail $((CR - 112)) $((CB - 24)) 110 24 10; }
# first_date_hash: the same for the date of the first bar shown, under the
# chart's left end (right of the axis' values): a zoom out moves it back in
# time, a push does not.
first_date_hash() {
  screen_area $((CX + 72)) $((CB - 14)) 110 14 | convert miff:- -fuzz 12% \
    -fill black +opaque '#00AAFF' rgb:- | md5sum | cut -d' ' -f1
}
# The tip's date row (its value row below " 时间:"): white digits, none cut
# at the tip's left edge.
tip_date_whole() {
  local inside edge
  inside=$(pixels_near $((CX + 1)) $((CY + 18 + 21)) 160 20 '#FFFFFF')
  edge=$(pixels_near $((CX + 1)) $((CY + 18 + 21)) 2 20 '#FFFFFF')
  ((inside > 20 && edge == 0))
}

step "open-stock"
# The stock page opens on the chart it showed last: Enter goes from the
# K-line to the minute chart, where this journey starts.
open_stock 600000
wait_on "a chart of the stock page drawn" eval 'minute_chart_shown || labels_drawn'
minute_chart_shown || keys Return
wait_on "the minute chart drawn" minute_chart_shown
shot minute

step "kline"
keys Return
wait_on "the period labels over the K-line" labels_drawn
shot kline

step "cursor"
keys Left
wait_on "the tip's date, whole" tip_date_whole
labels_drawn || die "the period labels went after ←"
dates_shown || die "no date under the chart's right end"
before=$(dates_hash)
shot cursor

step "zoom-out"
# Each ↓ zooms out, at once or once the older bars it needs have come from
# the brokerage: the first bar shown moves back in time. The labels are
# looked at once the key has had its effect.
for press in first second; do
  first_before=$(first_date_hash)
  keys Down
  zoomed_out() { [[ "$(first_date_hash)" != "$first_before" ]]; }
  wait_on "the chart zoomed out after the $press ↓ (the first bar's date changed)" zoomed_out
  wait_on "the tip's date, whole, after the $press ↓" tip_date_whole
  labels_drawn || die "the period labels went after the $press ↓"
done
shot zoomed
[[ "$(dates_hash)" == "$before" ]] || die "the date of the last bar shown changed: the newest bar left the view"

# Back to the minute chart, ↓ there, and Enter: the K-line shown again has
# its labels (where the minute chart had drawn its own texts meanwhile).
step "kline-again"
keys Return
wait_on "the minute chart in the labels' place" eval '! labels_drawn'
keys Down
keys Return
wait_on "the period labels over the K-line shown again" labels_drawn
shot kline-again

keys Escape
