# The trade window stays in front of a page whose process died. Signed in,
# the trade window lies along the bottom of the main window and a web tab's
# page (研究报告) ends at its top. The page's process killed, the page area
# above the trade window shows the line "页面已关闭，点击重新打开"; a press
# on the trade window's strip and a drag up to row 301 size the trade window
# and start no page process; a click on the line does, and the page shows
# again above the trade window. The close button logs out at the end.

source "$STAGE_LIB/trade-login.sh"

strip_at() { [[ "$(strip_top)" == "$1" ]]; }
# line_above TOP: the page area above the trade window's top row TOP shows
# the one line alone (sets LINE_Y).
line_above() { one_line $((PAGE_X + 2)) $((PAGE_Y + 2)) $((PAGE_W - 4)) $(($1 - PAGE_Y - 4)); }
# page_above TOP: a page window in the page area, ending at the trade
# window's top row TOP, shows something there.
page_above() {
  page_shown && ((PAGE_Y + PAGE_H <= $1 + 1)) &&
    area_has_text $((PAGE_X + 2)) $((PAGE_Y + 2)) $((PAGE_W - 4)) $(($1 - PAGE_Y - 4))
}
gone() { ! kill -0 "$1" 2>/dev/null || [[ "$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)" == Z ]]; }

step "sign-in"
sign_in_trade_on_quotes
top=$STRIP
high=300   # the trade window's top after the drag to row 301
log "the trade window from row $top"
base=$(brisel_pids | wc -l)

step "reports-tab"
open_menu 资讯
choose_item 1 2   # 研究报告
wait_for 120 "a page process for 研究报告" brisel_count_is $((base + 1))
wait_for 120 "the 研究报告 page above the trade window (its top at row $top)" page_above "$top"
pid=$(pid_of "$PAGE") || die "the page's window $PAGE names no process"
wait_for 60 "the trade window's strip at row $top, in front of the page" strip_at "$top"
shot page

step "kill-page"
kill -KILL "$pid"
wait_for 60 "page process $pid to end" gone "$pid"
wait_for 60 "the line alone in the page area above the trade window" line_above "$top"
strip_at "$top" || die "the trade window's strip is gone from row $top (seen at $(strip_top))"
trade_docked || die "the trade window is not whole in front of the dead page"
shot page-ended

step "drag"
drag_strip $((top + 1)) $((high + 1))
wait_for 60 "the strip dragged up to row $high (seen at $(strip_top))" strip_at "$high"
wait_for 60 "the line alone in the page area above the trade window's new top" line_above "$high"
trade_docked || die "the trade window is not whole after the drag"
brisel_count_is "$base" || die "the press on the strip started a page process"
shot dragged

step "reopen"
click $((PAGE_X + PAGE_W / 2)) "$LINE_Y"
wait_for 120 "a new page process for 研究报告" brisel_count_is $((base + 1))
wait_for 120 "the 研究报告 page again above the trade window (its top at row $high)" page_above "$high"
strip_at "$high" || die "the trade window's strip left row $high (seen at $(strip_top))"
shot reopened

step "log-out"
trade_found || die "no trade window to log out"
click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
wait_for 60 "the trade window to close" trade_gone
shot logged-out
