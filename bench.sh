#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs every one of them; each
# compares our code with the reference it names in the same run. The goals
# table (every goal, the figure reached and whether it is met) comes last.
# --quick-memory runs the memory benchmark for 1 + 2 minutes instead of
# 1 + 10; --signin-against BUILD times the sign-in of another build folder
# (an older commit's program folder) beside this one's, in the same run, and
# judges this one against it (repeatable); --reopen-against BUILD does the
# same for a page brought back after its process ended (the click on its
# line to the page drawn); any other argument goes to every Google Benchmark
# program.
set -euo pipefail
cd "$(dirname "$0")"
memory_args=()
bench_args=()
signin_builds=()
reopen_builds=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --quick-memory) memory_args=(--minutes 1 2) ;;
    --signin-against) signin_builds+=("$2"); shift ;;
    --reopen-against) reopen_builds+=("$2"); shift ;;
    *) bench_args+=("$1") ;;
  esac
  shift
done
./tools/install-deps.sh
cmake -S . -B build-bench -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DORV_BENCH=ON -DORV_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Every benchmark runs, whatever the one before it did: a program that ends
# with an error or misses its budget is noted in the goals table and the
# run goes on. The exit code, given after the table, says whether every goal
# was met.
set +e
for b in build-bench/bench_*; do
  [[ -x "$b" ]] || continue
  name=$(basename "$b")
  echo "== $name"
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$b" "${bench_args[@]}" | tee -a "$log"
  status=${PIPESTATUS[0]}
  # A benchmark reports a missed budget in its goal rows and ends with 0; any
  # other end (a scene that could not be set up, a crash) is a goal missed.
  if [[ $status -ne 0 ]]; then
    echo "goal row | $name runs to its end | exit code $status | exit code 0 | NOT met" >>"$log"
  fi
done
echo "== memory after sign-in"
python3 bench/memory_bench.py --build build-bench "${memory_args[@]}" | tee -a "$log"
status=${PIPESTATUS[0]}
if [[ $status -ne 0 ]]; then
  echo "goal row | memory_bench.py runs to its end | exit code $status | exit code 0 | NOT met" >>"$log"
fi
echo "== sign-in"
python3 bench/signin_bench.py build-bench "${signin_builds[@]}" | tee -a "$log"
status=${PIPESTATUS[0]}
if [[ $status -ne 0 ]]; then
  echo "goal row | signin_bench.py runs to its end | exit code $status | exit code 0 | NOT met" >>"$log"
fi
echo "== page back"
python3 bench/page_reopen_bench.py build-bench "${reopen_builds[@]}" | tee -a "$log"
status=${PIPESTATUS[0]}
if [[ $status -ne 0 ]]; then
  echo "goal row | page_reopen_bench.py runs to its end | exit code $status | exit code 0 | NOT met" >>"$log"
fi
echo
echo "== goals"
grep '^goal row |' "$log" | sed 's/^goal row | //' |
  awk -F' \\| ' 'BEGIN { printf "%-72s %-34s %-18s %s\n", "path", "figure", "goal", "" }
                 { printf "%-72s %-34s %-18s %s\n", $1, $2, $3, $4 }'
missed=$(grep -c '^goal row | .* | NOT met$' "$log")
if [[ $missed -gt 0 ]]; then
  echo "bench: $missed goal(s) NOT met"
  exit 1
fi
echo "bench: every goal met"
