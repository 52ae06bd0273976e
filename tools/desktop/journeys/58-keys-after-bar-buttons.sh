# The keys typed after a click on the bar's own buttons act as after a click
# on the page: on the quote table with row 2 chosen, after ‹ and ›, and
# after maximise twice (the window restored, then maximised again), ↓ moves
# the chosen row without a click in between, and 600 typed opens the
# keyboard search showing what 600 typed on the table shows; Esc closes it.
# The keys come in each order a hand gives them (on ‹; the others share its
# handling): typed right behind the click (in the queue before the terminal
# took the click), while the button is held, and after the click. At the
# end a click on the table, and ↓ moves the row.

# search_shows_600: the keyboard search (POPUP) shows what it showed for 600
# typed on the table (its reference picture, wherever it stands).
search_shows_600() {
  read -r sx sy sw sh < <(geometry "$POPUP") || return 1
  region_save "$sx" "$sy" "$sw" "$sh" "$looks/now.png"
  regions_alike "$looks/now.png" "$looks/reference.png"
}

# search_closes WHAT: the keyboard search shows 600; Esc closes it.
search_closes() {
  wait_for 30 "the keyboard search for 600 typed $1" popup_shown
  wait_for 30 "the keyboard search to show 600 typed $1 as when typed on the table" search_shows_600
  keys Escape
  wait_for 30 "the keyboard search to close on Esc ($1)" no_popup
}

# at_button NAME: the middle of a caption button of the bar on the screen
# ("X Y"), its right end measured from the client's right edge.
at_button() {
  local right
  case $1 in
    back) right=146 ;;
    forward) right=115 ;;
    maximise) right=47 ;;
  esac
  echo $((CLIENT_X + CLIENT_W - right)) $((CLIENT_Y + BAR_HEIGHT / 2))
}

# click_with_keys NAME ORDER [SETTLED...]: one click on the button with the
# keys in one order: "behind" (600 typed right behind the click, then ↓),
# "held" (↓ while the button is held, then 600) or "after" (↓ and 600 each
# on its own after the click). SETTLED, when given, is what the click does
# on the screen (the window restored or maximised): waited for before the
# rows are looked at again. Each time ↓ moves the chosen row down and the
# search shows 600.
click_with_keys() {
  local name=$1 order=$2 x y before; shift 2
  read -r x y < <(at_button "$name")
  before=$(selected_row_y) || die "no chosen row on the quote table before a click on $name"
  mark_popups
  case $order in
    behind) xdotool mousemove "$x" "$y" click 1 type --delay 60 -- 600 ;;
    held) xdotool mousemove "$x" "$y" mousedown 1 key Down mouseup 1 ;;
    after) click "$x" "$y" ;;
  esac
  [[ $order == behind ]] && wait_for 30 "the keyboard search for 600 typed right behind a click on $name" popup_shown
  if (($# > 0)); then
    wait_for 30 "the click on $name to $*" "$@"
    main_window
  fi
  case $order in
    behind)
      search_closes "right behind a click on $name"
      wait_for 30 "the quote table after the click on $name" quote_table_shown
      before=$(selected_row_y) || die "no chosen row on the quote table after a click on $name"
      keys Down
      ;;
    held) wait_for 30 "the quote table after the click on $name" quote_table_shown ;;
    after)
      wait_for 30 "the quote table after the click on $name" quote_table_shown
      keys Down
      ;;
  esac
  wait_for 30 "↓ ($order a click on $name) to move the chosen row down from $before" row_moved_down "$before"
  if [[ $order != behind ]]; then
    type_text 600
    search_closes "$order a click on $name"
  fi
}

step "table"
show_quote_table
read -r px py pw ph < <(page_area)
click $((px + pw / 3)) $((py + 85))  # row 2
wait_for 30 "the clicked row chosen" selected_row_y
mark_popups
type_text 600
wait_for 30 "the keyboard search for 600 typed on the table" popup_shown
wait_search_settled search-600
shot search-on-table
keys Escape
wait_for 30 "the keyboard search to close on Esc" no_popup
shot table

# ‹ with the keys in each order; › with them typed behind the click.
for order in behind held after; do
  step "back-$order"
  click_with_keys back "$order"
done
shot back
step "forward-behind"
click_with_keys forward behind
shot forward

# The maximise button restores the maximised window and maximises it again.
read -r full_x full_y full_w full_h < <(geometry "$MAIN")
restored() { [[ "$(geometry "$MAIN")" != "$full_x $full_y $full_w $full_h" ]]; }
maximised() { [[ "$(geometry "$MAIN")" == "$full_x $full_y $full_w $full_h" ]]; }
step "restore"
click_with_keys maximise behind restored
log "restored to $MAIN_X,$MAIN_Y ${MAIN_W}x$MAIN_H"
shot restored
step "maximise"
click_with_keys maximise held maximised
shot maximised

step "click-on-table"
read -r px py pw ph < <(page_area)
click $((px + pw / 3)) $((py + 85))  # row 2
wait_for 30 "the clicked row chosen" selected_row_y
before=$(selected_row_y)
keys Down
wait_for 30 "↓ to move the chosen row down from $before after a click on the table" row_moved_down "$before"
shot click-on-table
