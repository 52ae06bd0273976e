# A pop-up page takes typed text: 系统设置 → 修改密码 opens the brokerage's
# pwd.html in a pop-up page; a click in a field gives the page the keyboard,
# the typed passwords go into the form, Esc typed in a field stays with the
# page, and 确定 sends them to the brokerage, whose page answers with one
# line (the demo keeps its passwords). After a click outside the text, Esc
# closes the pop-up, which is the way out without a window manager (no
# frame, no close box), and the keyboard comes back to the terminal.

# The form as the brokerage lays it out in the 350 x 250 pop-up: the two
# fields right of their labels under the heading, 确定 below them.
OLD_FIELD="155 65" NEW_FIELD="155 86" OK_BUTTON="37 110"
form_click() { click $((px + $1)) $((py + $2)); }

step "open"
show_quote_table
BEFORE=$(terminal_windows)
open_menu 系统设置
choose_item 4 7
wait_for 60 "the 修改密码 pop-up page" new_window "$BEFORE"
popup=$NEW
read -r px py pw ph < <(geometry "$popup")
((pw == 350 && ph == 250)) || die "the pop-up page is ${pw}x$ph"
wait_for 30 "the form's pixels" area_has_text $((px + 10)) $((py + 40)) 200 80
shot form

step "type"
# shellcheck disable=SC2086
form_click $OLD_FIELD
wait_for 30 "the page to have the keyboard" keyboard_in_page
# The keys go to the page wherever the pointer is.
xdotool mousemove $((px + pw / 2)) $((py + ph - 20))
type_text old1
# shellcheck disable=SC2086
form_click $NEW_FIELD
type_text new2
shot typed

step "esc-in-a-field"
# The keyboard is in the new password's field.
keys Escape

step "send"
# shellcheck disable=SC2086
form_click $OK_BUTTON
# The page keeps the key: the pop-up stays (looked at after this click, by
# which time a close would have shown).
viewable "$popup" || die "Esc in a text field closed the pop-up page"
sent() { grep -q 'GET /pwd.html?old=old1&new=new2 ' "$WORK_DIR/simbroker.log"; }
wait_for 60 "the brokerage to receive the typed passwords" sent
wait_for 60 "the page's answer: one line in place of the form" one_line $((px + 2)) $((py + 2)) $((pw - 4)) $((ph - 4))
shot answer

step "close"
# Outside the text: the page's empty lower right.
form_click $((pw - 40)) $((ph - 30))
keys Escape
popup_gone() { ! viewable "$popup"; }
wait_for 30 "the pop-up page to close on Esc" popup_gone
wait_for 30 "the keyboard back with the terminal" keyboard_in_terminal
shot closed
