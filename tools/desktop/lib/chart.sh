# The stock page's chart: where it lies, whether it shows the minute chart,
# and the K-line's period labels. Not sourced by the stage: a journey that
# looks at the chart sources it at its top:
#
#   source "$STAGE_LIB/chart.sh"
#
# It only defines functions, so a second source changes nothing.
#
# Needs: screen_area and region_hash (pictures.sh); page_area, wait_for,
# keys and the search's helpers (terminal.sh, input.sh); WORK_DIR.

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

# The stock page and the quote table in the page area px py pw (set by the
# journey: read -r px py pw ph < <(page_area)).
# The stock page's right-hand column (202 pixels) starts with a strip naming
# the stock, yellow on black: its code and name. The quote table has its
# board bar's right end there.
name_strip() { region_hash $((px + pw - 200)) $((py + 2)) 196 18; }
name_drawn() { area_is_dark $((px + pw - 200)) $((py + 2)) 196 18 120 && area_has_text $((px + pw - 200)) $((py + 2)) 196 18; }
strip_is() { [[ "$(name_strip)" == "$1" ]]; }
strip_is_not() { [[ "$(name_strip)" != "$1" ]] && name_drawn; }
# The K-line's period bar at the chart's top right: the period's label is its
# last item, 60 pixels wide at the bar's right end (stock_chart first).
period_label() { region_hash $((CR - 64)) $((CY + 1)) 62 15; }
# The quote table's grid under its 20-pixel board bar: a 26-pixel header,
# then rows of 26 pixels; the middle of row N.
row_y() { echo $((py + 20 + 26 + ($1 - 1) * 26 + 13)); }
# The table's board bar (items 98 pixels wide), the look of its first five
# items; the first rows' numbers, codes and names (prices left out: they
# change with the pushes), their look and whether any is drawn.
board_bar() { region_hash "$px" "$py" $((98 * 5)) 20; }
rows_look() { region_hash $((px + 22)) $((py + 46)) 200 78; }
rows_drawn() { area_has_text $((px + 22)) $((py + 46)) 200 78; }
# row_2_chosen: the table's second row is the chosen one.
row_2_chosen() {
  local y
  y=$(selected_row_y) || return 1
  ((y >= 72 && y < 98))
}
# label_is DIGEST: the K-line's period label looks so (period_label).
label_is() { [[ "$(period_label)" == "$1" ]]; }

# settled_look NAME COMMAND WHAT: waits until COMMAND prints the same digest
# in two looks in a row and keeps it in the variable NAME.
settled_look() {
  local _var=$1 _look=$2 _what=$3 _last _now
  _last=$($_look)
  same() {
    _now=$($_look)
    [[ "$_now" == "$_last" ]] && return 0
    _last=$_now
    return 1
  }
  wait_for 30 "$_what to settle" same
  printf -v "$_var" '%s' "$_now"
}

# open_by_search CODE: CODE typed into the keyboard search and Enter.
open_by_search() {
  mark_popups
  type_text "$1"
  wait_for 30 "the keyboard search for $1" popup_shown
  wait_search_settled "search-$1"
  keys Return
  wait_for 30 "the keyboard search to close on Enter ($1)" no_popup
}
