# 系统设置 → 退出 answered with Enter ends the terminal, with a window manager
# and without one, though a click had given the home page the keyboard (Esc
# on the same question: 70-system-menu-questions.sh).
# Started again, its login window's 网络设置 opens 通讯设置, whose 代理测试
# tells its result in a box without owner: the box has the keyboard as it
# shows, Enter closes it, and so does Esc the second time; each time the
# keyboard is back on 通讯设置, whose Esc then closes it, and then on the
# login window. The terminal is signed in again, and the stage goes on with it
# (start_terminal in stage.sh).
#
# 代理测试 tests a proxy: HTTP(1.1)代理 is chosen and 127.0.0.1, port 9 typed
# (nothing listens there: the test fails at once, and its box says so);
# Esc on 通讯设置 keeps none of it.
#
# The login window's template is 389 x 217 units (网络设置 at 203, 199, 43 x 8);
# 通讯设置's is 311 x 145 (HTTP(1.1)代理 at 227, 49, 63 x 10, 代理地址 at 60,
# 68, 159 x 14, 端口 at 253, 68, 37 x 14, 代理测试 at 95, 124, 50 x 14):
# points are scaled to the windows on the screen.

# in_options X Y: a point of 通讯设置's template on the screen.
in_options() { echo $((dx + $1 * dw / 311)) $((dy + $2 * dh / 145)); }

# proxy_test KEY NAME: 代理测试 pressed; its box (a window of the terminal not
# known before) has the keyboard; KEY closes it and the keyboard is back on
# 通讯设置.
proxy_test() {
  local known box x y
  known=$(terminal_windows)
  read -r x y < <(in_options 120 131)
  click "$x" "$y"
  box_with_keyboard "$known" "the box of 代理测试" "$2"
  box=$BOX
  keys "$1"
  wait_for 30 "$1 to close 代理测试's box" window_gone "$box"
  viewable "$dialog" || die "通讯设置 closed with 代理测试's box"
  wait_for 30 "the keyboard back on 通讯设置 after $1 closed the box" keyboard_on "$dialog"
}

step "exit"
home_page_has_keyboard
exit_by_menu
shot ended

step "login"
start_terminal
login_window_up
wait_for 30 "the login window's face" area_has_detail "$lx" "$ly" "$lw" "$lh"
login_keyboard

step "network-options"
known=$(terminal_windows)
click $((lx + 224 * lw / 389)) $((ly + 203 * lh / 217))
wait_for 60 "通讯设置" new_window "$known"
dialog=$NEW
read -r dx dy dw dh < <(geometry "$dialog")
log "通讯设置 $dialog at $dx,$dy ${dw}x$dh"
((dw > 300 && dh > 150)) || die "the window that opened (${dw}x$dh) is no 通讯设置"
wait_for 30 "通讯设置's face" area_has_text "$dx" "$dy" "$dw" "$dh"
shot network-options
wait_for 30 "通讯设置 to have the keyboard" keyboard_on "$dialog"

step "proxy"
read -r x y < <(in_options 235 54)
click "$x" "$y"
type_into_fields in_options "120 75 127.0.0.1" "271 75 9"
shot proxy

step "proxy-test-enter"
proxy_test Return proxy-test-enter
step "proxy-test-esc"
proxy_test Escape proxy-test-esc

step "close-options"
keys Escape
wait_for 30 "Esc to close 通讯设置" window_gone "$dialog"
wait_for 30 "the keyboard back on the login window" keyboard_on "$LOGIN"

sign_in
