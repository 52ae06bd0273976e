# The trade window's pages as a user goes from one to the next: the funds
# line (between the tool strip and the holdings table) shows its one line of
# text on the band's light colour and nothing else, on first opening and
# after the buy form; the navigation list has a scroll bar for the rows it
# cannot show, and one click on the row its bottom cuts opens that item. The
# close button logs out at the end, so the next journey starts without it.
#
# The trade window lies along the bottom of the main window, 280 pixels high
# above the 20-pixel status bar: a 3-pixel splitter, the navigation list
# (200 pixels wide, its tree from 30 pixels down) and the panel right of it
# with its 30-pixel tool strip (买入 卖出 撤单 成交 持仓 转账 刷新 from x 5,
# 56 pixels apart) over the page. The funds line is the query page's first
# 25 rows from 2 down; its text starts at the page's left edge.

source "$STAGE_LIB/trade-login.sh"

TRADE_H=280

trade_geometry() {
  main_window
  TRADE_TOP=$((CLIENT_Y + CLIENT_H - 20 - TRADE_H - 1))
  PANEL_X=$((CLIENT_X + 200))
  PANEL_W=$((CLIENT_W - 200))
  PANEL_Y=$((TRADE_TOP + 3))
  PAGE_Y=$((PANEL_Y + 30))
}

strip_button() { click $((PANEL_X + 5 + 56 * $1 + 25)) $((PANEL_Y + 14)); }


# The funds line: the band's light colour with one line of text that ends
# before the middle of the page; nothing of what lay there before.
funds_line() { one_light_line "$PANEL_X" $((PAGE_Y + 2)) "$PANEL_W" 25 && funds_line_ends; }
funds_line_ends() { ! area_has_text $((PANEL_X + PANEL_W / 2)) $((PAGE_Y + 2)) $((PANEL_W / 2)) 25; }

step "quotes"
show_quote_table

step "sign-in"
sign_in_trade

step "funds-line"
# Opened on the funds and holdings: the line over the quote table that lay
# there.
wait_for 60 "the funds line, clean, over the holdings" funds_line
shot funds

step "funds-after-buy-form"
strip_button 0
wait_for 30 "the buy form" area_has_text "$PANEL_X" "$PAGE_Y" 440 100
shot buy-form
strip_button 4
wait_for 60 "the funds line, clean, after the buy form" funds_line
shot funds-after-buy-form

step "navigation"
# The list (from 30 pixels below the trade window's top plus the splitter, a
# one-pixel border, rows 18 pixels apart) shows 交易列表 … 查询's seven pages,
# 银证业务 and, cut by the bottom, 修改密码: a scroll bar along its right
# edge; one click on the visible part of 修改密码 opens the password page
# (no table right of its fields).
TREE_Y=$((TRADE_TOP + 3 + 30 + 1))
TREE_BOTTOM=$((TRADE_TOP + TRADE_H - 1))
area_has_detail $((CLIENT_X + 184)) "$TREE_Y" 12 $((TREE_BOTTOM - TREE_Y)) || die "no scroll bar along the list's right edge"
# The names' rows as the screen shows them: runs of pixel rows with text in
# the names' column (right of the tree's lines and icons, left of the scroll
# bar), "first last" from the list's top. The fourteenth, 修改密码, runs
# into the list's bottom edge.
name_rows() {
  local h=$((TREE_BOTTOM - TREE_Y))
  screen_area $((CLIENT_X + 62)) "$TREE_Y" 118 "$h" | convert miff:- -colorspace gray -crop 118x1 \
    -format '%[fx:int(255*(maxima-minima)+0.5)]\n' info: |
    awk '$1 >= 48 { if (NR - 1 != last + 1 && started) print first, last; if (NR - 1 != last + 1 || !started) first = NR - 1; started = 1; last = NR - 1 }
         END { if (started) print first, last }'
}
rows=$(name_rows)
(($(wc -l <<<"$rows") == 14)) || die "the list shows $(wc -l <<<"$rows") rows of names, not 交易列表 … 修改密码: $(tr '\n' ';' <<<"$rows")"
read -r _ cut_end < <(tail -n1 <<<"$rows")
((cut_end >= TREE_BOTTOM - TREE_Y - 2)) || die "修改密码 (its text ends $((TREE_BOTTOM - TREE_Y - 1 - cut_end)) pixels above the list's bottom) is not cut by it"
page_is_table() { area_has_text $((PANEL_X + 420)) $((PAGE_Y + 10)) 600 150; }
page_is_no_table() { ! page_is_table; }
page_is_table || die "the holdings table right of the funds line is missing"
click $((CLIENT_X + 75)) $(((TREE_Y + 13 * 18 + TREE_BOTTOM) / 2))
wait_for 30 "the password page after one click on the half-shown 修改密码" page_is_no_table
shot password-page

step "log-out"
click $((PANEL_X + PANEL_W - 18)) $((PANEL_Y + 15))
wait_for 30 "the trade window to close" area_is_dark "$PANEL_X" $((TRADE_TOP + 40)) "$PANEL_W" 200
shot logged-out
