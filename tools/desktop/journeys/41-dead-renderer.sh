# A web tab whose page's renderer dies is not left blank: the page area shows
# the one line "页面已关闭，点击重新打开" in the terminal's dark colours, as it
# does when the page process itself dies, and a click on it loads the page
# again in the same page process, with a new renderer. The keyboard the
# click gave goes to the page back: digits typed then open the keyboard
# search.
step "reports-tab"
wait_for 60 "the home page inside the page area" page_shown
home=$(pid_of "$PAGE") || die "the home page's window $PAGE names no process"
open_menu 资讯
choose_item 1 2   # 研究报告
reports_page() { page_shown && pid=$(pid_of "$PAGE") && [[ "$pid" != "$home" ]]; }
wait_for 60 "the 研究报告 page inside the page area" reports_page
wait_for 30 "the 研究报告 page's pixels" page_has_text
read -r sx sy sw sh <<<"$PAGE_X $PAGE_Y $PAGE_W $PAGE_H"
renderer_found() { renderer=$(renderer_of "$pid"); }
wait_for 30 "the renderer of the 研究报告 page (below page process $pid)" renderer_found
log "page process $pid, its renderer $renderer"
shot page

step "kill-renderer"
kill -KILL "$renderer"
# (The slot's edges are left out: the tab bar's bottom line touches its top.)
wait_for 30 "one line of text (页面已关闭，点击重新打开) alone in the page's dark slot" \
  one_line $((sx + 2)) $((sy + 2)) $((sw - 4)) $((sh - 4))
kill -0 "$pid" 2>/dev/null || die "the page process $pid ended with its renderer"
shot message

step "reload"
click $((sx + sw / 2)) "$LINE_Y"
reloaded() {
  page_shown "$pid" && page_has_text &&
    ! one_line $((sx + 2)) $((sy + 2)) $((sw - 4)) $((sh - 4))
}
wait_for 60 "the 研究报告 page again, in the same page process $pid" reloaded
again=$(renderer_of "$pid") || die "the page shows without a renderer below page process $pid"
[[ "$again" != "$renderer" ]] || die "the page's renderer is still $renderer"
shot reloaded

step "typed-after-reload"
log "the keyboard on $(focus_window) (page window $PAGE)"
mark_popups
type_text 600
wait_for 30 "the keyboard search over the page brought back" popup_shown
shot search-after-reload
keys Escape
wait_for 30 "the keyboard search to close" no_popup
