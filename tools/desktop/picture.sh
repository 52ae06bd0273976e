#!/usr/bin/env bash
# The main window as a user sees it, for ./run.sh --snapshot: the terminal
# on a private Xvfb display (the user's own data folder, a brokerage already
# answering; openbox when it is installed), signed in through the login window with demo / demo123 / 1234,
# its picture taken from the X server once the home page shows.
#
#   tools/desktop/picture.sh BUILD_DIR FILE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# -eq 2 ]] || { echo "usage: $0 BUILD_DIR FILE" >&2; exit 2; }
BUILD_DIR=$(realpath -- "$1")
file=$2
WORK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/orv-picture.XXXXXX")
SNAP_DIR="$WORK_DIR"
export BUILD_DIR WORK_DIR SNAP_DIR
JOURNEY=picture
KORVANE_PID=""
# The stage's common helpers (tools/desktop/lib/).
STAGE_LIB="$here/lib"
for part in core x11 record pictures input terminal trade; do
  # shellcheck source=/dev/null
  source "$STAGE_LIB/$part.sh"
done
export DEADLINE=$((SECONDS + 180))

started=()
end_picture() {
  end_all
  rm -rf "$WORK_DIR"
}
trap end_picture EXIT
trap 'exit 1' INT TERM

step "x-server"
# -noreset: a server that resets as its last client leaves drops a client
# that connected meanwhile (see stage.sh).
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$WORK_DIR/display" >"$WORK_DIR/xvfb.log" 2>&1 &
started+=($!)
display_known() { grep -q '^[0-9]' "$WORK_DIR/display"; }
wait_for 30 "Xvfb to report its display" display_known
export DISPLAY=":$(head -n1 "$WORK_DIR/display")"
unset WAYLAND_DISPLAY
# A desktop has a window manager: openbox when it is there.
if command -v openbox >/dev/null; then
  step "window-manager"
  HOME="$WORK_DIR" openbox --sm-disable >"$WORK_DIR/wm.log" 2>&1 &
  started+=($!)
  wait_for_window_manager openbox
fi

step "terminal"
QT_QPA_PLATFORM=xcb "$BUILD_DIR/Korvane" >"$WORK_DIR/korvane.log" 2>&1 &
KORVANE_PID=$!
started=("$KORVANE_PID" "${started[@]}")
(sign_in) >/dev/null || { tail -n 20 "$WORK_DIR/korvane.log" >&2; exit 1; }
main_window
step "home-page"
shown() { page_shown && page_has_text; }
if ! (wait_for 60 "the home page inside the main window" shown) 2>/dev/null; then
  echo "picture: the home page did not show inside the main window within 60 s; taking the picture as it is" >&2
fi
mkdir -p "$(dirname "$file")"
screen_area "$MAIN_X" "$MAIN_Y" "$MAIN_W" "$MAIN_H" | convert miff:- "png:$file" ||
  { echo "picture: could not write $file" >&2; exit 1; }
