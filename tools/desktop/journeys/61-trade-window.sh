# 交易 opens the terminal's own trade window (no host trading terminal on
# Linux): its login first, not a box; signed in, a buy at the ask shows in
# today's orders and in the holdings; a limit buy far below the market stays
# open until 撤单 cancels it; the close button logs out.
#
# The trade window lies along the bottom of the main window, 280 pixels high
# above the 20-pixel status bar: a 3-pixel splitter, the navigation list
# (200 pixels wide) and the panel right of it with its tool strip (30 pixels:
# 买入 卖出 撤单 成交 持仓 转账 刷新 from x 5, 56 pixels apart; hide, maximise
# and close at its right end) over the page.

source "$STAGE_LIB/trade-login.sh"

STOCK=000157    # in the market data and in the trade service, not held at the start

# strip_button INDEX: clicks a button of the panel's tool strip.
strip_button() { click $((PANEL_X + 5 + 56 * $1 + 25)) $((PANEL_Y + 14)); }

# form_click X Y: a point of the order form (its own coordinates).
form_click() { click $((FORM_X + $1)) $((FORM_Y + $2)); }

# fill X Y TEXT: clicks a field of the order form and types over it.
fill() {
  form_click "$1" "$2"
  keys End shift+Home BackSpace
  type_text "$3"
}

# The query tables: rows 18 pixels apart, the first one 89 pixels below the
# trade window's top. rows_shown: how many rows from the top hold text.
rows_shown() {
  local i=0
  while ((i < 8)) && area_has_detail $((PANEL_X + 5)) $((TRADE_TOP + 82 + 18 * i)) 500 14; do i=$((i + 1)); done
  echo "$i"
}
rows_are() { [[ $(rows_shown) -eq $1 ]]; }

# tree_item ROW: clicks a row of the navigation list (0: 交易列表, 4: 查询,
# 5: 资金股份, 6: 当日委托 ...).
tree_item() { click $((MAIN_X + 100)) $((TRADE_TOP + 37 + 18 * $1)); }

# place_order PRICE|- QUANTITY NAME: the buy form for the stock; a price
# typed over the one the form fills in (the ask), or "-" to keep it; 买入下单,
# confirmed, and its outcome acknowledged.
place_order() {
  strip_button 0
  fill 100 40 "$STOCK"
  wait_for 60 "the ask in the price field" area_has_detail $((FORM_X + 70)) $((FORM_Y + 84)) 120 14
  [[ "$1" == - ]] || fill 100 91 "$1"
  fill 100 188 "$2"
  shot "$3-form"
  local known
  known=$(terminal_windows)
  form_click 185 211
  answer_box known Return "the order's confirmation" "$3-confirm"
  answer_box known Return "the order's outcome" "$3-outcome"
}


step "quotes"
# The quote table in front, so that no page window lies over the trade window.
show_quote_table
shot quotes

step "open"
open_trade_login
shot login

step "sign-in"
type_trade_login 135790
shot typed
keys Return
wait_for 30 "the trade login to close after signing in" window_gone "$LOGIN"
trade_geometry
wait_for 60 "the trade window along the bottom" area_has_detail "$PANEL_X" "$TRADE_TOP" $((MAIN_W - 200)) "$TRADE_H"
shot holdings-before

step "before"
tree_item 6
wait_for 30 "today's orders" area_has_detail "$PANEL_X" $((TRADE_TOP + 60)) 500 20
orders=$(rows_shown)
strip_button 4
wait_for 30 "the holdings" area_has_detail "$PANEL_X" $((TRADE_TOP + 60)) 500 20
holdings=$(rows_shown)
log "today's orders: $orders rows, holdings: $holdings rows"

step "buy-at-ask"
# The market moves while the order is confirmed: a limit above the ask
# (within the day's upper limit of 8.45) fills at the ask.
place_order 8.40 100 buy

step "orders-and-holdings"
tree_item 6
wait_for 30 "the buy in today's orders" rows_are $((orders + 1))
shot today-orders
strip_button 4
wait_for 30 "the stock in the holdings" rows_are $((holdings + 1))
shot holdings

step "limit-far-below"
# The demo account has open orders of its own: the new one comes last.
strip_button 2
wait_for 30 "the open orders under 撤单" area_has_detail "$PANEL_X" $((TRADE_TOP + 60)) 500 20
open=$(rows_shown)
place_order 7.00 100 limit
strip_button 2
wait_for 30 "the limit order open under 撤单" rows_are $((open + 1))
shot open-order

step "cancel"
click $((PANEL_X + 100)) $((TRADE_TOP + 89 + 18 * open))
shot chosen
known=$(terminal_windows)
click $((PANEL_X + MAIN_W - 200 - 165)) $((PANEL_Y + 30 + 14))
answer_box known Return "the cancellation's outcome" cancelled
wait_for 30 "the limit order gone from the open orders" rows_are "$open"
shot cancelled-list

step "log-out"
click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
wait_for 30 "the trade window to close" area_is_dark "$PANEL_X" $((TRADE_TOP + 40)) $((MAIN_W - 200)) 200
shot logged-out
# Logged out: 交易 asks for the trade login again.
before=$(terminal_windows)
read -r mx my < <(menu_center 交易)
click_in "$MAIN" "$mx" "$my"
wait_for 60 "the trade login after logging out" new_window "$before"
LOGIN=$NEW
shot login-again
keys Escape
wait_for 30 "the trade login to close" window_gone "$LOGIN"
