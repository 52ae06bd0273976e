#!/usr/bin/env bash
# Runs the terminal: installs what is missing, builds, starts the simulated
# brokerage on loopback and the terminal against it.
#
#   ./run.sh                  the terminal on your desktop (X11 or XWayland)
#   ./run.sh --snapshot FILE  signs in with the demo account on a private Xvfb
#                             display and writes the X server's picture of the
#                             main window (the offscreen platform's picture, without
#                             the web pages, only when Xvfb is missing)
#
# Without a display ./run.sh does what --snapshot does, into a file it names.
# The brokerage (simbroker --demo, standard ports on 127.0.0.1) is started
# only when your res/server.data names a loopback host (a fresh install
# does), is reused when port 8889 already answers with one, and is stopped
# when the terminal ends. ORV_SKIP_DEPS=1 skips the package check.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

snapshot=""
if [[ "${1:-}" == "--snapshot" ]]; then
  [[ -n "${2:-}" ]] || { echo "run.sh: --snapshot needs a file name" >&2; exit 2; }
  snapshot=$(realpath -m -- "$2")
elif [[ $# -gt 0 ]]; then
  echo "usage: ./run.sh [--snapshot FILE]" >&2
  exit 2
fi
if [[ -z "$snapshot" && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  snapshot="$root/build/snapshots/main_window.png"
  echo "run.sh: no display; signing in and writing $snapshot"
fi

./tools/install-deps.sh
echo "== build"
# The program folder is built as ./test.sh builds it (the same unity batches,
# flags and compiler cache), its programs only, and the window record that
# --snapshot's sign-in reads (tools/desktop/lib/record.sh).
# shellcheck source=tools/configure.sh
source tools/configure.sh
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target Korvane Brisel Update simbroker_program pellune_db window_record screen_grab

# The brokerage: needed unless the user's server list points elsewhere.
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
servers="$data_home/pellune/Tamsel/res/server.data"
need_broker=1
if [[ -f "$servers" ]] && ! grep -qE '127\.0\.0\.1|localhost' "$servers"; then
  need_broker=0
  echo "run.sh: $servers names no loopback host; starting only the terminal"
fi
answers() {  # a simbroker answers the server list on 8889
  curl -s -m 2 -X POST --data 'ver=&SevLstVer=&CodeVer=&custom=1234' http://127.0.0.1:8889/v2bin 2>/dev/null |
    grep -q '<Ctrl>'
}
broker_pid=""
stop_broker() { [[ -n "$broker_pid" ]] && kill "$broker_pid" 2>/dev/null && wait "$broker_pid" 2>/dev/null; true; }
trap stop_broker EXIT
if [[ $need_broker -eq 1 ]]; then
  if answers; then
    echo "run.sh: a simulated brokerage already answers on 127.0.0.1:8889; using it"
  else
    echo "== simulated brokerage (simbroker --demo)"
    rm -f sign-up-certificate.sha256  # written anew by this start
    build/tools/simbroker/simbroker --demo >build/simbroker.log 2>&1 &
    broker_pid=$!
    for _ in $(seq 1 100); do
      answers && break
      kill -0 "$broker_pid" 2>/dev/null || { echo "run.sh: simbroker ended; see build/simbroker.log" >&2; exit 1; }
      sleep 0.2
    done
    answers || { echo "run.sh: simbroker does not answer on 8889; see build/simbroker.log" >&2; exit 1; }
  fi
fi

# The pages accept the sign-up page's self-made certificate by the SHA-256
# simbroker writes in its working folder; the terminal passes it on to them.
for _ in $(seq 1 50); do [[ -s sign-up-certificate.sha256 || -z "$broker_pid" ]] && break; sleep 0.1; done
[[ -s sign-up-certificate.sha256 ]] && export BRISEL_TRUSTED_CERT_SHA256=$(<sign-up-certificate.sha256)

# Web pages are drawn by Brisel; its engine refuses to run as root with its
# sandbox, so the sandbox is off only then.
if [[ $(id -u) -eq 0 ]]; then export BRISEL_NO_SANDBOX=1; fi

echo "== terminal (accounts demo/demo123 and vip/vip123, captcha 1234)"
if [[ -n "$snapshot" ]]; then
  mkdir -p "$(dirname "$snapshot")"
  # The picture comes from a private X server when its tools are there.
  missing_x=""
  for tool in Xvfb xdotool xwininfo import convert; do
    command -v "$tool" >/dev/null || missing_x+="$tool "
  done
  if [[ -z "$missing_x" ]]; then
    tools/desktop/picture.sh build "$snapshot"
    echo "run.sh: wrote $snapshot (taken from a private Xvfb display, web pages included)"
  else
    QT_QPA_PLATFORM=offscreen build/Korvane --snapshot "$snapshot"
    echo "run.sh: wrote $snapshot (offscreen, because ${missing_x% } is missing: the web pages are not in it)"
  fi
else
  QT_QPA_PLATFORM=xcb build/Korvane
fi
