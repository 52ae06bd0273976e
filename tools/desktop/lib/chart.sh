# The stock page's chart: where it lies, whether it shows the minute chart,
# and the K-line's period labels. Not sourced by the stage: a journey that
# looks at the chart sources it at its top:
#
#   source "$STAGE_LIB/chart.sh"
#
# It only defines functions, so a second source changes nothing.
#
# Needs: screen_area (pictures.sh); page_area (terminal.sh); WORK_DIR.

# stock_chart: the stock page's chart on the screen, right of the 22-pixel
# tab column, left of the 202-pixel right-hand column, from the page area's
# top: sets CX CY (its top left corner), CR CB (its right and bottom edges).
stock_chart() {
  local px py pw ph
  read -r px py pw ph < <(page_area)
  CX=$((px + 22)) CY=$py CR=$((px + pw - 202)) CB=$((py + ph - 202))
}

# minute_chart_shown: the minute chart's vertical grid lines (red, dotted or
# solid, right across its price area; the K-line's grid has none): at least
# eight of the area's columns are that red over two fifths of its height.
minute_chart_shown() {
  local w=$((CR - CX)) n
  n=$(screen_area "$CX" $((CY + 20)) "$w" 300 | convert miff:- -fuzz 12% -fill white -opaque '#DD0000' \
    -fill black +opaque white -colorspace gray -scale "${w}x1!" -threshold 40% \
    -format '%[fx:int(mean*w+0.5)]\n' info:)
  ((n >= 8))
}

# labels_drawn: the K-line's two period labels at the chart's top right, by
# their red frames: the first one's left edge and the edge between them (the
# minute chart's texts left where the labels go have detail too, not these
# lines). One look at the screen (labels_look), then labels_in.
labels_drawn() { labels_look && labels_in; }
labels_look() { screen_area $((CR - 123)) $((CY + 1)) 65 15 >"$WORK_DIR/labels.miff"; }
labels_in() {
  local left mid
  red_in() {
    convert "$WORK_DIR/labels.miff" -crop "5x15+$1+0" +repage -fuzz 12% -fill white -opaque '#FF0000' \
      -fill black +opaque white -format '%[fx:int(mean*w*h+0.5)]\n' info:
  }
  left=$(red_in 0) mid=$(red_in 60)
  ((left >= 12 && mid >= 24))
}
