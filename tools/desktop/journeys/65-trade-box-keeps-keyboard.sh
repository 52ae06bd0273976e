# The keyboard stays with a box while the window it keeps disabled is
# clicked: a wrong trade password gives the box "账号或密码错误" over the
# trade login; a click on the login's background, or on its caption (the
# window manager's frame when it has one, else the top of its picture),
# then Enter answers the box, and the login stays for another try. Signed
# in, four fast clicks on 下一页 of the open orders (one page) give the box
# "没有下一页！" once; Enter answers it and no other box follows. The close
# button logs out at the end.
#
# The trade window (as 61-trade-window.sh): 280 pixels high above the
# 20-pixel status bar, the panel right of the 200-pixel navigation list with
# its 30-pixel tool strip; the open orders' page has 撤单, 上一页 and 下一页
# (60 pixels wide, 65 apart) at the right end of its band, 2 pixels down.

source "$STAGE_LIB/trade-login.sh"

strip_button() { click $((PANEL_X + 5 + 56 * $1 + 25)) $((PANEL_Y + 14)); }

# enter_answers WHAT: Enter closes the box, whatever window the click left
# the screen's focus on; the login stays.
enter_answers() {
  shot "$1"
  keys Return
  wait_for 30 "Enter to close the box after the click on $1" window_gone "$BOX"
  viewable "$LOGIN" || die "the trade login closed with the refusal's box"
}

# frame_top WID: the height of the window manager's frame above the window
# (its title bar; 0 without a frame or with an undecorated one).
frame_top() {
  local frame
  frame=$(tree_lines | awk -v id="$1" '{ par[$2] = $3 } END { p = id; while (par[p] != "root" && par[p] != "") p = par[p]; print p }')
  local fx fy fw fh wx wy ww wh
  read -r fx fy fw fh < <(geometry "$frame") || { echo 0; return; }
  read -r wx wy ww wh < <(geometry "$1") || { echo 0; return; }
  echo $((wy - fy))
}

step "quotes"
show_quote_table

step "background"
refused_box
# Left of the labels, below the picture's title.
read -r px py < <(login_point 20 150)
click "$px" "$py"
enter_answers background
keys Escape
wait_for 30 "the trade login to close" window_gone "$LOGIN"

step "caption"
refused_box
top=$(frame_top "$LOGIN")
if ((top > 4)); then
  log "the login's frame has a title bar of $top pixels: clicked there"
  click $((lx + lw / 3)) $((ly - top / 2))
else
  read -r px py < <(login_point 160 8)
  click "$px" "$py"
fi
enter_answers caption
keys Escape
wait_for 30 "the trade login to close" window_gone "$LOGIN"

step "sign-in"
sign_in_trade
wait_for 60 "the trade window along the bottom" area_has_detail "$PANEL_X" "$TRADE_TOP" $((MAIN_W - 200)) "$TRADE_H"

step "next-page"
strip_button 2
wait_for 30 "the open orders under 撤单" area_has_detail "$PANEL_X" $((TRADE_TOP + 60)) 500 20
shot open-orders
known=$(terminal_windows)
# 下一页: 65 pixels from the page's right end, 60 wide, in the band.
xdotool mousemove $((PANEL_X + MAIN_W - 200 - 35)) $((PANEL_Y + 30 + 14)) click --repeat 4 --delay 80 1
wait_for 60 "the box 没有下一页！" new_window "$known"
BOX=$NEW
read -r bx by bw bh < <(geometry "$BOX")
wait_for 30 "the text of the box on the screen" area_has_text "$bx" "$by" "$bw" "$bh"
shot no-next-page
keys Return
wait_for 30 "Enter to close the box after four clicks on 下一页" window_gone "$BOX"
no_other_window || die "another window stays open after the box: $(other_windows | tr '\n' ' ')"

step "log-out"
click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
wait_for 30 "the trade window to close" area_is_dark "$PANEL_X" $((TRADE_TOP + 40)) $((MAIN_W - 200)) 200
shot logged-out
