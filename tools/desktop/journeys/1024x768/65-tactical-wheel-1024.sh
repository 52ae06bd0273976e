# 战术看盘's member box names the block whose members it lists: three wheel
# notches over the block list move its highlight only, and the pushes that
# follow leave the member box's title and the block chart on the block
# shown; a click on the highlighted block then shows that block, its name
# over the member box and on the chart.
# It needs pushes that change the block list's values, and the brokerage's
# clock stops at 14:59 about twelve minutes after its start (on a loaded
# machine the journeys before this one took that long); from then on the
# market stands still. So it starts on a demo day of its own, the brokerage
# and the terminal started again (new_market_day in stage.sh), wherever it
# stands in its pass.
new_market_day

# The board in the page area: three columns, the first two (W - 256) / 2
# wide, each a third of the height high. The block list at the top left and
# the member box under it, each under a 20-pixel title strip; the grids have
# a 26-pixel header and rows of 26 pixels. Right of the block list its
# chart names the block (its name over the chart's frame, from 74 pixels
# in, where the price scale leaves room).
read -r px py pw ph < <(page_area)
colw=$(((pw - 256) / 2)) boxh=$((ph / 3))
row_y() { echo $((py + 20 + 26 + 26 * $1 + 13)); }
title_area() { echo $((px + 2)) $((py + boxh + 2)) $((colw - 4)) 16; }
chart_area() { echo $((px + colw + 74)) $((py + 20)) 200 12; }
# look: the member box's title and the block chart's name, as digests.
look() { echo "$(region_hash $(title_area))" "$(region_hash $(chart_area))"; }
both_drawn() { area_has_text $(title_area) && area_has_text $(chart_area); }
# The row number cell of a block row: its band colour tells the highlight.
number_cell() { region_hash $((px + 2)) $(($(row_y "$1") - 10)) 24 20; }
block_rows() { region_hash $((px + 30)) $((py + 46)) $((colw - 34)) $((26 * 5)); }

# look_settled NAME: waits until the title and the chart's name are drawn
# and look the same in two looks in a row; keeps the look in the variable NAME.
look_settled() {
  local last now
  wait_for 30 "the member box's title and the block chart's name" both_drawn
  last=$(look)
  same() {
    now=$(look)
    [[ "$now" == "$last" ]] && both_drawn && return 0
    last=$now
    return 1
  }
  wait_for 30 "the title and the chart's name to settle" same
  printf -v "$1" '%s' "$now"
}
look_is() { [[ "$(look)" == "$1" ]]; }
# other_than LOOK: both the title and the chart's name differ from LOOK's.
other_than() {
  local now
  read -r -a now < <(look)
  read -r -a was <<<"$1"
  [[ "${now[0]}" != "${was[0]}" && "${now[1]}" != "${was[1]}" ]] && both_drawn
}

step "board"
# 策略 is a split button: its face opens 战术看盘.
read -r mx my < <(menu_center 策略)
click_client $((mx - 40)) "$my"
wait_for 30 "战术看盘's block list" area_has_text $((px + 30)) "$(row_y 3)" $((colw - 34)) 13
wait_for 30 "no page window on screen" no_page_shown
look_settled first_look
shot board

step "names"
# Each block's name over the member box and the chart, chosen by a click
# on its row.
click $((px + 120)) "$(row_y 3)"
wait_for 30 "the member box and the chart renamed for block row 4" other_than "$first_look"
look_settled fourth_look
click $((px + 120)) "$(row_y 0)"
wait_for 30 "the member box and the chart named for block row 1 again" look_is "$first_look"
shot names

step "wheel"
plain=$(number_cell 3)
xdotool mousemove $((px + 120)) "$(row_y 2)"
xdotool click --repeat 3 --delay 80 5
moved() { [[ "$(number_cell 3)" != "$plain" ]]; }
wait_for 30 "the highlight on block row 4 after three notches" moved
notched=$SECONDS
shot wheel

step "push"
# The block list's values change with the brokerage's pushes (every 3 s):
# two changes, and 4 s at least, after the notches.
rows=$(block_rows)
changed() { [[ "$(block_rows)" != "$rows" ]]; }
wait_for 30 "a push to change the block list (none once the brokerage's clock has stopped)" changed
rows=$(block_rows)
wait_for 30 "a second change of the block list, 4 s after the notches" eval 'changed && ((SECONDS - notched >= 4))'
read -r -a now < <(look)
read -r -a first <<<"$first_look"
[[ "${now[1]}" == "${first[1]}" ]] || die "after the pushes the block chart shows another block"
[[ "${now[0]}" == "${first[0]}" ]] || die "after the pushes the member box is named for another block than the one it lists"
moved || die "the highlight left block row 4"
shot pushed

step "click-highlighted"
click $((px + 120)) "$(row_y 3)"
wait_for 30 "the member box and the chart named for the highlighted block after a click on it" look_is "$fourth_look"
shot chosen
