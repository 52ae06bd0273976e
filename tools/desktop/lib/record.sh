# The window record: what the X server reported, in its order, from the
# record's start: the top-level windows mapped, unmapped and destroyed, the
# windows holding the input focus and the keys and buttons pressed, each at
# the moment it came (the build's tools/desktop/window_record, window_record.c
# tells its lines). A look at the window tree sees only what shows at the
# moment of the look; the record holds what came and went between two looks
# (on a loaded machine, a window that showed for seconds) and when. Sourced
# by stage.sh and picture.sh.
#
# Needs: wait_for, die (core.sh); WORK_DIR, BUILD_DIR.

RECORDER="$BUILD_DIR/tools/desktop/window_record"

# record_start NAME: a record into $WORK_DIR/record-NAME.log (RECORD), one at
# a time (a record running is stopped); waits until the X server has taken
# its selections, so that everything after the call is in it.
record_start() {
  [[ -x "$RECORDER" ]] || die "the window record is not built: no program at $RECORDER"
  record_stop
  RECORD="$WORK_DIR/record-$1.log"
  "$RECORDER" "$RECORD" 2>>"$WORK_DIR/record.err" &
  RECORD_PID=$!
  record_ready() { grep -q ' ready$' "$RECORD"; }
  wait_for 30 "the window record to listen (see $WORK_DIR/record.err)" record_ready
}

# record_stop: the record ends; its file stays for the queries below.
record_stop() {
  [[ -n "${RECORD_PID:-}" ]] || return 0
  kill "$RECORD_PID" 2>/dev/null
  wait "$RECORD_PID" 2>/dev/null
  RECORD_PID=""
}

# record_now: the time now, in milliseconds, as the record's lines have it.
record_now() { "$RECORDER" --now; }

# record_shown [CLASS]: the ids of the windows mapped since the record
# began (of the class CLASS alone, when given: its WM_CLASS as it mapped),
# one a line, whether they still show or not.
record_shown() { awk -v class="${1:-}" '$2 == "map" && (class == "" || $4 == class) { print $3 }' "$RECORD" | sort -u; }

# record_windows [CLASS]: the windows mapped since the record began (of the
# class CLASS alone, when given), each with its place on the screen as it
# last mapped: "0xID X Y W H", one a line.
record_windows() {
  awk -v class="${1:-}" '$2 == "map" && (class == "" || $4 == class) { at[$3] = $5 " " $6 " " $7 " " $8 }
    END { for (id in at) print id, at[id] }' "$RECORD"
}

# hex_id ID: a window id as the record writes it (0x and lower-case digits,
# no leading zeros), whichever way it was given.
hex_id() { printf '0x%x' "$(($1))"; }

# record_map_time ID: when the window last mapped in the record (fails when
# it never did).
record_map_time() {
  awk -v id="$(hex_id "$1")" '$2 == "map" && $3 == id { t = $1 } END { if (t == "") exit 1; print t }' "$RECORD"
}

# record_gone_time ID: when the window went (unmapped or destroyed) after its
# last map in the record (fails while it has not).
record_gone_time() {
  awk -v id="$(hex_id "$1")" '
    ($2 == "map") && $3 == id { t = "" }
    ($2 == "unmap" || $2 == "destroy") && $3 == id && t == "" { t = $1 }
    END { if (t == "") exit 1; print t }' "$RECORD"
}

# record_buttons_after MS: the times of the buttons pressed from MS on, one
# a line.
record_buttons_after() { awk -v from="$1" '$2 == "button" && $1 >= from { print $1 }' "$RECORD"; }

# record_keys_while_up ID: the keys pressed while the window was up (from
# its last map in the record to its unmap or destroy after it, or to the
# record's end), one a line: "MS KEYCODE KEYSYM FOCUS", FOCUS the watched
# windows that held the input focus as the key came ("none" or ids joined by
# commas).
record_keys_while_up() {
  awk -v id="$(hex_id "$1")" '
    $2 == "focus" { focus = $3 }
    $2 == "map" && $3 == id { up = 1; n = 0 }
    ($2 == "unmap" || $2 == "destroy") && $3 == id { up = 0 }
    $2 == "key" && up { keys[n++] = $1 " " $3 " " $4 " " focus }
    END { for (i = 0; i < n; i++) print keys[i] }' "$RECORD"
}

# record_keys: every key pressed in the record, "MS KEYCODE KEYSYM FOCUS"
# as above.
record_keys() { awk '$2 == "focus" { focus = $3 } $2 == "key" { print $1, $3, $4, focus }' "$RECORD"; }

# seconds_between FROM TO: TO - FROM (milliseconds) in seconds, one decimal.
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f\n", (b - a) / 1000 }'; }
