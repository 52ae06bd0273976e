# 系统设置 → 数据管理中心 (the day-bar download) opens its dialog, and 取消
# (Esc) closes it again. The system menu the terminal builds: 选择最优行情主站,
# 数据管理中心, 数据修正, 自选股导入, 修改密码 (the demo menu has it), 版本信息, 退出.

step "quotes"
# The quote table in front, so that no page window lies over the menus.
show_quote_table

step "menu"
# The drop-down menu is the window that appears (the message notice at the
# bottom right may be up as well).
open_system_menu
((POPUP_H > 6 * 18)) || die "the system menu (${POPUP_W}x$POPUP_H) is too low for its seven items"
shot menu
log "menu $POPUP at $POPUP_X,$POPUP_Y ${POPUP_W}x$POPUP_H"
before=$(terminal_windows)
choose_item 1 7

step "dialog"
wait_for 60 "the 数据管理中心 dialog" new_window "$before"
dialog=$NEW
read -r dx dy dw dh < <(geometry "$dialog")
log "数据管理中心 $dialog at $dx,$dy ${dw}x$dh"
((dw > 200 && dh > 150)) || die "the window that opened (${dw}x$dh) is no 数据管理中心 dialog"
(wait_for 5 "the dialog's face" area_has_detail "$dx" "$dy" "$dw" "$dh") 2>/dev/null ||
  log "the dialog shows nothing after 5 s"
shot data-center

step "cancel"
keys Escape
wait_for 30 "the dialog to close" window_gone "$dialog"
shot closed
