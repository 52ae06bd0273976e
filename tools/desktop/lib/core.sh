# The stage's own helpers: its log, the journey's steps and failures, the
# waits and the bound of each part, the processes it started and their end.
# Sourced by stage.sh and picture.sh before the other parts. Journeys call
# the helpers of these files and nothing private of the programs.
#
# Every wait has a deadline and names what it waited for; a failed check ends
# the journey (its subshell) with "FAIL <journey>/<step>: <what>" and a
# picture of the screen at that moment.
#
# Needs: shot (pictures.sh) for die's picture; tree_lines, viewable and
# pid_of (x11.sh) for its report of the windows.

# Set by the caller: DISPLAY, SNAP_DIR, WORK_DIR, BUILD_DIR, KORVANE_PID.
JOURNEY=${JOURNEY:-setup}
STEP=${STEP:-start}
SHOT_COUNT=0

log() { printf '[%s] %s/%s: %s\n' "$(date +%H:%M:%S)" "$JOURNEY" "$STEP" "$*"; }

# step NAME: names what the journey does next (in messages and pictures).
# In a part run by bounded_run, each step has the part's bound of its own:
# its waits end by BOUND seconds from the step's start (DEADLINE), and the
# watch over the part counts from the step file's last change.
step() {
  STEP=$1
  log "step"
  [[ -z "${BOUND:-}" ]] || DEADLINE=$((SECONDS + BOUND))
  [[ -z "${WORK_DIR:-}" ]] || echo "$STEP" >"$WORK_DIR/step"
}

# die MESSAGE: the journey fails here.
die() {
  printf 'FAIL %s/%s: %s\n' "$JOURNEY" "$STEP" "$*" >&2
  [[ -z "${WORK_DIR:-}" ]] || : >"$WORK_DIR/failed"
  shot "FAILED-$STEP" >/dev/null 2>&1 || true
  if [[ -n "${SNAP_DIR:-}" ]]; then
    window_report >"$SNAP_DIR/$JOURNEY-FAILED-$STEP-windows.txt" 2>&1 &&
      echo "the terminal's and the pages' windows: $SNAP_DIR/$JOURNEY-FAILED-$STEP-windows.txt" >&2
  fi
  exit 1
}

# window_report: the windows of the terminal and its pages as the X server
# has them at a failure (depth, id, parent, class, X, Y, W, H, map state,
# process), and the page last found (PAGE).
window_report() {
  echo "PAGE=${PAGE:-none}"
  tree_lines | awk '$4 == "Korvane" || $4 == "Brisel"' | while read -r line; do
    read -r _ id _ <<<"$line"
    echo "$line $(viewable "$id" && echo viewable || echo hidden) pid=$(pid_of "$id" || echo -)"
  done
}

# poll_pause: the pause after a look that did not find what it looked for,
# in every polling loop of the stage (wait_for and waits pause 0.2 s; a
# journey's own loop, which times what it sees, calls this). A look starts
# X tool processes: back to back, they take a core from the programs under
# test on a loaded machine.
POLL_PAUSE=0.1
poll_pause() { sleep "$POLL_PAUSE"; }

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds; fails the
# journey with WHAT once SECONDS have passed. Polling is the wait: no fixed
# sleeps anywhere else.
# Each poll reads the screen at most once, into the file LOOK, which the
# poll's screen_area calls share (pictures.sh).
wait_for() {
  local seconds=$1 what=$2; shift 2
  local deadline=$((SECONDS + seconds))
  if [[ -n "${DEADLINE:-}" ]] && ((DEADLINE < deadline)); then deadline=$DEADLINE; fi
  local LOOK="${WORK_DIR:-${TMPDIR:-/tmp}}/look.$BASHPID.$RANDOM.miff" since=$EPOCHREALTIME polls=1
  while rm -f "$LOOK"; ! "$@" >/dev/null 2>&1; do
    korvane_alive || { rm -f "$LOOK"; die "the terminal ended while waiting for: $what"; }
    ((SECONDS < deadline)) || { rm -f "$LOOK"; die "timed out waiting for: $what (${seconds}s allowed)"; }
    sleep 0.2
    polls=$((polls + 1))
  done
  rm -f "$LOOK"
  [[ -z "${DESKTOP_WAIT_TIMES:-}" ]] || wait_time "$since" "$polls" "$what"
}

# wait_time SINCE LOOKS WHAT: with DESKTOP_WAIT_TIMES set, each wait's time
# and looks go to the log (where a journey's time goes).
wait_time() {
  local us=$((${EPOCHREALTIME/./} - ${1/./}))
  log "waited $((us / 1000000)).$(printf '%02d' $((us % 1000000 / 10000))) s, $2 looks: $3"
}

# wait_on WHAT COMMAND...: polls COMMAND as wait_for does for as long as the
# step it is in may take (DEADLINE: the bound of a journey's step): for what
# is sure to come and only comes later on a loaded machine, where a bound of
# its own would measure the load rather than the program.
wait_on() {
  local what=$1; shift
  wait_for $((${DEADLINE:-$((SECONDS + 600))} - SECONDS)) "$what" "$@"
}

# waits SECONDS COMMAND...: polls COMMAND as wait_for does; fails (status 1)
# once SECONDS have passed instead of ending the journey.
waits() {
  local deadline=$((SECONDS + $1)); shift
  if [[ -n "${DEADLINE:-}" ]] && ((DEADLINE < deadline)); then deadline=$DEADLINE; fi
  local LOOK="${WORK_DIR:-${TMPDIR:-/tmp}}/look.$BASHPID.$RANDOM.miff" status=0
  while rm -f "$LOOK"; ! "$@" >/dev/null 2>&1; do
    korvane_alive && ((SECONDS < deadline)) || { status=1; break; }
    sleep 0.2
  done
  rm -f "$LOOK"
  return "$status"
}

# bounded_run SECONDS COMMAND...: runs COMMAND (a function of the stage: the
# sign-in, a journey) in a subshell of its own whose waits end by SECONDS
# from now (DEADLINE), or from the start of its latest step (step); what
# still runs 30 s after that (a command that hangs rather than a wait that
# times out) is ended with everything it started, and fails. Its status is
# COMMAND's.
bounded_run() {
  local bound=$1; shift
  local since=$EPOCHSECONDS changed
  (BOUND=$bound DEADLINE=$((SECONDS + bound)); "$@") &
  local pid=$! p
  while kill -0 "$pid" 2>/dev/null; do
    if ((EPOCHSECONDS > since + bound + 30)); then
      changed=$(stat -c %Y "$WORK_DIR/step" 2>/dev/null) && ((changed > since)) && since=$changed
    fi
    if ((EPOCHSECONDS > since + bound + 30)); then
      printf 'FAIL %s/%s: still running %s s after its bound of %s s; ended\n' \
        "$JOURNEY" "$(cat "$WORK_DIR/step" 2>/dev/null)" $((EPOCHSECONDS - since)) "$bound" >&2
      [[ -z "${WORK_DIR:-}" ]] || : >"$WORK_DIR/failed"
      for p in $(descendants "$pid") "$pid"; do kill -KILL "$p" 2>/dev/null; done
      wait "$pid" 2>/dev/null
      return 1
    fi
    sleep 0.2
  done
  wait "$pid"
}

korvane_alive() { [[ -z "${KORVANE_PID:-}" ]] || kill -0 "$KORVANE_PID" 2>/dev/null; }

# ---- processes --------------------------------------------------------------

# descendants PID: every process below PID (children first listed last).
descendants() {
  local pid=$1 child
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# ---- the end of what a stage started -----------------------------------------

# end_all: ends the terminal's page processes and their helpers (found by
# their parents), then the pids in `started` (in the order started): TERM,
# then KILL to whatever still runs after 5 s.
end_all() {
  local p all=()
  if [[ -n "${KORVANE_PID:-}" ]]; then mapfile -t all < <(descendants "$KORVANE_PID"); fi
  all+=("${started[@]}")
  for p in "${all[@]}"; do kill -TERM "$p" 2>/dev/null; done
  local deadline=$((SECONDS + 5))
  for p in "${all[@]}"; do
    while kill -0 "$p" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    kill -KILL "$p" 2>/dev/null
  done
  wait 2>/dev/null
}
