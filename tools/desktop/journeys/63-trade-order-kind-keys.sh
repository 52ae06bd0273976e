# 委托方式 of the buy form chosen by the keys: a click on its drop button
# drops the order kinds, ↓ chooses the next one and Enter closes the list:
# the list is gone from the screen (no window of it, and none of its
# highlighted row where it lay) and the field shows the new kind. Dropped
# again, ↓ and Esc close it keeping the kind ↓ chose. The close button logs
# out at the end.
#
# The trade window (as 61-trade-window.sh): 280 pixels high above the
# 20-pixel status bar, the panel right of the 200-pixel navigation list with
# its 30-pixel tool strip (买入 first) over the order form. In the form the
# code field lies at 100, 40 and the order kinds' field from 65 to 215 at
# 63 … 83, its drop button at its right end; a stock of Shenzhen (000157)
# gives six kinds, 限价委托 first.

source "$STAGE_LIB/trade-login.sh"

STOCK=000157
HIGHLIGHT='#3399FF'  # the chosen row of a dropped list

strip_button() { click $((PANEL_X + 5 + 56 * $1 + 25)) $((PANEL_Y + 14)); }
form_click() { click $((FORM_X + $1)) $((FORM_Y + $2)); }

# kind_field_hash: a digest of the order kinds' field as the screen shows it.
kind_field_hash() { region_hash $((FORM_X + 67)) $((FORM_Y + 65)) 130 16; }
kind_field_changed() { [[ "$(kind_field_hash)" != "$1" ]]; }

# drop_kinds NAME: the drop button clicked; waits for the list (POPUP and
# POPUP_X/Y/W/H) with its chosen row drawn, and takes a picture.
drop_kinds() {
  mark_popups
  form_click 207 73
  wait_for 30 "the order kinds' list under the field" popup_shown
  read -r POPUP_X POPUP_Y POPUP_W POPUP_H < <(geometry "$POPUP")
  log "the list $POPUP at $POPUP_X,$POPUP_Y ${POPUP_W}x$POPUP_H"
  wait_for 30 "the chosen row of the dropped list" list_rows_drawn
  shot "$1"
}
list_rows_drawn() { (($(highlight_pixels) > 50)); }

# highlight_pixels: how many pixels where the list lies (or lay) are within
# 12% of the highlight (the form's light background is not).
highlight_pixels() {
  screen_area "$POPUP_X" "$POPUP_Y" "$POPUP_W" "$POPUP_H" | convert miff:- -fuzz 12% -fill black +opaque "$HIGHLIGHT" \
    -fill white -opaque "$HIGHLIGHT" -format '%[fx:int(mean*w*h+0.5)]\n' info:
}

# list_gone: no window of the list, and where it lay no row of it.
list_gone() { no_popup && (($(highlight_pixels) == 0)); }

step "quotes"
show_quote_table

step "sign-in"
sign_in_trade
wait_for 60 "the trade window along the bottom" area_has_detail "$PANEL_X" "$TRADE_TOP" $((MAIN_W - 200)) "$TRADE_H"

step "buy-form"
strip_button 0
form_click 100 40
keys End shift+Home BackSpace
type_text "$STOCK"
wait_for 60 "the ask in the price field" area_has_detail $((FORM_X + 70)) $((FORM_Y + 84)) 120 14
limit=$(kind_field_hash)
shot buy-form

step "down-enter"
drop_kinds dropped
keys Down
keys Return
wait_for 10 "the list gone from the screen after ↓ and Enter" list_gone
wait_for 10 "the next kind in the field" kind_field_changed "$limit"
shot chosen-by-enter
chosen=$(kind_field_hash)

step "down-esc"
drop_kinds dropped-again
keys Down
keys Escape
wait_for 10 "the list gone from the screen after ↓ and Esc" list_gone
wait_for 10 "the kind ↓ chose kept in the field" kind_field_changed "$chosen"
shot kept-by-esc

step "log-out"
click $((MAIN_X + MAIN_W - 18)) $((PANEL_Y + 15))
wait_for 30 "the trade window to close" area_is_dark "$PANEL_X" $((TRADE_TOP + 40)) $((MAIN_W - 200)) 200
shot logged-out
