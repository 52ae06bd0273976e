#!/usr/bin/env bash
# tools/install-deps.sh against a package manager that holds the package
# lock: it waits and goes on, notices packages the other one installed, and
# gives up with the holder's name when the lock stays held. apt-get,
# dpkg-query and sudo are stand-ins on PATH; the locks are files of the test's
# own folder, held by flock(1) as dpkg holds its own.
#
#   tools/tests/install_deps_test.sh WORK_DIR
set -uo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/install-deps.sh
work=${1:?usage: $0 WORK_DIR}
rm -rf "$work" && mkdir -p "$work/bin"
failures=0
fail() { echo "FAIL $case_name: $*"; failures=$((failures + 1)); }

# The stand-ins. dpkg-query: every package is installed but those listed in
# $STATE/missing. apt-get: logs its arguments; "install" installs them.
cat >"$work/bin/dpkg-query" <<'STANDIN'
#!/usr/bin/env bash
# dpkg-query -W -f='${Package} ${Status}\n' PACKAGE...
rc=0
for pkg in "$@"; do
  [[ "$pkg" == -* ]] && continue
  if grep -qxF -- "$pkg" "$STATE/missing"; then echo "dpkg-query: no packages found matching $pkg" >&2; rc=1; continue; fi
  echo "$pkg install ok installed"
done
exit $rc
STANDIN
cat >"$work/bin/apt-get" <<'STANDIN'
#!/usr/bin/env bash
echo "$*" >>"$STATE/apt.log"
if [[ " $* " == *" install "* ]]; then
  for a in "$@"; do grep -vxF -- "$a" "$STATE/missing" >"$STATE/missing.new"; mv "$STATE/missing.new" "$STATE/missing"; done
fi
exit 0
STANDIN
cat >"$work/bin/sudo" <<'STANDIN'
#!/usr/bin/env bash
exec "$@"
STANDIN
chmod +x "$work/bin/"*

# wait_until SECONDS CHECK...: polls CHECK until it holds (1 when it never did)
wait_until() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [[ $SECONDS -ge $deadline ]] && return 1; sleep 0.1; done
}

# holds_lock FILE: some process holds FILE's lock now, tried afresh at each
# poll (a holder slow to start on a loaded machine takes it after the first
# try); -E gives the conflict an exit code that no other failure of flock's
# has.
holds_lock() {
  flock -n -E 42 "$1" true
  [[ $? -eq 42 ]]
}

# One case: the locks, a holder on the first, install-deps with a wait of
# $wait seconds; the holder lets go when the case says so.
setup_case() {  # setup_case NAME WAIT: a fresh state, xdotool missing
  case_name=$1 wait=$2
  export STATE="$work/$case_name"
  mkdir -p "$STATE"
  echo xdotool >"$STATE/missing"
  : >"$STATE/apt.log"
  frontend="$STATE/lock-frontend" lists="$STATE/lists-lock"
  : >"$frontend" && : >"$lists"
  flock -x "$lists" bash -c "while [[ ! -e '$STATE/release' ]]; do sleep 0.05; done; [[ -e '$STATE/install-meanwhile' ]] && : >'$STATE/missing'; true" &
  holder=$!
  wait_until 60 holds_lock "$lists" || fail "the holder took no lock"
  ( PATH="$work/bin:$PATH" ORV_PACKAGE_LOCKS="$frontend $lists" ORV_PACKAGE_LOCK_WAIT=$wait \
      "$script" >"$STATE/out" 2>&1; echo $? >"$STATE/rc" ) &
  runner=$!
}
finish_case() {
  : >"$STATE/release"
  wait "$holder" "$runner" 2>/dev/null
}
said() { grep -qsF -- "$1" "$STATE/out"; }  # quiet until the step has made its output file

# 1. The lock is released: the step said it waits, named the holder, and
#    asked apt-get with the lock time-out.
setup_case waits-then-installs 300
wait_until 120 said "install-deps: waiting up to 5 min for another package manager (pid $holder, flock)" ||
  fail "no waiting line: $(cat "$STATE/out")"
[[ -s "$STATE/apt.log" ]] && fail "apt-get ran while the lock was held: $(cat "$STATE/apt.log")"
finish_case
[[ "$(cat "$STATE/rc")" == 0 ]] || fail "exit $(cat "$STATE/rc"): $(cat "$STATE/out")"
grep -qxF -- "-o DPkg::Lock::Timeout=300 update -qq" "$STATE/apt.log" || fail "update: $(cat "$STATE/apt.log")"
grep -qxF -- "-o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends xdotool" "$STATE/apt.log" ||
  fail "install: $(cat "$STATE/apt.log")"

# 2. The other package manager installed what was missing: nothing to do.
setup_case installed-meanwhile 300
: >"$STATE/install-meanwhile"
wait_until 120 said "waiting up to" || fail "no waiting line: $(cat "$STATE/out")"
finish_case
[[ "$(cat "$STATE/rc")" == 0 ]] || fail "exit $(cat "$STATE/rc"): $(cat "$STATE/out")"
[[ -s "$STATE/apt.log" ]] && fail "apt-get ran for nothing: $(cat "$STATE/apt.log")"
said "install-deps: another package manager installed them." || fail "$(cat "$STATE/out")"

# 3. The lock stays held past the wait: a clear failure naming the holder.
setup_case still-held 2
wait_until 120 test -s "$STATE/rc" || fail "install-deps did not give up"
[[ "$(cat "$STATE/rc")" != 0 ]] || fail "exit 0 with the lock held: $(cat "$STATE/out")"
said "install-deps: the package lock is still held by $holder (flock); run the command again when it ends" ||
  fail "$(cat "$STATE/out")"
[[ -s "$STATE/apt.log" ]] && fail "apt-get ran with the lock held: $(cat "$STATE/apt.log")"
finish_case

[[ $failures -eq 0 ]] && echo "install-deps: every case passed"
exit $((failures > 0))
