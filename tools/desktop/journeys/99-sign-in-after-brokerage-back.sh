# The terminal started while the demo brokerage is down, from fresh
# per-user folders (as a new user's first start): its login window tells
# 获取服务器地址列表失败，请检查网络连接！ on its status line. Without the
# server list there is no login by the button: with the brokerage started
# again and the fields filled, a click on 登录 sends no sign-in, and no
# captcha picture is asked for. A click on 记住密码 after it, seen to change
# the check box, tells that the terminal has taken the click on 登录; the
# brokerage's log is then watched for a while. Enter in the fields then
# signs in with the seeded service addresses; the session has no stored
# server list (no res/v2bin.data, and so none of its trading hours), and
# 600036's minute chart still draws its day: its price line and its price
# labels around the previous close. The stage goes on with this terminal
# and this brokerage (a new demo day, as new_market_day starts one).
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
# short 获取服务器地址列表…… shown while the list is asked for, nor 认证中……
# (each about half as wide or less).
status_is_failure() {
  local w
  w=$(status_text_width) || return 1
  ((w > lw / 3))
}

# requests_logged PATH: how many requests for PATH the brokerage has printed
# (its log runs on over the whole stage).
requests_logged() { grep -c " $1\( \|?\)" "$WORK_DIR/simbroker.log" 2>/dev/null || true; }

source "$STAGE_LIB/chart.sh"

# The terminal's per-user folders (pellune/Tamsel with its data/, res/ and
# temp/), made and seeded again at its start.
user_folders="$XDG_DATA_HOME/pellune"

step "brokerage-down"
end_terminal "the terminal, its pages and the brokerage" "$(cat "$WORK_DIR/broker.pid")"
rm -rf "$user_folders"
start_terminal
login_window_up
wait_for 30 "the login window's face" area_has_detail "$lx" "$ly" "$lw" "$lh"
wait_for 60 "获取服务器地址列表失败 on the login window's status line" status_is_failure
shot list-failed

step "brokerage-back"
sign_ins=$(requests_logged /ialogin)
captchas=$(requests_logged /randomcode)
start_brokerage
login_keyboard
fill_login demo demo123 1234
shot typed

step "click-login"
read -r x y < <(in_login $((335 + 27)) $((171 + 23)))
click "$x" "$y"
# The check box of 记住密码 (its left part): clicked after 登录, its change
# on the screen tells that the terminal has handled the click before it.
read -r rx ry < <(in_login 136 197)
rw=$((40 * lw / 389 / 2)) rh=$((13 * lh / 217))
remember=$(region_hash "$rx" "$ry" "$rw" "$rh")
read -r x y < <(in_login $((136 + 6)) $((197 + 6)))
click "$x" "$y"
remember_changed() { [[ "$(region_hash "$rx" "$ry" "$rw" "$rh")" != "$remember" ]]; }
wait_for 30 "记住密码, clicked after 登录, to change" remember_changed
# A sign-in the click had started would be on its way by now; the log is
# watched for 10 s.
sign_in_logged() { (($(requests_logged /ialogin) > sign_ins)); }
if waits 10 sign_in_logged; then
  die "a click on 登录 after a failed server list sent a sign-in to the brokerage"
fi
korvane_alive || die "the terminal ended after the click on 登录"
(($(requests_logged /randomcode) == captchas)) ||
  die "the login window asked for a captcha picture without a server list"
status_is_failure || die "the status line no longer shows the server list's failure after the click on 登录"
shot clicked

step "enter-in-fields"
# Enter in the captcha field (clicked: 记住密码 has the keyboard).
read -r x y < <(in_login $((228 + 10)) $((183 + 6)))
click "$x" "$y"
enter_to_main_window
[[ ! -e "$user_folders/Tamsel/res/v2bin.data" ]] ||
  die "the session signed in by Enter has a stored server list (res/v2bin.data): it came from elsewhere than this start"

step "minute-chart"
open_stock 600036
stock_chart
wait_for 60 "600036's minute chart" minute_chart_shown
wait_for 90 "600036's minute chart with its price line and its price labels (not 0.00)" minute_chart_drawn
shot minute-chart
