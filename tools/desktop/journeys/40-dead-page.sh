# A page process that dies leaves one line, "页面已关闭，点击重新打开", in its
# slot in the terminal's dark colours (not the page's stale pixels), and a
# click on it starts the page again.
step "home-page"
wait_for 60 "the home page inside the page area" page_shown
pid=$(pid_of "$PAGE") || die "the home page's window $PAGE names no process"
[[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == Brisel ]] || die "window $PAGE belongs to pid $pid, not a Brisel"
read -r sx sy sw sh <<<"$PAGE_X $PAGE_Y $PAGE_W $PAGE_H"
shot home

step "kill"
kill -KILL "$pid"
dead() { ! kill -0 "$pid" 2>/dev/null || [[ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" == Z ]]; }
wait_for 30 "Brisel $pid to end" dead
# (The slot's edges are left out: the tab bar's bottom line touches its top.)
wait_for 30 "one line of text (页面已关闭，点击重新打开) alone in the page's dark slot" \
  one_line $((sx + 2)) $((sy + 2)) $((sw - 4)) $((sh - 4))
shot message

step "reopen"
click $((sx + sw / 2)) "$LINE_Y"
new_page() { page_shown && [[ "$(pid_of "$PAGE")" != "$pid" ]]; }
wait_for 60 "a new page process showing the page in the slot again" new_page
wait_for 30 "the page's pixels again" page_has_text
shot reopened
