# A box stands centred on the window it was opened over, in the terminal
# and in the updater: the trade login's refusal "账号或密码错误" on the
# trade login, and the updater's question (the terminal still runs) on the
# updater. Each box's centre lies within 2 pixels of its owner's, unless
# that would put the box (its frame included) off the screen.
#
# The updater runs from a folder of its own in the stage's work folder (its
# program, the layer's libraries, res/ and update.ini copied there), so
# whatever it does can never touch the program folder; a process of the
# terminal's program name started from that folder stands for the terminal
# still running there, which the updater asks about when 更新 is pressed.
# The stage's brokerage serves its release as newer than the one the
# updater is given.

source "$STAGE_LIB/trade-login.sh"

# frame_of WID: the outermost window above WID below the root (the window
# manager's frame; WID itself without one).
frame_of() {
  tree_lines | awk -v id="$1" '{ par[$2] = $3 } END { p = id; while (par[p] != "root" && par[p] != "") p = par[p]; print p }'
}

# centred_on BOX OWNER WHAT: the box's centre lies within 2 pixels of the
# owner's; where the box, so centred, would cross an edge of the screen with
# its frame, it lies against that edge instead.
centred_on() {
  local bx by bw bh ox oy ow oh fx fy fw fh sw sh
  read -r bx by bw bh < <(geometry "$1") || die "the box $1 is gone"
  read -r ox oy ow oh < <(geometry "$2") || die "the owner $2 is gone"
  read -r fx fy fw fh < <(geometry "$(frame_of "$1")") || die "the box's frame is gone"
  read -r sw sh < <(xwininfo -root | awk '/^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print w, h }')
  log "$3: box at $bx,$by ${bw}x$bh (frame $fx,$fy ${fw}x$fh), owner at $ox,$oy ${ow}x$oh"
  # Where the centred box would lie, its frame around it as now.
  local want_x=$((ox + (ow - bw) / 2)) want_y=$((oy + (oh - bh) / 2))
  local left=$((bx - fx)) top=$((by - fy)) right=$((fx + fw - bx - bw)) bottom=$((fy + fh - by - bh))
  if ((want_x - left < 0)); then want_x=$left; fi
  if ((want_x + bw + right > sw)); then want_x=$((sw - right - bw)); fi
  if ((want_y - top < 0)); then want_y=$top; fi
  if ((want_y + bh + bottom > sh)); then want_y=$((sh - bottom - bh)); fi
  local dx=$((bx - want_x)) dy=$((by - want_y))
  ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) ||
    die "$3: the box at $bx,$by ${bw}x$bh is $dx,$dy pixels from the centre of its owner at $ox,$oy ${ow}x$oh"
}

step "quotes"
show_quote_table

step "terminal-box"
refused_box
shot refusal
centred_on "$BOX" "$LOGIN" "the refusal's box on the trade login"
keys Return
wait_for 30 "the refusal's box to close" window_gone "$BOX"
keys Escape
wait_for 30 "the trade login to close" window_gone "$LOGIN"

step "updater-folder"
folder="$WORK_DIR/updater-folder"
rm -rf "$folder" "$WORK_DIR/updater-temp"
mkdir -p "$folder" "$WORK_DIR/updater-temp"
cp "$BUILD_DIR/Update" "$BUILD_DIR"/libplatform*.so "$folder/" || die "could not copy the updater"
cp -r "$BUILD_DIR/res" "$folder/res" || die "could not copy res/"
# The copy holds an older help.html than the brokerage's release, and a
# folder where the run stages the new one.
awk '/^\[/ { help = index($0, "help.html") > 0 } help && /^VERSION=/ { sub(/=.*/, "=1.0.0.000") } { print }' \
  "$BUILD_DIR/update.ini" >"$folder/update.ini" || die "could not write the copy's update.ini"
grep -q '=1.0.0.000' "$folder/update.ini" || die "the copy's update.ini lists no help.html"
mkdir -p "$folder/res/default_html/help.html.upg"
cp "$(command -v sleep)" "$folder/Korvane"
"$folder/Korvane" 600 &
stand_in=$!
updater=""
end_updater() {
  [[ -z "$updater" ]] || kill -KILL "$updater" 2>/dev/null
  kill -KILL "$stand_in" 2>/dev/null
}
trap end_updater EXIT

step "updater"
updater_window() {
  UPDATER=""
  local id
  for id in $(windows_of_class Update); do
    viewable "$id" || continue
    read -r _ _ w h < <(geometry "$id") || continue
    ((w > 300 && h > 300)) && UPDATER=$id
  done
  [[ -n "$UPDATER" ]]
}
# start_updater: starts the updater and waits for its window (UPDATER, at
# ux, uy, uw x uh) to tell the newer release.
start_updater() {
  (cd "$WORK_DIR" && TMPDIR="$WORK_DIR/updater-temp" QT_QPA_PLATFORM=xcb \
    exec "$folder/Update" Tamsel tq_winpc_tqx1_1.0.0.0_016 http://127.0.0.1:8889/update/update.ini) \
    >>"$WORK_DIR/update.log" 2>&1 &
  updater=$!
  wait_for 30 "the updater's window" updater_window
  read -r ux uy uw uh < <(geometry "$UPDATER")
  log "updater $UPDATER at $ux,$uy ${uw}x$uh"
  # The status line (template units 4, 228, 217 x 21 of 320 x 254) tells the
  # newer release once the check has ended; 更新 (275, 226, 37 x 24) then runs.
  wait_for 30 "the updater's status line" area_has_text $((ux + 4 * uw / 320)) $((uy + 228 * uh / 254)) $((217 * uw / 320)) $((21 * uh / 254))
}
start_updater
shot updater
known=$(windows_of_class Update)
click $((ux + 293 * uw / 320)) $((uy + 238 * uh / 254))
updater_box() {
  NEW=""
  local id
  for id in $(windows_of_class Update); do
    viewable "$id" && ! grep -qx "$id" <<<"$known" && NEW=$id
  done
  [[ -n "$NEW" ]]
}
wait_for 60 "the updater's question about the terminal still running" updater_box
BOX=$NEW
read -r bx by bw bh < <(geometry "$BOX")
wait_for 30 "the text of the updater's question on the screen" area_has_text "$bx" "$by" "$bw" "$bh"
shot question
centred_on "$BOX" "$UPDATER" "the updater's question on the updater"

# 确定 ends the stand-in, and the run starts; it cannot write the first file
# of the release (a folder holds the place where help.html is staged, which
# not even root can open as a file), as for a user who may not write the
# program folder: its box says so, over the updater.
step "write-error"
known=$(windows_of_class Update)
keys Return
wait_for 30 "the question to close" window_gone "$BOX"
wait_for 60 "the updater's box about the file it could not write" updater_box
BOX=$NEW
read -r bx by bw bh < <(geometry "$BOX")
wait_for 30 "the text of the write-error box on the screen" area_has_text "$bx" "$by" "$bw" "$bh"
shot write-error
centred_on "$BOX" "$UPDATER" "the write-error box on the updater"
keys Return
wait_for 30 "the write-error box to close" window_gone "$BOX"
end_updater
updater=""
wait_for 30 "the updater's windows to go" window_gone "$UPDATER"

# The same without the terminal running: 更新 runs at once, and the box
# comes without a question before it.
step "write-error-at-once"
start_updater
known=$(windows_of_class Update)
click $((ux + 293 * uw / 320)) $((uy + 238 * uh / 254))
wait_for 60 "the updater's box about the file it could not write" updater_box
BOX=$NEW
read -r bx by bw bh < <(geometry "$BOX")
wait_for 30 "the text of the write-error box on the screen" area_has_text "$bx" "$by" "$bw" "$bh"
shot write-error-at-once
centred_on "$BOX" "$UPDATER" "the write-error box on the updater, at once"
keys Return
wait_for 30 "the write-error box to close" window_gone "$BOX"
end_updater
updater=""
wait_for 30 "the updater's windows to go" window_gone "$UPDATER"
