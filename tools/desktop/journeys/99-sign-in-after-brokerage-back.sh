# The terminal started while the demo brokerage is down: its login window
# tells 获取服务器地址列表失败，请检查网络连接！ on its status line. The brokerage
# then starts, the account, password and captcha are typed, 记住密码 checked,
# and a click on 登录 sends the sign-in, as Enter does, and the main window
# comes. The stage goes on with this terminal and this brokerage (a new
# demo day, as new_market_day starts one).
#
# The login window's template is 389 x 217 units: 登录 at 335, 171, 54 x 46,
# 记住密码 at 136, 197, 40 x 13; the animation with its status band above
# the lower strip (from 15/19 of the height down). Points are scaled to the
# window on the screen.

# in_login X Y: a point of the login window's template on the screen.
in_login() { echo $((lx + $1 * lw / 389)) $((ly + $2 * lh / 217)); }

# status_text_width: the width in pixels of the status band's text (light
# text centred on the animation's darkened band at its bottom).
status_text_width() {
  local top=$((ly + lh * 15 / 19 - 26))
  screen_area "$lx" "$top" "$lw" 24 | convert miff:- -colorspace gray -threshold 70% -trim \
    -format '%w\n' info: 2>/dev/null
}

# status_is_failure: the status line holds the long failure text, not the
# short 获取服务器地址列表…… shown while the list is asked for (about half as
# wide).
status_is_failure() {
  local w
  w=$(status_text_width) || return 1
  ((w > lw / 3))
}

# sign_ins_sent: how many sign-in requests the brokerage has printed.
sign_ins_sent() { grep -c ' /ialogin' "$WORK_DIR/simbroker.log" 2>/dev/null || true; }

step "brokerage-down"
end_terminal "the terminal, its pages and the brokerage" "$(cat "$WORK_DIR/broker.pid")"
start_terminal
login_window_up
wait_for 30 "the login window's face" area_has_detail "$lx" "$ly" "$lw" "$lh"
wait_for 60 "获取服务器地址列表失败 on the login window's status line" status_is_failure
shot list-failed

step "brokerage-back"
start_brokerage
login_keyboard
fill_login demo demo123 1234
read -r x y < <(in_login $((136 + 6)) $((197 + 6)))
click "$x" "$y"
shot typed

step "click-login"
before=$(sign_ins_sent)
read -r bx by < <(in_login $((335 + 27)) $((171 + 23)))
sent() { (($(sign_ins_sent) > before)); }
click_login() {
  click "$bx" "$by"
  wait_for 60 "the click on 登录 to send the sign-in to the brokerage" sent
}
submit_sign_in click_login
