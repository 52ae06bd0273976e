#!/usr/bin/env bash
# The whole suite: installs what is missing, builds, runs every test (the
# plain build's suite includes the desktop stage, the real programs on a
# private X server: tools/desktop/, and after it the journeys listed in
# tools/desktop/CMakeLists.txt again without a window manager); then the
# same under AddressSanitizer and UndefinedBehaviorSanitizer, the kernel's
# and the transport's threaded tests under ThreadSanitizer, and every fuzz target for a short time.
# Exits non-zero on any failure.
#
#   ./test.sh            everything
#   ./test.sh --quick    the plain build and suite only
#
# Packages are installed with apt-get as root or through sudo
# (tools/install-deps.sh); ORV_SKIP_DEPS=1 skips that step. The four build
# trees (build, build-asan, build-tsan, build-fuzz) share ccache; paths are
# hashed relative to the checkout and the build folder is left out of the
# hash (the objects carry debug information, which would otherwise tie them
# to one folder), so another clone on the same machine reuses the cache too.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
quick=0
[[ "${1:-}" == "--quick" ]] && quick=1

./tools/install-deps.sh

# The four build trees take about 8 GB and the compiler cache a few more; a
# full disk otherwise shows up only as a linker error deep in the build.
free_kb=$(df -Pk "$root" 2>/dev/null | awk 'NR == 2 { print $4 }' || true)
if [[ -n "$free_kb" && "$free_kb" -lt $((12 * 1024 * 1024)) ]]; then
  echo "warning: only $((free_kb / 1024 / 1024)) GB free beside $root; the build needs about 12 GB" >&2
fi

jobs=$(nproc)
fuzz_seconds=${ORV_FUZZ_SECONDS:-15}

# shellcheck source=tools/configure.sh
source tools/configure.sh

# program_folder <dir>: what the program folder holds, one entry a line: its
# top level and res/ and login_res/ whole, files with their sizes (ctest's
# own Testing/ left out). Tests write beside it (<dir>-output), never into it.
program_folder() {
  (cd "$1" && {
    find . -maxdepth 1 -mindepth 1 ! -name Testing \( -type f -printf '%p %s\n' -o -printf '%p\n' \)
    find res login_res -mindepth 1 \( -type f -printf '%p %s\n' -o -printf '%p\n' \) 2>/dev/null
  } | LC_ALL=C sort)
}

run_suite() {  # run_suite <dir> [ctest args...]
  local dir=$1; shift
  local before after
  before=$(program_folder "$dir")
  # No retry: a test that fails once fails the run. Tests wait on conditions
  # with generous bounds, so load alone does not fail them. Each test binary
  # also has a "<binary>.groups" test that fails when a suite is in no group.
  local rc=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 900 "$@" || rc=$?
  if ((rc != 0)); then
    # The failures' own lines again, last: a log kept only in part (its
    # beginning and its end) still says what failed and why.
    echo "test.sh: the suite in $dir failed; its failure lines:" >&2
    awk '/: Failure$/ { more = 6 }
         { near = more-- > 0 }
         near || (/^(FAIL |desktop[^:]*: (the terminal|failed:)|  \| )|\[  FAILED  \]/ && !/failed: none$/)' \
      "$dir/Testing/Temporary/LastTest.log" 2>/dev/null | head -n 80 >&2 || true
    return "$rc"
  fi
  after=$(program_folder "$dir")
  if [[ "$before" != "$after" ]]; then
    echo "test.sh: the suite changed the program folder $dir (< before, > after):" >&2
    diff <(echo "$before") <(echo "$after") >&2
    return 1
  fi
}

echo "== build"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
# The unity batches hide a test source that uses what only an earlier source
# of its batch includes; a tree configured by hand builds source by source.
# Compiling each test source on its own takes about a quarter of an hour of
# two cores, and the desktop stage at the end of the suite leaves them mostly
# idle for longer than that: the compiles run beside the suite at the lowest
# priority (in a session of their own, so that an early exit ends them all).
alone_log=$(mktemp)
setsid nice -n 19 tools/check-alone.sh build "$jobs" >"$alone_log" 2>&1 &
alone_pid=$!
trap '[[ -z "$alone_pid" ]] || kill -- -"$alone_pid" 2>/dev/null; rm -f "$alone_log"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
echo "== tests (each test source compiled on its own beside them)"
run_suite build
echo "== each test source compiled on its own (syntax only)"
alone_rc=0
wait "$alone_pid" || alone_rc=$?
alone_pid=
cat "$alone_log"
[[ $alone_rc -eq 0 ]] || exit 1

[[ $quick -eq 1 ]] && exit 0

echo "== build with AddressSanitizer and UndefinedBehaviorSanitizer"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DORV_SANITIZE=ON
cmake --build build-asan -j "$jobs"
echo "== tests under the sanitizers"
run_suite build-asan

echo "== threaded code under ThreadSanitizer"
# The areas whose tests race threads on purpose: the kernel, the window
# system and the processes that talk to each other, the transport and both
# HTTP paths, the market-data engine, the stores, the trade session, the
# private stores that race processes, and every window or control that is fed
# from a network or worker thread. One entry a line, in name order.
tsan_targets=(
  charts_tests
  controls_tests
  foundation_tests
  home_tests
  ipc_peer
  marketdata_tests
  monitor_tests
  platform_controls_tests
  platform_ipc_tests
  platform_kernel_tests
  platform_tests
  quotes_tests
  shell_dialog_tests
  shell_frame_page_tests
  shell_frame_tests
  shell_placard_tests
  shell_popup_tests
  shell_tests
  simbroker_http_tests
  simbroker_tests
  simbroker_trade_tests
  stockpage_tests
  tokenstore_tests
  trading_tests
  trading_ui_tests
  updater_tests
)
tsan_labels=(
  bidask
  block-monitor
  blocklist-starmap
  engine
  frame
  grid
  home
  http
  indicator-ui
  kernel
  kline-view
  login
  media-controls
  minute-view
  panels
  platform-controls
  platform-ipc
  platform-ui
  quote-boards
  quote-table
  quote-view
  security
  shell-dialogs
  skin-buttons
  stock-extras
  stock-panels
  stock-popups
  stockpage
  stores
  tactical
  trade
  trade-forms
  trade-window
  transport
  updater
)
tsan_label_regex="^($(IFS='|'; echo "${tsan_labels[*]}"))\$"
configure build-tsan -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
run_suite build-tsan -L "$tsan_label_regex"

echo "== fuzz targets, ${fuzz_seconds}s each"
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_FUZZ=ON -DORV_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz -j "$jobs" --target fuzz_all
# Each target runs for a fixed time on its committed seeds; the targets run
# side by side, one per core.
run_fuzz_target() {  # run_fuzz_target <name>: 0 when the run found nothing
  local name=$1 work="build-fuzz/runs/$1" seeds="fuzz/corpus/$1"
  rm -rf "$work" && mkdir -p "$work/new" "$seeds"
  if (cd "$work" && "$root/build-fuzz/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 new "$root/$seeds" >log.txt 2>&1); then
    echo "-- fuzz $name: nothing found"
    return 0
  fi
  echo "fuzz target $name failed:"; tail -n 60 "$work/log.txt"
  return 1
}
export -f run_fuzz_target
export root fuzz_seconds
fuzz_failed=0
if [[ -s build-fuzz/fuzz_targets.txt ]]; then
  mkdir -p build-fuzz/runs
  grep -v '^$' build-fuzz/fuzz_targets.txt |
    xargs -P "$jobs" -I{} bash -c 'run_fuzz_target "$@"' _ {} || fuzz_failed=1
fi
[[ $fuzz_failed -eq 0 ]] || exit 1
echo "== all passed"
