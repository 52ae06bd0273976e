# 系统设置's questions answered from the keyboard, with a window manager and
# without one: 退出's "是否退出系统？" and 数据修正's "是否修复数据字典?"
# take Esc as 取消 (nothing happens), and 数据修正's takes Enter as 确定: the
# repair runs in its dialog and ends with a box of its own (opened from the
# dialog's timer or the server's reply), which Enter closes with the dialog.
# Each box has the keyboard as it shows, though a click had given it to the
# home page; once it is gone the keyboard is back with the terminal (or the
# page) and digits typed open the keyboard search. 退出 answered with Enter
# ends the terminal: 98-exit-and-network-options.sh.
#
# The system menu the terminal builds (seven items with the demo's menu):
# 选择最优行情主站, 数据管理中心, 数据修正, 自选股导入, 修改密码, 版本信息, 退出.

# ask ITEM NAME: 系统设置's item ITEM (from 0, of 7) and its box (BOX, at bx
# by bw bh), its text on the screen and the keyboard on it.
ask() {
  open_system_menu
  ((POPUP_H > 6 * 18)) || die "the system menu (${POPUP_W}x$POPUP_H) is too low for its seven items"
  local known
  known=$(terminal_windows)
  choose_item "$1" 7
  box_with_keyboard "$known" "the box of $2" "$2"
}

# keys_act WHAT: the keyboard is back with the terminal or its page, and
# digits typed open the keyboard search, which Esc closes.
keys_act() {
  keyboard_back() { keyboard_in_terminal || keyboard_in_page; }
  wait_for 30 "the keyboard back with the terminal after $1" keyboard_back
  mark_popups
  type_text 600
  wait_for 30 "the keyboard search for 600 typed after $1" popup_shown
  shot "search-after-$1"
  keys Escape
  wait_for 30 "the keyboard search to close" no_popup
}

step "exit-esc"
home_page_has_keyboard
ask 6 exit-question
keys Escape
wait_for 30 "Esc to close 是否退出系统？" window_gone "$BOX"
no_other_window || die "a window stays open after Esc on 是否退出系统？: $(other_windows | tr '\n' ' ')"
keys_act exit-esc

step "repair-esc"
home_page_has_keyboard
ask 2 repair-question
keys Escape
wait_for 30 "Esc to close 是否修复数据字典?" window_gone "$BOX"
no_other_window || die "the repair runs after Esc on 是否修复数据字典?: $(other_windows | tr '\n' ' ')"
keys_act repair-esc

step "repair-enter"
home_page_has_keyboard
ask 2 repair-question-again
known=$(terminal_windows)
keys Return
wait_for 30 "Enter to close 是否修复数据字典?" window_gone "$BOX"
# The dialog (317 x 42 units: wide and low), then the box that ends the
# repair; on a quick machine both may be there at the first look.
repair_dialog() {
  local id x y w h
  dialog=""
  for id in $(terminal_windows); do
    grep -qx "$id" <<<"$known" && continue
    read -r x y w h < <(geometry "$id") || continue
    ((w > 300 && h < 150)) && dialog=$id
  done
  [[ -n "$dialog" ]]
}
wait_for 60 "the 数据修正 dialog" repair_dialog
read -r dx dy dw dh < <(geometry "$dialog")
log "数据修正 $dialog at $dx,$dy ${dw}x$dh"
shot repair-dialog
known=$(printf '%s\n%s' "$known" "$dialog")
box_with_keyboard "$known" "the repair's last box" repair-done
keys Return
wait_for 30 "Enter to close the repair's last box" window_gone "$BOX"
wait_for 30 "the 数据修正 dialog to close with it" window_gone "$dialog"
no_other_window || die "a window stays open after the repair: $(other_windows | tr '\n' ' ')"
keys_act repair-enter
