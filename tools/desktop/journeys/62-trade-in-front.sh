# The trade login's refusal is seen: a wrong trade password gives the box
# "账号或密码错误" in front of the trade login, on the screen's pixels (not
# hidden beneath it), and the login stays for another try. Signed in, the
# trade window along the bottom of the main window stays whole when a web
# tab is chosen: the page ends at its top.
#
# The trade window (as 61-trade-window.sh): 280 pixels high above the
# 20-pixel status bar, the navigation list 200 pixels wide on its left, the
# panel's 30-pixel tool strip at its top, the close button at its right end.

source "$STAGE_LIB/trade-login.sh"


# The parts of the trade window that do not move with the market: the
# navigation list and the tool strip.
save_trade_faces() {
  region_save "$MAIN_X" "$PANEL_Y" 200 $((TRADE_H - 3)) "$1-list.png"
  region_save "$PANEL_X" "$PANEL_Y" $((MAIN_W - 200 - 60)) 30 "$1-strip.png"
}
trade_whole() {
  save_trade_faces "$WORK_DIR/trade-now"
  regions_alike "$WORK_DIR/trade-shown-list.png" "$WORK_DIR/trade-now-list.png" 200 &&
    regions_alike "$WORK_DIR/trade-shown-strip.png" "$WORK_DIR/trade-now-strip.png" 200
}
trade_gone() { ! trade_whole; }

# chosen_tab: the index of the chosen tab (the brightest of the tab bar's
# tabs after the narrow 首页 one).
chosen_tab() {
  local i r g b sd best=0 lightest=-1
  for i in 1 2 3 4 5 6 7 8; do
    read -r r g b sd < <(region_stats $((CLIENT_X + $(tab_left "$i") + 10)) $((CLIENT_Y + TAB_BAR_TOP + 4)) 60 24)
    if ((r + g + b > lightest)); then lightest=$((r + g + b)) best=$i; fi
  done
  echo "$best"
}

step "quotes"
show_quote_table

step "refused"
open_trade_login
type_trade_login 999999
shot typed
grab_screen "$WORK_DIR/login-typed.png"
known=$(terminal_windows)
keys Return
wait_for 30 "the refusal's box" new_window "$known"
BOX=$NEW
read -r bx by bw bh < <(geometry "$BOX")
log "box $BOX at $bx,$by ${bw}x$bh over the login at $lx,$ly ${lw}x$lh"
convert "$WORK_DIR/login-typed.png" -crop "${bw}x${bh}+${bx}+${by}" +repage "$WORK_DIR/under-box.png"
box_in_front() {
  region_save "$bx" "$by" "$bw" "$bh" "$WORK_DIR/box-now.png" &&
    ! regions_alike "$WORK_DIR/under-box.png" "$WORK_DIR/box-now.png" 400 &&
    area_has_text "$bx" "$by" "$bw" "$bh"
}
wait_for 30 "the box on the screen, in front of the trade login" box_in_front
shot refused
keys Return
wait_for 30 "the box to close" window_gone "$BOX"
viewable "$LOGIN" || die "the trade login closed with the refusal's box"
shot login-stays
keys Escape
wait_for 30 "the trade login to close" window_gone "$LOGIN"

step "sign-in"
sign_in_trade
wait_for 60 "the trade window along the bottom" area_has_detail "$PANEL_X" "$TRADE_TOP" $((MAIN_W - 200)) "$TRADE_H"
save_trade_faces "$WORK_DIR/trade-shown"
shot trade-on-quotes

step "web-tab"
base=$(brisel_pids | wc -l)
open_menu 资讯
choose_item 0 2   # 财经要闻
wait_for 60 "a page process for 财经要闻" brisel_count_is $((base + 1))
wait_for 60 "the 财经要闻 page inside the page area" page_shown
((PAGE_Y + PAGE_H <= TRADE_TOP + 1)) || die "the web tab reaches row $((PAGE_Y + PAGE_H)), below the trade window's top ($TRADE_TOP)"
wait_for 30 "the 财经要闻 page's pixels above the trade window" \
  area_has_text $((PAGE_X + 2)) $((PAGE_Y + 2)) $((PAGE_W - 4)) $((TRADE_TOP - PAGE_Y - 4))
wait_for 30 "the trade window whole over the web tab" trade_whole
shot trade-on-web-tab

step "close"
close_tab "$(chosen_tab)"
wait_for 30 "财经要闻's page process to end" brisel_count_is "$base"
wait_for 30 "the trade window whole after the tab closed" trade_whole
click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
wait_for 30 "the trade window to close" trade_gone
shot closed
