# The trade window's place along the bottom of the main window: where a new
# one lies (trade_geometry), where one lies as the screen shows it whatever its
# height (trade_found, strip_top), whether one is docked or gone, dragging its
# strip, and logging out one left docked. Sourced by stage.sh: the restore
# before each journey needs it. Signing in to it is in trade-login.sh.
#
# Needs: wait_for, log (core.sh); screen_area, area_is_light, area_is_dark,
# shot (pictures.sh); click (input.sh); main_window and its MAIN_* and
# CLIENT_* (terminal.sh).

# trade_geometry: the trade window along the bottom of the main window, 280
# pixels high (TRADE_H, its height at a new login) above the 20-pixel status
# bar: its top (TRADE_TOP), the panel right of the 200-pixel navigation list
# (PANEL_X, PANEL_Y) and the page below the panel's 30-pixel tool strip
# (FORM_X, FORM_Y).
TRADE_H=280
trade_geometry() {
  main_window
  TRADE_H=280
  TRADE_TOP=$((MAIN_Y + MAIN_H - 20 - TRADE_H - 1))
  trade_places
}
trade_places() {
  PANEL_X=$((MAIN_X + 200))
  PANEL_Y=$((TRADE_TOP + 3))
  FORM_X=$PANEL_X
  FORM_Y=$((PANEL_Y + 30))
}

# trade_found: the same for the trade window as the screen shows it, whatever
# its height: its top where its strip is (strip_top), its bottom on the
# status bar's top line, 21 rows above the bottom of the main window's client
# area; fails when no strip shows.
trade_found() {
  main_window
  local top
  top=$(strip_top) || return 1
  TRADE_TOP=$top
  TRADE_H=$((CLIENT_Y + CLIENT_H - 21 - top))
  trade_places
}

# strip_top: the screen row of the trade window's top, found by the strip's
# two #C0C0C0 lines under it (its first line, #DEDEDE, lies under the last
# row of the page above) down a column of the main window; fails without.
strip_top() {
  local row
  row=$(screen_area $((CLIENT_X + 120)) "$CLIENT_Y" 1 "$CLIENT_H" | convert miff:- txt:- | awk -F'[,:]' '
    NR > 1 { n = split($0, part, "#"); colour[$2] = substr(part[n], 1, 6) }
    END {
      for (y = 0; (y + 3) in colour; y++)
        if (colour[y] != "C0C0C0" && colour[y + 1] == "C0C0C0" && colour[y + 2] == "C0C0C0" &&
            colour[y + 3] != "C0C0C0") { print y; exit }
    }')
  [[ -n "$row" ]] || return 1
  echo $((CLIENT_Y + row))
}

# trade_docked: the trade window lies along the bottom of the main window,
# its top where its strip shows (trade_found): its navigation list and its
# tool strip in their light colours, where the page area otherwise shows the
# terminal's dark colours or a page of them.
trade_docked() {
  trade_found || return 1
  area_is_light $((MAIN_X + 8)) $((PANEL_Y + 34)) 140 $((TRADE_H - 50)) &&
    area_is_light "$PANEL_X" "$PANEL_Y" $((MAIN_W - 200 - 80)) 28
}
# trade_gone: no trade window's strip on the screen, and where the window lay
# (trade_found or trade_geometry last), the dark colours of the page area
# (the home page's, once 首页 is chosen).
trade_gone() { ! strip_top && area_is_dark $((MAIN_X + 8)) $((PANEL_Y + 34)) 140 $((TRADE_H - 50)); }

# log_out_trade_window: a trade window still docked along the bottom of the
# main window (a trade journey that failed before its log-out), whatever its
# height, is logged out by its close button, as a user does, and its place
# left to the page area.
log_out_trade_window() {
  trade_docked || return 0
  log "logging the trade window out (from row $TRADE_TOP, $TRADE_H pixels high)"
  shot trade-window-left
  click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
  wait_for 30 "the trade window to close" trade_gone
}

# drag_strip FROM TO: presses on the trade window's strip at row FROM and
# drags to row TO in five quick steps, as a hand flicks it, then releases.
drag_strip() {
  local x=$((CLIENT_X + 300)) i
  xdotool mousemove "$x" "$1" mousedown 1
  for i in 1 2 3 4 5; do xdotool mousemove "$x" $(($1 + ($2 - $1) * i / 5)); done
  xdotool mouseup 1
}
