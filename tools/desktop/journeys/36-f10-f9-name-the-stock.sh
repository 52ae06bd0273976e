# 基础资料 (F10) and 深度F9 always show the stock chosen. Each page first
# sends the stock page's page area back to its first page (the session's
# first F10 page) and then loads the stock's page: in a session of its own,
# F10 on one stock, then twenty times another stock by the keyboard search
# and F10 or F9 (by turns, F10 twice in a row now and then, searched on the
# 基础资料 tab itself the second time). Each time the page on the screen names
# the stock the name strip named for that search.
#
# Which stock a page names is read from its heading (the stock's name and
# code at the page's top left): the heading of a stock's page looks the same
# each time it shows and unlike any other stock's page, the first F10 page's
# in particular. The strip is read the same way on the K线图 tab.

source "$STAGE_LIB/chart.sh"

new_session
read -r px py pw ph < <(page_area)
log_mark() { wc -l <"$WORK_DIR/simbroker.log"; }
asked_since() { tail -n +$(($1 + 1)) "$WORK_DIR/simbroker.log" | grep -q "GET $2"; }

declare -A page_look strip_look
# look_names MAP KEY LOOK: LOOK is KEY's in MAP (learnt the first time),
# and no other key's.
look_names() {
  local -n looks=$1
  local k
  [[ -n "${looks[$2]:-}" ]] && { [[ "${looks[$2]}" == "$3" ]]; return; }
  for k in "${!looks[@]}"; do [[ "${looks[$k]}" == "$3" ]] && return 1; done
  return 0
}
learn() { local -n looks=$1; looks[$2]=$3; }

# The page's heading: its first line at the top left (the page's margin is
# 16 pixels, the heading 20 pixels high).
heading() { region_hash $((PAGE_X + 4)) $((PAGE_Y + 4)) 560 44; }
heading_drawn() { area_has_text $((PAGE_X + 4)) $((PAGE_Y + 4)) 560 44; }
# page_names CODE PATH: the page area's page was asked for PATH since MARK,
# shows its heading, the same in two looks in a row, and that heading is
# CODE's page's.
page_names() {
  asked_since "$mark" "$2" && page_shown || return 1
  local now
  now=$(heading)
  [[ "$now" == "${last_heading:-}" ]] || { last_heading=$now; return 1; }
  heading_drawn && look_names page_look "$1-$3" "$now"
}
# The K线图 tab, the first of the stock page's 22-pixel tab column (42 to
# 95 pixels below the page area's top).
kline_tab() {
  click $((px + 11)) $((py + 68))
  wait_on "the stock page's page to hide on K线图" no_page_shown
}
strip_named() {
  local now
  now=$(name_strip)
  [[ "$now" != "$previous_strip" ]] || return 1
  [[ "$now" == "${last_strip:-}" ]] || { last_strip=$now; return 1; }
  name_drawn && look_names strip_look "$1" "$now"
}
# show CODE KEY: KEY (F10 or F9) on the stock page of CODE; waits until the
# page names CODE (and learns its heading).
show() {
  local code=$1 key=$2 path market
  market=$([[ $code == 6* ]] && echo sh || echo sz)
  if [[ $key == F10 ]]; then path="/f10/$market/$code/"; else path="/f9/stock/$code/stockmain.htm"; fi
  mark=$(log_mark)
  keys "$key"
  last_heading=""
  wait_for 180 "the $key page of $code (its heading as each time, no other stock's)" page_names "$code" "$path" "$key"
  learn page_look "$code-$key" "$last_heading"
  shown_code=$code shown_key=$key
}
# still_names: the page shown last still names its stock.
still_names() {
  [[ -z "${shown_code:-}" ]] || ! page_shown || [[ "$(heading)" == "${page_look[$shown_code-$shown_key]}" ]] ||
    die "the $shown_key page of $shown_code changed to another stock's page after it showed"
}

step "first-f10"
open_stock 600519
wait_on "the stock page of 600519" name_drawn
kline_tab
previous_strip="" last_strip=""
wait_on "the name strip of 600519" strip_named 600519
learn strip_look 600519 "$last_strip"
previous_strip=$last_strip
show 600519 F10
shot first-f10

# Twenty stocks, the key for each; "F10 again" searches the next stock on
# the 基础资料 tab (the page starts for it at once) and gives F10 once more.
codes=(600036 000001 601318 000002 600000 000858 300750 600009 600016 600036
  000001 600028 600011 601318 600004 000858 600018 600010 000002 600000)
given=(F9 F10 F9 F10 F10-again F9 F10 F9 F9 F10 F10-again F9 F10 F9 F10 F10-again F9 F10 F9 F10)
for i in "${!codes[@]}"; do
  code=${codes[$i]} key=${given[$i]}
  step "$((i + 1))-$code-$key"
  still_names
  if [[ $key == F10-again ]]; then
    [[ $shown_key == F10 ]] || die "F10 again follows an F10 only"
    open_by_search "$code"
    show "$code" F10
    kline_tab
    last_strip=""
    wait_on "the name strip of $code" strip_named "$code"
  else
    kline_tab
    open_by_search "$code"
    last_strip=""
    wait_on "the name strip of $code" strip_named "$code"
    show "$code" "$key"
  fi
  learn strip_look "$code" "$last_strip"
  previous_strip=$last_strip
  ((i == 0 || i % 5 == 4)) && shot "$((i + 1))-$code-$key"
done
still_names
shot last

step "kline-tab"
# The next journey finds the stock page on its first tab.
kline_tab
shot kline-tab
