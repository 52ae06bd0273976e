#!/usr/bin/env bash
# The desktop stage: the real programs of a build (Korvane, its Brisel pages,
# simbroker) on a real X server (Xvfb with the openbox window manager), driven
# by real input through the X server, checked on the X window tree and on the
# screen's pixels. See tools/desktop/README.md.
#
#   tools/desktop/stage.sh BUILD_DIR [PATTERN]
#
# runs every journey of tools/desktop/journeys/ in name order (only those
# whose file name matches the extended regular expression PATTERN, or
# $DESKTOP_JOURNEYS, when given) after one sign-in (the journeys of the folder
# $DESKTOP_JOURNEY_DIR instead, when set: the memory benchmark's), writes
# pictures of every step to BUILD_DIR-output/snapshots/desktop/ (beside the
# program folder, never in it) and exits 1 when a journey fails.
# DESKTOP_WM=none runs without a window manager. The journeys of a folder
# named for a screen size (journeys/1024x768/) run afterwards in a pass of
# their own: a new X server of that size, the terminal started and signed in
# again. DESKTOP_OUTPUT names the run's folders of output and pictures
# (desktop unless set: BUILD_DIR-output/desktop-stage/ and
# snapshots/desktop/), so that a second run keeps the first one's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -ge 1 ]] || { echo "usage: $0 BUILD_DIR [PATTERN]" >&2; exit 2; }
BUILD_DIR=$(realpath -- "$1")
pattern=${2:-${DESKTOP_JOURNEYS:-}}

# As root, the stage runs in network and process namespaces of its own: the
# brokerage's fixed ports cannot clash with a parallel run, and whatever is
# left when the stage is killed ends with it.
if [[ $(id -u) -eq 0 && -z "${DESKTOP_PRIVATE:-}" ]]; then
  if unshare -n -p -f -m --mount-proc --kill-child true 2>/dev/null; then
    exec unshare -n -p -f -m --mount-proc --kill-child env DESKTOP_PRIVATE=1 "$0" "$@"
  fi
  echo "desktop: no private namespaces here (unshare failed); using the machine's loopback"
fi
if [[ -n "${DESKTOP_PRIVATE:-}" ]]; then
  ip link set lo up || { echo "desktop: cannot bring up loopback in the private namespace" >&2; exit 1; }
fi

for tool in Xvfb xwininfo xprop xdotool wmctrl convert; do
  command -v "$tool" >/dev/null || { echo "desktop: $tool is missing (tools/debian-packages.txt)" >&2; exit 1; }
done
wm=${DESKTOP_WM:-openbox}
[[ "$wm" == none ]] || command -v "$wm" >/dev/null || { echo "desktop: $wm is missing" >&2; exit 1; }
for program in Korvane Brisel tools/simbroker/simbroker tools/desktop/window_record tools/desktop/screen_grab; do
  [[ -x "$BUILD_DIR/$program" ]] ||
    { echo "desktop: $program is not built: no program at $BUILD_DIR/$program" >&2; exit 1; }
done

# The screen of this pass: the first pass runs journeys/ on 1920x1080, a
# pass of another size (DESKTOP_SCREEN, set by the first) runs journeys/SIZE/.
screen=${DESKTOP_SCREEN:-1920x1080}
journey_dir="$here/journeys"
journey_dir=${DESKTOP_JOURNEY_DIR:-$journey_dir}
output=${DESKTOP_OUTPUT:-desktop}
WORK_DIR="$BUILD_DIR-output/$output-stage"
if [[ -n "${DESKTOP_SCREEN:-}" ]]; then
  journey_dir="$here/journeys/$screen"
  WORK_DIR="$BUILD_DIR-output/$output-stage-$screen"
fi
SNAP_DIR="$BUILD_DIR-output/snapshots/$output"
rm -rf "$WORK_DIR"
mkdir -p "$WORK_DIR"/{home,data,config,cache,runtime} "$SNAP_DIR"
chmod 700 "$WORK_DIR/runtime"
[[ -n "${DESKTOP_SCREEN:-}" ]] || rm -f "$SNAP_DIR"/*.png
export HOME="$WORK_DIR/home" XDG_DATA_HOME="$WORK_DIR/data" XDG_CONFIG_HOME="$WORK_DIR/config"
export XDG_CACHE_HOME="$WORK_DIR/cache" XDG_RUNTIME_DIR="$WORK_DIR/runtime"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export BUILD_DIR WORK_DIR SNAP_DIR
JOURNEY=setup
KORVANE_PID=""
# The helpers every journey uses (tools/desktop/lib/, one file a subject);
# a journey sources the others it needs from STAGE_LIB itself.
STAGE_LIB="$here/lib"
for part in core x11 record pictures input terminal trade; do
  # shellcheck source=/dev/null
  source "$STAGE_LIB/$part.sh"
done

# Time is bounded per part, not for the whole stage: the setup and each step
# of the sign-in and of a journey (its restore included) have a bound of their
# own, so a slow machine that goes on progressing fails nothing. Every wait is
# bounded by the bound of the step it is in (DEADLINE, set by bounded_run and
# step in lib/core.sh); a step still running 30 s after its bound (a command
# that hangs) is ended.
journey_seconds=${DESKTOP_JOURNEY_SECONDS:-1800}
sign_in_seconds=${DESKTOP_SIGN_IN_SECONDS:-900}
export DEADLINE=$((SECONDS + 180))

# ---- what the stage starts, and its end -------------------------------------
started=()   # pids, in the order started (end_all in lib/core.sh ends them)
trap 'end_all' EXIT
trap 'echo "desktop: interrupted" >&2; exit 1' INT TERM

# ---- the X server, the window manager, the brokerage ----------------------------
JOURNEY=setup; step "x-server"
# In the private namespaces the X server gets a /tmp of its own for its lock
# file and its socket file: the lock files of a parallel run's server (its
# pid is in another process namespace, so it looks stale) cannot make two
# servers share a display number. The clients reach it by its abstract
# socket, which belongs to this network namespace alone; the programs keep
# the machine's /tmp (a checkout or a build may lie there).
# -noreset: by default the server resets when its last client leaves, and a
# client that connected meanwhile (the window manager right after the probe
# below, a terminal started again after one that ended) was dropped unanswered
# and found no display.
x_server=(Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset)
if [[ -n "${DESKTOP_PRIVATE:-}" ]]; then
  x_server=(unshare -m sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"' x-server "${x_server[@]}")
fi
"${x_server[@]}" 3>"$WORK_DIR/display" >"$WORK_DIR/xvfb.log" 2>&1 &
started+=($!)
x_pid=$!
display_known() { grep -q '^[0-9]' "$WORK_DIR/display"; }
wait_for 30 "Xvfb to report its display (see $WORK_DIR/xvfb.log)" display_known
export DISPLAY=":$(head -n1 "$WORK_DIR/display")"
# A client is let in only once the server answers one: without a window
# manager (whose start waits for that) the terminal came first and, on a
# loaded machine, now and then found no display to connect to and ended.
x_answers() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; }
wait_for 30 "the X server on $DISPLAY to answer a client (see $WORK_DIR/xvfb.log)" x_answers
log "X server $DISPLAY (pid $x_pid, $screen)"

# start_brokerage: starts the demo brokerage in the work folder (its output
# added to simbroker.log), waits until it listens and has named its sign-up
# page's certificate, and sets BROKER_PID; arguments given are added to the
# brokerage's own (a journey's scenario: --http-silent checkmsg). A journey
# that starts it again (new_market_day) leaves the new one's pid in
# broker.pid for the stage.
# The demo's day ends 242 push rounds (about twelve minutes) after its start,
# and from its close on nothing is bought or sold; the stage's clock stops at
# 14:59, so that the journeys that trade find the market open however long
# the stage takes. From then on the market stands still.
start_brokerage() {
  step "brokerage"
  rm -f "$WORK_DIR/sign-up-certificate.sha256"
  (cd "$WORK_DIR" && exec "$BUILD_DIR/tools/simbroker/simbroker" --demo --clock-stop 14:59 "$@") \
    >>"$WORK_DIR/simbroker.log" 2>&1 &
  BROKER_PID=$!
  echo "$BROKER_PID" >"$WORK_DIR/broker.pid"
  broker_answers() { kill -0 "$BROKER_PID" && (exec 3<>/dev/tcp/127.0.0.1/8889) 2>/dev/null; }
  wait_for 60 "simbroker to listen on 127.0.0.1:8889 (see $WORK_DIR/simbroker.log)" broker_answers
  # The pages accept the sign-up page's self-made certificate by the SHA-256
  # simbroker writes beside it; the terminal passes it on to every page.
  wait_for 30 "simbroker to write sign-up-certificate.sha256" test -s "$WORK_DIR/sign-up-certificate.sha256"
  export BRISEL_TRUSTED_CERT_SHA256=$(<"$WORK_DIR/sign-up-certificate.sha256")
  log "simbroker pid $BROKER_PID"
}
start_brokerage
started+=("$BROKER_PID")

if [[ "$wm" != none ]]; then
  step "window-manager"
  "$wm" --sm-disable >"$WORK_DIR/wm.log" 2>&1 &
  started+=($!)
  wait_for_window_manager "$wm (see $WORK_DIR/wm.log)"
fi

# ---- the terminal and its sign-in ------------------------------------------------
# start_terminal: starts the terminal (its output added to korvane.log) and
# sets KORVANE_PID. A journey that ends the terminal starts it again with
# this and signs in (sign_in in lib/terminal.sh); the stage goes on with the new one
# (korvane.pid tells it).
start_terminal() {
  step "terminal"
  rm -f "$WORK_DIR/$STOCK_TAB_NOTE"
  # The crash trace (tools/desktop/crash_trace.c), where this build has it:
  # a crash writes its stack to the log.
  local trace="$BUILD_DIR/tools/desktop/libstage_crash_trace.so"
  [[ -f "$trace" ]] || trace=""
  (cd "$WORK_DIR" && QT_QPA_PLATFORM=xcb BRISEL_NO_SANDBOX=1 exec env ${trace:+LD_PRELOAD="$trace"} "$BUILD_DIR/Korvane") \
    >>"$WORK_DIR/korvane.log" 2>&1 &
  KORVANE_PID=$!
  export KORVANE_PID
  echo "$KORVANE_PID" >"$WORK_DIR/korvane.pid"
  log "Korvane pid $KORVANE_PID"
}
start_terminal
started=("$KORVANE_PID" "${started[@]}")

# new_market_day: a demo day of the journey's own, wherever the journey
# stands in its pass (one that needs the market moving, when the journeys
# before it can have taken longer than the day's twelve minutes): ends the
# terminal with its pages and the brokerage, starts both again (the
# brokerage's clock at the day's start), signs in and restores the main
# window as for a journey's start. The stage goes on with both.
new_market_day() {
  step "new-market-day"
  end_terminal "the terminal, its pages and the brokerage" "$(cat "$WORK_DIR/broker.pid")"
  start_brokerage
  start_terminal
  sign_in
  before_journey
}

# new_session: a session of the terminal of the journey's own (what a
# session starts once, it starts again): ends the terminal with its pages,
# starts it again, signs in and restores the main window as for a journey's
# start. The brokerage runs on.
new_session() {
  step "new-session"
  end_terminal "the terminal and its pages"
  start_terminal
  sign_in
  before_journey
}

# end_terminal WHAT [PID...]: ends the terminal, its pages and the processes
# named (TERM, then KILL after 10 s); WHAT names them for the wait.
end_terminal() {
  local what=$1 pids p
  shift
  mapfile -t pids < <(descendants "$KORVANE_PID")
  pids+=("$KORVANE_PID" "$@")
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  KORVANE_PID=""  # its end is asked for: the waits go on without it
  all_ended() {
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && return 1; done
    return 0
  }
  if ! waits 10 all_ended; then
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  fi
  wait_for 30 "$what to end" all_ended
}

# terminal_ended NAME: says that the terminal ended during NAME, how (its exit
# status or signal, when it is this shell's child), its crash trace, if it
# wrote one, and the end of its log. CI keeps only part of the output: the
# cause stands next to the failure.
terminal_ended() {
  local status how
  wait "$KORVANE_PID" 2>/dev/null
  status=$?
  if ((status == 127)); then how="not started by the stage"
  elif ((status > 128)); then how="killed by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))"
  else how="exit status $status"; fi
  echo "desktop: the terminal (pid $KORVANE_PID) ended during $1: $how" >&2
  if grep -q '^korvane: crash trace: signal' "$WORK_DIR/korvane.log"; then
    echo "desktop: the terminal's crash trace (functions and lines from the build's debug information):" >&2
    crash_trace "$WORK_DIR/korvane.log" | head -n 40 | sed 's/^/  | /' >&2
  fi
  echo "desktop: the end of $WORK_DIR/korvane.log:" >&2
  tail -n 30 "$WORK_DIR/korvane.log" | grep -v '^korvane: crash trace\|^/.*(.*+0x[0-9a-f]*)\[0x' | sed 's/^/  | /' >&2
}

# crash_trace LOG: the last crash trace in LOG, each frame in a module of the
# build turned into its function and source line (addr2line), a library's
# frame into its symbol.
crash_trace() {
  local line module symbol offset at pc=""
  awk '/^korvane: crash trace: signal/ { out = ""; on = 1 }
       on { out = out $0 "\n" }
       /^korvane: crash trace: end/ { on = 0 }
       END { printf "%s", out }' "$1" |
    while IFS= read -r line; do
      [[ "$line" == *libstage_crash_trace.so* ]] && continue
      if [[ "$line" =~ ^(korvane:\ crash\ trace:\ at\ )?([^\ (]+)\(([^+)]*)\+0x([0-9a-f]+)\)\[(0x[0-9a-f]+)\]$ ]]; then
        at=${BASH_REMATCH[1]} module=${BASH_REMATCH[2]} symbol=${BASH_REMATCH[3]} offset=$((16#${BASH_REMATCH[4]}))
        [[ -n "$at" ]] && pc=${BASH_REMATCH[5]}
        # A frame's address is where its call returns to: the call is the
        # byte before (the faulting instruction's frame is its own address).
        [[ -n "$at" || "${BASH_REMATCH[5]}" == "$pc" ]] || offset=$((offset - 1))
        if [[ -z "$symbol" && "$module" == "$BUILD_DIR"/* ]]; then
          printf '%s%s %s\n' "${at:+at }" "${module#"$BUILD_DIR"/}" \
            "$(addr2line -f -C -i -p -e "$module" "$(printf '0x%x' "$offset")" 2>/dev/null | sed "s|$(dirname "$BUILD_DIR")/||g" | paste -sd' ')"
        elif [[ -n "$symbol" ]]; then
          printf '%s%s %s\n' "${at:+at }" "$(basename "$module")" "$(echo "$symbol" | c++filt)"
        else
          printf '%s%s +0x%x\n' "${at:+at }" "$(basename "$module")" "$offset"
        fi
      else
        echo "$line"
      fi
    done
}

# adopt_started NAME: a journey (NAME) that ended the terminal or the
# brokerage and started it again leaves the new one's pid; the stage goes on
# with it. Sets BROKER_STARTED to whether the brokerage is a new one.
adopt_started() {
  BROKER_STARTED=0
  if [[ "$(cat "$WORK_DIR/korvane.pid")" != "$KORVANE_PID" ]]; then
    KORVANE_PID=$(cat "$WORK_DIR/korvane.pid")
    started=("$KORVANE_PID" "${started[@]}")
    echo "desktop: $1 started the terminal again (pid $KORVANE_PID)"
  fi
  if [[ "$(cat "$WORK_DIR/broker.pid")" != "$BROKER_PID" ]]; then
    BROKER_PID=$(cat "$WORK_DIR/broker.pid")
    BROKER_STARTED=1
    started+=("$BROKER_PID")
    echo "desktop: $1 started the brokerage again (pid $BROKER_PID)"
  fi
}

failed=()
passed=()
if ! (JOURNEY=sign-in${DESKTOP_SCREEN:+-$screen}; bounded_run "$sign_in_seconds" sign_in); then
  echo "desktop: the sign-in failed; no journey ran (logs in $WORK_DIR)" >&2
  exit 1
fi

# ---- the journeys -----------------------------------------------------------------
for file in "$journey_dir"/*.sh; do
  name=$(basename "$file" .sh)
  [[ -z "$pattern" ]] || [[ "$name" =~ $pattern ]] || continue
  echo "== journey $name"
  rm -f "$WORK_DIR/failed"
  echo start >"$WORK_DIR/step"
  journey_start=$SECONDS
  run_journey() { before_journey; source "$file"; }
  (JOURNEY=$name; STEP=start; SHOT_COUNT=0; bounded_run "$journey_seconds" run_journey)
  status=$?
  took=$((SECONDS - journey_start))
  if [[ $status -eq 0 ]]; then
    passed+=("$name")
    echo "-- journey $name passed in $took s"
  else
    failed+=("$name")
    # die says why; anything else that ends a journey is named here.
    [[ -f "$WORK_DIR/failed" ]] ||
      echo "FAIL $name/$(cat "$WORK_DIR/step"): the journey ended with status $status" >&2
    echo "-- journey $name FAILED after $took s"
  fi
  adopt_started "$name"
  # A journey that stopped the brokerage (SIGSTOP) goes on it again from its
  # trap; one ended at its bound cannot: the brokerage goes on here.
  kill -CONT "$BROKER_PID" 2>/dev/null
  # A journey that failed with a brokerage of its own (a reply held, a
  # request left unanswered) leaves it answering so: the journeys after it
  # get the stage's brokerage and a terminal signed in to it.
  if [[ $status -ne 0 && $BROKER_STARTED -eq 1 ]] && korvane_alive; then
    echo "desktop: $name failed with a brokerage of its own; the stage's brokerage and the terminal start again"
    (JOURNEY=$name-after; STEP=start; bounded_run "$sign_in_seconds" new_market_day) ||
      echo "desktop: the stage's brokerage and the terminal did not start again after $name" >&2
    adopt_started "$name-after"
  fi
  korvane_alive || { terminal_ended "$name"; break; }
done

# ---- the passes at other screen sizes ---------------------------------------------
# Each folder of journeys named for a screen size gets a pass of its own once
# this one has ended everything it started (the brokerage's ports are fixed).
if [[ -z "${DESKTOP_SCREEN:-}" && -z "${DESKTOP_JOURNEY_DIR:-}" ]]; then
  for dir in "$here"/journeys/*x*/; do
    [[ -d "$dir" ]] || continue
    size=$(basename "$dir")
    wanted=0
    for file in "$dir"*.sh; do
      [[ -f "$file" ]] || continue
      name=$(basename "$file" .sh)
      [[ -z "$pattern" ]] || [[ "$name" =~ $pattern ]] || continue
      wanted=1
    done
    ((wanted)) || continue
    echo "== pass at $size"
    end_all
    started=()
    KORVANE_PID=""
    if DESKTOP_SCREEN=$size "$0" "$BUILD_DIR" "$pattern"; then
      passed+=("$size")
    else
      failed+=("$size")
    fi
  done
fi

# The run is named by its window manager in its summary (the stage runs
# both ways in the suite).
run_name="desktop"
[[ "$wm" == none ]] && run_name="desktop without a window manager"
echo "$run_name: passed: ${passed[*]:-none}"
echo "$run_name: failed: ${failed[*]:-none}"
echo "$run_name: pictures in $SNAP_DIR; $SECONDS s${DESKTOP_SCREEN:+ for the pass at $screen}"
[[ ${#failed[@]} -eq 0 && ${#passed[@]} -gt 0 ]]
