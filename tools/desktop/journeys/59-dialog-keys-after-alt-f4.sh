# A pop-up closed by the window manager on Alt+F4 leaves no Alt held: 首页 →
# 查看公告 opens the 公告 pop-up, the window manager activates it, and Alt+F4
# closes it (the release of Alt never reaches the pop-up, which is gone).
# Then 系统设置 → 版本信息 closes on Esc, and opened again closes on Enter,
# with no lone Alt press in between: the terminal took Alt as up once one of
# its windows got the keyboard.

# notice_link: the place of 查看公告 on the home page, the one link at the
# page's left margin (the links' blue); sets LINK_X and LINK_Y.
notice_link() {
  local box w h x y
  box=$(screen_area $((PAGE_X + 10)) "$PAGE_Y" 80 "$PAGE_H" |
    convert miff:- -fuzz 12% -fill white -opaque '#5ab4ff' -fill black +opaque white -format '%@' info:) || return 1
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  ((w >= 20 && w < 80 && h >= 8 && h <= 24)) || return 1
  LINK_X=$((PAGE_X + 10 + x + w / 2)) LINK_Y=$((PAGE_Y + y + h / 2))
}

# about_box KEY: 系统设置 → 版本信息 opens the about box, and KEY closes it.
about_box() {
  local n box before bx by bw bh
  open_system_menu
  # The menu's items share its height (25 pixels each); 版本信息 is the one
  # before the last (退出).
  n=$((POPUP_H / 25))
  ((n >= 2)) || die "the 系统设置 menu holds $n items"
  before=$(terminal_windows | grep -vx "$POPUP")
  choose_item $((n - 2)) "$n"
  wait_for 30 "the about box" new_window "$before"
  box=$NEW
  wait_for 30 "the about box to have the keyboard" keyboard_on "$box"
  read -r bx by bw bh < <(geometry "$box")
  wait_for 30 "the about box's pixels" area_has_text "$bx" "$by" "$bw" "$bh"
  shot "about-before-$1"
  keys "$1"
  box_gone() { ! viewable "$box"; }
  wait_for 30 "the about box to close on $1 (Alt held by the terminal would make it a system key)" box_gone
}

step "notice"
wait_for 60 "the home page inside the page area" page_shown
wait_for 30 "the home page's pixels" page_has_text
wait_for 30 "the link 查看公告 on the home page" notice_link
before=$(terminal_windows)
click "$LINK_X" "$LINK_Y"
wait_for 60 "the 公告 pop-up" new_window "$before"
notice=$NEW
read -r nx ny nw nh < <(geometry "$notice")
wait_for 60 "the 公告 page's pixels" area_has_text $((nx + 2)) $((ny + 2)) $((nw - 4)) $((nh - 4))
# The window manager activates the pop-up: its frame's window (the
# terminal's) has the keyboard, not the page inside it.
wmctrl -i -a "$notice"
wait_for 30 "the 公告 pop-up to have the keyboard" keyboard_on "$notice"
shot notice

step "alt-f4"
keys alt+F4
wait_for 30 "the 公告 pop-up to close on Alt+F4" window_gone "$notice"
shot closed

step "about-esc"
about_box Escape

step "about-enter"
about_box Return
shot after
