# The trade window stays in front of a page whose renderer died. Signed in,
# the trade window lies along the bottom of the main window and a web tab's
# page (研究报告) ends at its top. The page's renderer killed, the page area
# above the trade window shows the line "页面已关闭，点击重新打开"; a press
# on the trade window's strip and a drag up to row 301 size the trade window
# and load no page (the page process stays, without a renderer); a click on
# the line does, in the same page process. The close button logs out at the
# end.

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

step "sign-in"
sign_in_trade_on_quotes
top=$STRIP
high=300   # the trade window's top after the drag to row 301
log "the trade window from row $top"

step "reports-tab"
home=$(brisel_pids | tr '\n' ' ')
open_menu 资讯
choose_item 1 2   # 研究报告
reports_page() { page_above "$top" && pid=$(pid_of "$PAGE") && [[ " $home " != *" $pid "* ]]; }
wait_for 120 "the 研究报告 page above the trade window (its top at row $top)" reports_page
renderer_found() { renderer=$(renderer_of "$pid"); }
wait_for 60 "the renderer of the 研究报告 page (below page process $pid)" renderer_found
wait_for 60 "the trade window's strip at row $top, in front of the page" strip_at "$top"
log "page process $pid, its renderer $renderer"
shot page

step "kill-renderer"
kill -KILL "$renderer"
wait_for 60 "the line alone in the page area above the trade window" line_above "$top"
strip_at "$top" || die "the trade window's strip is gone from row $top (seen at $(strip_top))"
trade_docked || die "the trade window is not whole in front of the dead page"
shot renderer-ended

step "drag"
drag_strip $((top + 1)) $((high + 1))
wait_for 60 "the strip dragged up to row $high (seen at $(strip_top))" strip_at "$high"
wait_for 60 "the line alone in the page area above the trade window's new top" line_above "$high"
trade_docked || die "the trade window is not whole after the drag"
kill -0 "$pid" 2>/dev/null || die "the page process $pid ended"
! renderer_of "$pid" >/dev/null || die "the press on the strip loaded the page again"
shot dragged

step "reload"
click $((PAGE_X + PAGE_W / 2)) "$LINE_Y"
reloaded() { page_above "$high" && [[ "$(pid_of "$PAGE")" == "$pid" ]] && ! line_above "$high"; }
wait_for 120 "the 研究报告 page again in page process $pid, above the trade window" reloaded
renderer_of "$pid" >/dev/null || die "the page shows without a renderer below page process $pid"
strip_at "$high" || die "the trade window's strip left row $high (seen at $(strip_top))"
shot reloaded

step "log-out"
trade_found || die "no trade window to log out"
click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
wait_for 60 "the trade window to close" trade_gone
shot logged-out
