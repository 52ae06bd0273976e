# A web tab whose page's renderer dies is not left blank: the page area shows
# the one line "页面已关闭，点击重新打开" in the terminal's dark colours, as it
# does when the page process itself dies, and a click on it loads the page
# again in the same page process, with a new renderer. The keyboard the
# click gave goes to the page back: digits typed then open the keyboard
# search, and on a page whose text field takes the focus as it loads (the
# 修改密码 pop-up's form) the field takes them.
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

step "form-popup"
pids_before=$(brisel_pids)
BEFORE=$(terminal_windows)
open_menu 系统设置
choose_item 4 7   # 修改密码, a pop-up page: its first field takes the focus as the page loads
wait_for 60 "the 修改密码 pop-up page" new_window "$BEFORE"
popup=$NEW
read -r px py pw ph < <(geometry "$popup")
wait_for 30 "the form's pixels" area_has_text $((px + 10)) $((py + 40)) 200 80
form_process() { pid=$(brisel_pids | grep -vxF "$pids_before" | head -n 1) && [[ -n "$pid" ]]; }
wait_for 30 "the page process of the 修改密码 pop-up" form_process
wait_for 30 "the renderer of the 修改密码 page (below page process $pid)" renderer_found
kill -KILL "$renderer"
wait_for 30 "the line in place of the 修改密码 form" one_line $((px + 2)) $((py + 2)) $((pw - 4)) $((ph - 4))
click $((px + pw / 2)) "$LINE_Y"
form_back() { area_has_text $((px + 10)) $((py + 40)) 200 80 && ! one_line $((px + 2)) $((py + 2)) $((pw - 4)) $((ph - 4)); }
wait_for 60 "the 修改密码 form again" form_back
shot form-reloaded

step "typed-into-the-field"
log "the keyboard on $(focus_window) (pop-up $popup)"
mark_popups
type_text 7531
keys Return
typed() { grep -q 'GET /pwd.html?old=7531&new= ' "$WORK_DIR/simbroker.log"; }
wait_for 60 "the form's field to take 7531 typed after the reload (sent by Enter)" typed
wait_for 60 "the page's answer: one line in place of the form" one_line $((px + 2)) $((py + 2)) $((pw - 4)) $((ph - 4))
shot form-sent
keys Escape
wait_for 30 "the pop-up page to close on Esc" window_gone "$popup"
