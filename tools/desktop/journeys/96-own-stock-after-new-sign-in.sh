# A Hong Kong stock added to 自选 is still there after the next sign-in.
# 港 股▼ → 港股主板 (sorted by code: row 10 is 00700 腾讯控股, whose Enter
# shows the name strip the keyboard search "00700" shows), a right click on
# that row and 加入自选 (the first of the stock menu's seven items): 自选
# gains a last row, whose Enter shows 00700's strip and minute chart. Then
# 系统设置 → 退出 answered with Enter, the terminal started again and signed
# in: the sign-in downloads the watch list from the brokerage, and 自选 has
# the same last row with its quote, Enter on it 00700's page.
#
# The brokerage keeps the demo account's list between its runs, and journey
# 28 and the next stage's sign-in read 自选: 移出自选 on that row takes
# 00700 off again at the end, and whatever ends the journey, the brokerage's
# list loses it (the remove the terminal sends, sent here).

source "$STAGE_LIB/chart.sh"

# The demo account's user number, the watch list's signature.
DEMO_USER=10001

# own_list_request BODY: BODY (an XML request of the watch-list service,
# "PCMystocks") posted to the brokerage; prints its reply.
own_list_request() {
  local body="<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><reqmsg><signature>$DEMO_USER</signature>$1</reqmsg>"
  (
    exec 3<>/dev/tcp/127.0.0.1/8889 || exit 1
    printf 'POST /mystocks HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n\r\n%s' \
      "$(LC_ALL=C; echo ${#body})" "$body" >&3
    timeout 10 cat <&3
  )
}
brokerage_has_00700() {
  own_list_request '<action>getmystocks</action>' | grep -q '<stock code="00700" marketid="3"/>'
}
forget_00700() {
  own_list_request '<action>savemystocks</action><operation>2</operation><sector>1</sector><mystocks><stock code="00700" marketid="3"/></mystocks>' >/dev/null
}
trap forget_00700 EXIT

# uploads: how many watch-list requests the brokerage has printed (the
# terminal's uploads and downloads, and those sent here); uploaded_since N:
# more than N.
uploads() { grep -c ' /mystocks ' "$WORK_DIR/simbroker.log" 2>/dev/null || true; }
uploaded_since() { (($(uploads) > $1)); }

# own_rows: how many rows 自选 shows: from the first down, the rows with
# text in the number, code and name columns (one look at the page area).
own_rows() {
  screen_area $((px + 22)) $((py + 46)) 200 $(((ph - 46) / 26 * 26)) | convert miff:- -colorspace gray -crop 200x26 \
    -format '%[fx:int(255*(maxima-minima)+0.5)]\n' info: | awk '$1 < 48 { exit } { n++ } END { print n + 0 }'
}

# show_own: the quote table on 自选 (the board bar's second item); waits for
# its rows to settle and sets OWN_ROWS.
# first_item_of_menu ROW WHAT PICTURE: a right click on the table's row ROW,
# its stock menu (picture PICTURE), and its first item (加入自选 or
# 移出自选), with the brokerage's upload count before it in sent.
first_item_of_menu() {
  mark_popups
  xdotool mousemove $((px + 300)) "$(row_y "$1")" click 3
  wait_for 30 "the stock menu of $2" popup_shown
  read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
  shot "$3"
  sent=$(uploads)
  choose_item 0 7
}

show_own() {
  show_quote_table
  local bar rows
  bar=$(board_bar) rows=$(first_rows)
  click $((px + 98 + 49)) $((py + 10))
  wait_for 30 "自选 chosen on the board bar" eval '[[ "$(board_bar)" != "$bar" ]]'
  wait_for 30 "自选's rows" eval '[[ "$(first_rows)" != "$rows" ]]'
  settled_look OWN_LOOK first_rows "自选's rows"
  settled_look OWN_ROWS own_rows "自选's row count"
  TABLE_STRIP=$(name_strip)
}

# own_last_is_00700 WHAT NAME: 自选 (its picture NAME) has one row more than
# at the start, with text right across it (its quote), and Enter on it shows
# 00700's strip and minute chart.
own_last_is_00700() {
  show_own
  shot "$2"
  ((OWN_ROWS == ROWS_BEFORE + 1)) || die "自选 has $OWN_ROWS rows $1, not $((ROWS_BEFORE + 1)) with 00700"
  local y
  y=$(row_y "$OWN_ROWS")
  wait_for 30 "the quote across 自选's last row $1" area_has_text $((px + pw / 2)) $((y - 8)) $((pw / 2 - 40)) 16
  RIGHT_W=270 enter_row "$OWN_ROWS" LAST
  [[ "$LAST" == "$STRIP_00700" ]] || die "自选's last row $1 is not 00700 (its strip differs)"
}

read -r px py pw ph < <(page_area)
RIGHT_W=270
stock_chart

step "clean"
if brokerage_has_00700; then
  log "the brokerage's list holds 00700 from an earlier run: taken off, and a new session"
  forget_00700
  new_session
  read -r px py pw ph < <(page_area)
fi

step "own-before"
show_own
ROWS_BEFORE=$OWN_ROWS
((ROWS_BEFORE >= 1)) || die "自选 shows no row"
shot own-before

step "00700"
show_quote_table
open_by_search 00700
wait_for 30 "00700's page" strip_is_not "$TABLE_STRIP"
wait_for 30 "00700's minute chart" minute_chart_shown
settled_look STRIP_00700 name_strip "00700's name strip"
shot search-00700

step "main-board"
show_quote_table
board_from_menu 8 0 3   # 港 股▼ → 港股主板
enter_row 10 ROW_10
[[ "$ROW_10" == "$STRIP_00700" ]] || die "row 10 of 港股主板 is not 00700 (its strip differs from the search's)"
keys Escape
wait_for 30 "港股主板 again after Esc" quote_table_shown

step "add"
first_item_of_menu 10 "row 10" stock-menu   # 加入自选
wait_for 30 "the stock menu to close on 加入自选" no_popup
# The terminal uploads the stock as it adds it; the exit waits for that.
wait_for 30 "the terminal's upload of 00700 after 加入自选" uploaded_since "$sent"
own_last_is_00700 "after 加入自选" own-added
shot own-added-page

step "exit"
exit_by_menu
shot ended

step "new-sign-in"
start_terminal
sign_in
before_journey
step "own-after-sign-in"
read -r px py pw ph < <(page_area)
own_last_is_00700 "after a new sign-in" own-after-sign-in
shot own-after-sign-in-page

step "remove"
keys Escape
wait_for 30 "自选 again after Esc, its last row chosen" eval 'strip_is "$TABLE_STRIP" && row_chosen "$OWN_ROWS"'
first_item_of_menu "$OWN_ROWS" "自选's last row" own-menu   # 移出自选
wait_for 30 "the stock menu to close on 移出自选" no_popup
wait_for 30 "the terminal's upload after 移出自选" uploaded_since "$sent"
wait_for 30 "00700 off the brokerage's list after 移出自选" eval '! brokerage_has_00700'
show_own
((OWN_ROWS == ROWS_BEFORE)) || die "自选 has $OWN_ROWS rows after 移出自选, not $ROWS_BEFORE"
shot own-removed
