#!/usr/bin/env bash
# Compiles every test source of a unity tree on its own, syntax only, with
# the flags of its batch, so that a test source that builds only because an
# earlier source of its batch included what it uses fails here, as it would
# in a tree configured by hand (which builds source by source).
#
#   tools/check-alone.sh <build dir> [jobs]
#
# Reads <build dir>/compile_commands.json: each unity batch's command, with
# the batch's file replaced by one of the sources it includes, its output and
# dependency file left out and -fsyntax-only added. Exits non-zero, with the
# compiler's messages, when a source fails. Run after the build (generated
# headers must exist). Most of its time is the shared headers read once per
# source: about 6 CPU-seconds a test source.
set -euo pipefail
dir=$(cd "$1" && pwd)
jobs=${2:-$(nproc)}
db="$dir/compile_commands.json"
[[ -s "$db" ]] || { echo "check-alone: $db is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 143' TERM

# One line per unity batch: directory, command and file, tab-separated, with
# the JSON escapes of CMake's writer (\" and \\) undone.
awk '
  function value(line) {
    sub(/^[^:]*: *"/, "", line); sub(/",? *$/, "", line)
    gsub(/\\\\/, "\001", line); gsub(/\\"/, "\"", line); gsub("\001", "\\", line)
    return line
  }
  /^ *"directory":/ { d = value($0) }
  /^ *"command":/   { c = value($0) }
  /^ *"file":/      { f = value($0); if (f ~ /\/Unity\/unity_[0-9]+_cxx\.cxx$/) print d "\t" c "\t" f }
' "$db" >"$work/batches"

n=0
while IFS=$'\t' read -r directory command file; do
  # The compiler's own command: no launcher, no object, no dependency file.
  read -r -a words <<<"$command"
  [[ "${words[0]}" == *ccache ]] && command=${command#"${words[0]} "}
  command=$(sed -E 's/ -o [^ ]+//; s/ -MD//; s/ -MT [^ ]+//; s/ -MF [^ ]+//; s/ -c [^ ]+$//' <<<"$command")
  first=1
  while read -r source; do
    # A batch's first source sees nothing of the others: it is checked by
    # the build itself.
    [[ $first -eq 1 ]] && { first=0; continue; }
    [[ "$source" == */tests/* ]] || continue
    n=$((n + 1))
    printf 'cd %q && %s -fsyntax-only %q\n' "$directory" "$command" "$source" >"$work/job$n"
  done < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$file")
done <"$work/batches"

[[ $n -gt 0 ]] || { echo "check-alone: no test source in a unity batch under $dir (not a unity tree?)" >&2; exit 1; }

# Each job prints its messages only when its source fails, and names it.
run_job() {
  local out
  if ! out=$(bash "$1" 2>&1); then
    printf '%s fails on its own:\n%s\n' "$(sed -n 's/.* -fsyntax-only //p' "$1")" "$out"
    return 1
  fi
}
export -f run_job
if ! find "$work" -name 'job*' -print0 | xargs -0 -P "$jobs" -n 1 bash -c 'run_job "$1"' _; then
  echo "check-alone: test sources that compile only in their unity batch (above)" >&2
  exit 1
fi
echo "check-alone: $n test sources compile on their own"
