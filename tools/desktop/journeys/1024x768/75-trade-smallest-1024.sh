# On a 1024 x 768 screen the trade window's strip dragged down to the
# screen's last row, over the status bar, stops at the window's smallest
# height: the strip, the tool strip with its close button and the holdings
# list's header with its first rows stay on the screen, and the close button
# logs out.

source "$STAGE_LIB/trade-login.sh"

step "sign-in"
sign_in_trade_on_quotes
top=$STRIP
log "the trade window from row $top, $TRADE_H pixels high"
shot before

step "drag-down"
read -r screen_h < <(xwininfo -root | awk '/^ *Height:/ { print $NF }')
drag_strip $((top + 1)) $((screen_h - 1))
# strip_settled: the strip lower than before and seen at the same row twice
# in a row (each look reads the screen, slow on a loaded machine: the wait
# allows several).
last_row=""
strip_settled() {
  local row
  row=$(strip_top) || return 1
  ((row > top)) || return 1
  [[ "$row" == "$last_row" ]] && return 0
  last_row=$row
  return 1
}
wait_for 30 "the strip to stop lower (seen at $(strip_top))" strip_settled
trade_found || die "the trade window's strip is gone from the screen"
log "the trade window at its smallest: from row $TRADE_TOP, $TRADE_H pixels high"
((TRADE_TOP + 3 + 30 <= screen_h)) || die "the tool strip (rows $((TRADE_TOP + 3)) to $((TRADE_TOP + 33))) leaves the screen"
((TRADE_H >= 3 + 30 + 30 + 3 * 16)) || die "the trade window is only $TRADE_H pixels high"
# The close button's picture at the tool strip's right end, on the screen.
area_has_detail $((MAIN_X + MAIN_W - 30)) $((PANEL_Y + 2)) 25 26 || die "no close button at the tool strip's right end"
# The holdings list's header under the page's band, with its captions.
area_has_text "$PANEL_X" $((FORM_Y + 30)) 400 24 || die "no header of the holdings list under the band"
shot smallest

step "log-out"
click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
wait_for 30 "the trade window to close" trade_gone
shot closed
