# Runs before 30-f10-in-stock-page: the stock page keeps the area it showed
# last, and this journey starts from the minute chart a first opening shows.
# A stock's K-line with the cursor keys: a stock opened from the keyboard
# search, Enter to the K-line, ← puts the cursor on the newest bar, ↓ twice
# zooms out (fetching older bars when the chart needs them). The newest bar
# stays in view (the date under the chart's right end does not change), the
# tip's date is drawn whole and the period labels stay drawn after every key;
# back to the minute chart and Enter again, the K-line comes with its labels.

# The stock page's K-line chart on the screen: right of the 22-pixel tab
# column, left of the 202-pixel right-hand column, from the page area's top.
read -r px py pw ph < <(page_area)
CX=$((px + 22)) CY=$py CR=$((px + pw - 202)) CB=$((py + ph - 202))

# pixels_near X Y W H COLOUR: how many pixels of the area are within 12% of
# the colour.
pixels_near() {
  screen_area "$1" "$2" "$3" "$4" | convert miff:- -fuzz 12% -fill white -opaque "$5" \
    -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]\n' info:
}
# dates_hash: a digest of the date row's blue under the chart's right end
# (the date of the last bar shown is right-aligned there, in the chart's
# bottom 18 pixels), everything else black.
dates_hash() {
  screen_area $((CR - 112)) $((CB - 24)) 110 24 | convert miff:- -fuzz 12% \
    -fill black +opaque '#00AAFF' rgb:- | md5sum | cut -d' ' -f1
}
dates_shown() { area_has_detail $((CR - 112)) $((CB - 24)) 110 24 10; }
# The two labels' red frames: the first one's left edge and the edge between
# them (the minute chart's texts left where the labels go have detail too,
# not these lines).
labels_drawn() {
  local left mid
  left=$(pixels_near $((CR - 123)) $((CY + 1)) 5 15 '#FF0000')
  mid=$(pixels_near $((CR - 63)) $((CY + 1)) 5 15 '#FF0000')
  ((left >= 12 && mid >= 24))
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
open_stock 600000
wait_for 30 "the minute chart drawn" area_has_detail "$CX" "$CY" $((CR - CX)) $((CB - CY))
shot minute

step "kline"
keys Return
wait_for 30 "the period labels over the K-line" labels_drawn
shot kline

step "cursor"
keys Left
wait_for 10 "the tip's date, whole" tip_date_whole
labels_drawn || die "the period labels went after ←"
dates_shown || die "no date under the chart's right end"
before=$(dates_hash)
shot cursor

step "zoom-out"
keys Down
labels_drawn || die "the period labels went after the first ↓"
# The second ↓ zooms out once the chart has the bars it needs (older ones
# come from the brokerage first when the day store lacks them).
main_before=$(region_hash "$CX" $((CY + 20)) $((CR - CX)) $((CB - CY - 40)))
keys Down
main_changed() { [[ "$(region_hash "$CX" $((CY + 20)) $((CR - CX)) $((CB - CY - 40)))" != "$main_before" ]]; }
wait_for 30 "the chart zoomed out after the second ↓" main_changed
wait_for 10 "the tip's date, whole, after the zoom" tip_date_whole
shot zoomed
labels_drawn || die "the period labels went after the second ↓"
[[ "$(dates_hash)" == "$before" ]] || die "the date of the last bar shown changed: the newest bar left the view"

# Back to the minute chart, ↓ there, and Enter: the K-line shown again has
# its labels (where the minute chart had drawn its own texts meanwhile).
step "kline-again"
keys Return
wait_for 30 "the minute chart in the labels' place" eval '! labels_drawn'
keys Down
keys Return
wait_for 30 "the period labels over the K-line shown again" labels_drawn
shot kline-again

keys Escape
