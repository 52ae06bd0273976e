# The trade login: opening it from the 交易 menu and reading its verification
# code, typing the demo account into it, signing in (on the quote table too)
# and the box a wrong password brings. Not sourced by the stage: a journey
# that trades sources it at its top:
#
#   source "$STAGE_LIB/trade-login.sh"
#
# It only defines functions, so a second source changes nothing.
#
# Needs: wait_for, log, die (core.sh); geometry, terminal_windows,
# new_window, window_gone (x11.sh); area_has_detail, area_has_text
# (pictures.sh); click_in, keys, type_into_fields (input.sh); menu_center,
# show_quote_table, MAIN (terminal.sh); trade_geometry, strip_top and the
# trade window's places (trade.sh).

trade_codes_seen() { grep -c 'verification code' "$WORK_DIR/simbroker.log" 2>/dev/null || true; }
trade_code_arrived() { (($(trade_codes_seen) > $1)); }

# open_trade_login: 交易 opens the trade login (sets LOGIN and lx ly lw lh,
# its geometry) and waits for the verification code on its button (sets CODE,
# read from the brokerage's log as a user reads it off the button).
open_trade_login() {
  local before codes bx by mx my
  before=$(terminal_windows)
  codes=$(trade_codes_seen)
  read -r mx my < <(menu_center 交易)
  click_in "$MAIN" "$mx" "$my"
  wait_for 60 "the trade login" new_window "$before"
  LOGIN=$NEW
  read -r lx ly lw lh < <(geometry "$LOGIN")
  log "trade login $LOGIN at $lx,$ly ${lw}x$lh"
  ((lw > 300 && lh > 200)) || die "the window that opened (${lw}x$lh) is no trade login: a box?"
  wait_for 60 "the trade service's verification code" trade_code_arrived "$codes"
  CODE=$(grep 'verification code' "$WORK_DIR/simbroker.log" | tail -n1 | awk '{ print $NF }')
  read -r bx by < <(login_point 226 109)
  wait_for 60 "the code on its button" area_has_detail "$bx" "$by" $((24 * lw / 323)) $((9 * lh / 208))
}

# login_point X Y: a point of the 323 x 208 trade login template on the screen.
login_point() { echo $((lx + $1 * lw / 323)) $((ly + $2 * lh / 208)); }

# type_trade_login PASSWORD: account 880001, the password and the code typed
# over whatever the fields hold.
type_trade_login() { type_into_fields login_point "164 75 880001" "164 94 $1" "185 114 $CODE"; }

# sign_in_trade: the trade login opened, the demo account's password and the
# code typed, Enter; waits for the login to close and sets the trade window's
# geometry (trade_geometry).
sign_in_trade() {
  open_trade_login
  type_trade_login 135790
  keys Return
  wait_for 30 "the trade login to close after signing in" window_gone "$LOGIN"
  trade_geometry
}

# sign_in_trade_on_quotes: the quote table shown, the trade window signed in
# and drawn along the bottom, its top strip found (sets STRIP to its row).
sign_in_trade_on_quotes() {
  show_quote_table
  sign_in_trade
  wait_for 60 "the trade window along the bottom" area_has_detail "$PANEL_X" $((TRADE_TOP + 40)) $((MAIN_W - 200)) 200
  wait_for 30 "the trade window's top strip" strip_top
  STRIP=$(strip_top)
}

# refused_box: the trade login with a wrong password; Enter gives the box
# (sets BOX and bx by bw bh).
refused_box() {
  open_trade_login
  type_trade_login 999999
  local known
  known=$(terminal_windows)
  keys Return
  wait_for 30 "the refusal's box" new_window "$known"
  BOX=$NEW
  read -r bx by bw bh < <(geometry "$BOX")
  wait_for 30 "the text of the refusal's box on the screen" area_has_text "$bx" "$by" "$bw" "$bh"
  log "box $BOX at $bx,$by ${bw}x$bh over the login $LOGIN at $lx,$ly ${lw}x$lh"
}
