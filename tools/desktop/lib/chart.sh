# The stock page's chart: where it lies, whether it shows the minute chart,
# and the K-line's period labels; the page's name strip, and the quote
# table's rows and board menus that open pages. Not sourced by the stage: a
# journey that looks at the chart sources it at its top:
#
#   source "$STAGE_LIB/chart.sh"
#
# It only defines functions, so a second source changes nothing.
#
# Needs: screen_area and region_hash (pictures.sh); page_area,
# selected_row_y, wait_for, keys, the pop-ups' and the search's helpers
# (terminal.sh, input.sh, x11.sh); WORK_DIR.

# The stock page's right-hand column is 202 pixels wide, 270 for a stock of
# a futures market (market 3, Hong Kong, among them): a journey about those
# sets RIGHT_W=270 before stock_chart and the name strip's helpers.
right_w() { echo "${RIGHT_W:-202}"; }

# stock_chart: the stock page's chart on the screen, right of the 22-pixel
# tab column, left of the right-hand column, from the page area's top: sets
# CX CY (its top left corner), CR CB (its right and bottom edges).
stock_chart() {
  local px py pw ph
  read -r px py pw ph < <(page_area)
  CX=$((px + 22)) CY=$py CR=$((px + pw - $(right_w))) CB=$((py + ph - 202))
}

# stock_tab N: a click on the stock page's main tab N, from 0 (K线图, 分时图,
# then a stock's 基础资料, 深度F9, 分时成交 and 周期共振, an index's 分时成交
# and 周期共振), in its 22-pixel column at the page area's left, 98 pixels a
# tab. A tab past the charts is noted for the restore (note_stock_tab).
stock_tab() {
  local px py pw ph
  read -r px py pw ph < <(page_area)
  (($1 < 2)) || note_stock_tab
  click $((px + 11)) $((py + 98 * $1 + 49))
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

# minute_chart_drawn: the minute chart (stock_chart first) shows the day's
# data: its price line (white) inside the price panel, which takes the
# chart's upper three fifths less its 70-pixel label column on the left and
# 60-pixel one on the right; and price labels on both sides of the
# previous close, red ones above it in the upper quarter of the left
# column, green ones below it further down. A chart without its day's
# length draws its grid alone, with a green 0.00 on every price line.
minute_chart_drawn() {
  local h=$((CB - CY))
  (($(pixels_near $((CX + 72)) $((CY + 17)) $((CR - CX - 134)) $((h * 11 / 20 - 17)) '#FFFFFF') >= 10)) &&
    (($(pixels_near "$CX" $((CY + 2)) 70 $((h / 4)) '#FF0000') >= 20)) &&
    (($(pixels_near "$CX" $((CY + h * 7 / 20)) 70 $((h / 5)) '#00C800') >= 20))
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
# The stock page's right-hand column starts with a strip naming the stock,
# yellow on black: its code and name. The quote table has its board bar's
# right end there.
name_strip() { region_hash $((px + pw - $(right_w) + 2)) $((py + 2)) $(($(right_w) - 6)) 18; }
name_drawn() {
  local x=$((px + pw - $(right_w) + 2)) w=$(($(right_w) - 6))
  area_is_dark "$x" $((py + 2)) "$w" 18 120 && area_has_text "$x" $((py + 2)) "$w" 18
}
strip_is() { [[ "$(name_strip)" == "$1" ]]; }
strip_is_not() { [[ "$(name_strip)" != "$1" ]] && name_drawn; }
# The K-line's period bar at the chart's top right: the period's label is its
# last item, 60 pixels wide at the bar's right end (stock_chart first).
period_label() { region_hash $((CR - 64)) $((CY + 1)) 62 15; }
# The quote table's grid under its 20-pixel board bar: a 26-pixel header,
# then rows of 26 pixels; the middle of row N.
row_y() { echo $((py + 20 + 26 + ($1 - 1) * 26 + 13)); }
# row_chosen N: the table's chosen row is row N.
row_chosen() {
  local y
  y=$(selected_row_y) || return 1
  ((y >= 20 + 26 * $1 && y < 46 + 26 * $1))
}
# board_menu ITEM INDEX COUNT: the board bar's item ITEM (items 98 pixels
# wide) opens its board menu, and its item INDEX of COUNT is chosen.
board_menu() {
  mark_popups
  click $((px + $1 * 98 + 49)) $((py + 10))
  wait_for 30 "the board menu of the bar's item $1" popup_shown
  read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
  choose_item "$2" "$3"
  wait_for 30 "the board menu to close" no_popup
}
# The grid's first rows: numbers, codes and names (prices change with the pushes).
first_rows() { region_hash $((px + 22)) $((py + 46)) 200 78; }
# board_from_menu ITEM INDEX COUNT: the quote table, on a board of another
# list, switched to board INDEX of the bar item ITEM's menu; waits for its
# rows. TABLE_STRIP keeps the look where a stock page's name strip goes.
board_from_menu() {
  local rows
  rows=$(first_rows)
  board_menu "$@"
  wait_for 30 "the rows of board $2 of the bar's item $1" eval '[[ "$(first_rows)" != "$rows" ]]'
  settled_look rows first_rows "the board's rows"
  TABLE_STRIP=$(name_strip)
}
# enter_row N NAME: the table's row N chosen and Enter: the page's strip
# names a stock (another look than TABLE_STRIP) and its minute chart is
# drawn; the strip's look kept in NAME.
enter_row() {
  click $((px + 300)) "$(row_y "$1")"
  wait_for 30 "row $1 chosen" row_chosen "$1"
  keys Return
  wait_for 30 "the name strip of row $1's page" strip_is_not "$TABLE_STRIP"
  wait_for 30 "the minute chart of row $1's page" minute_chart_shown
  settled_look "$2" name_strip "row $1's name"
}
# The table's board bar (items 98 pixels wide), the look of its first five
# items; whether any of the grid's first rows is drawn.
board_bar() { region_hash "$px" "$py" $((98 * 5)) 20; }
rows_drawn() { area_has_text $((px + 22)) $((py + 46)) 200 78; }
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
