#!/usr/bin/env bash
# Installs the Debian packages of tools/debian-packages.txt that are missing,
# with apt-get as root or through sudo. A no-op when everything is there.
# ORV_SKIP_DEPS=1 skips the step (for machines set up by other means).
#
# Another package manager at work (a second ./test.sh, the machine's own
# daily package jobs after boot) holds the package lock: the step waits for
# it, up to 5 minutes, instead of failing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ "${ORV_SKIP_DEPS:-0}" == "1" ]]; then
  echo "ORV_SKIP_DEPS=1: not checking or installing packages"
  exit 0
fi
if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "install-deps: this is not a Debian-like system (no dpkg-query or apt-get)." >&2
  echo "  Install the packages of tools/debian-packages.txt (or their equivalents) by hand," >&2
  echo "  then run again with ORV_SKIP_DEPS=1." >&2
  exit 1
fi

# The locks apt-get and dpkg take: the front end's and the package lists'.
# (Tests point these at files of their own.)
read -r -a lock_files <<<"${ORV_PACKAGE_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock}"
lock_wait_seconds=${ORV_PACKAGE_LOCK_WAIT:-300}

missing_packages() {  # the wanted packages not installed, one a line, sorted
  local wanted
  mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/debian-packages.txt" | sort -u)
  # One query for all; a package dpkg never heard of is left out of its answer.
  comm -23 <(printf '%s\n' "${wanted[@]}") \
    <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
      awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' | sort -u)
}

# lock_holder FILE: prints the process id holding a lock on FILE (nothing
# when none does), read from the kernel's table of locks: no tool beyond the
# base system is needed, and no lock is taken to find out.
lock_holder() {
  local inode
  [[ -e "$1" ]] || return 0
  inode=$(stat -c %i -- "$1" 2>/dev/null) || return 0
  # "1: POSIX  ADVISORY  WRITE 2507 fe:01:1234 0 EOF"; waiters carry "->".
  awk -v inode="$inode" '$2 != "->" { n = split($6, id, ":"); if (id[n] == inode && $5 > 0) { print $5; exit } }' /proc/locks
}

holder_name() {  # holder_name PID: the process's name
  cat "/proc/$1/comm" 2>/dev/null || echo "ended"
}

still_held() {  # still_held PID: the failure when waiting did not help
  echo "install-deps: the package lock is still held by $1 ($(holder_name "$1")); run the command again when it ends" >&2
}

any_lock_holder() {  # the holder of the first lock that is held, or nothing
  local f pid
  for f in "${lock_files[@]}"; do
    pid=$(lock_holder "$f")
    [[ -n "$pid" ]] && { echo "$pid"; return 0; }
  done
  return 0
}

# wait_for_locks: returns once no package lock is held; says so when it has to
# wait, and fails with the holder's name when one is still held at the end.
wait_for_locks() {
  local pid deadline=$((SECONDS + lock_wait_seconds)) told=0
  while pid=$(any_lock_holder) && [[ -n "$pid" ]]; do
    if [[ $told -eq 0 ]]; then
      echo "install-deps: waiting up to $((lock_wait_seconds / 60)) min for another package manager (pid $pid, $(holder_name "$pid"))"
      told=1
    fi
    if [[ $SECONDS -ge $deadline ]]; then
      still_held "$pid"
      return 1
    fi
    sleep 1
  done
}

# apt_step quiet|loud ARGS...: one apt-get run (its output dropped when
# quiet), which itself waits for a lock taken in the meantime; a failure
# while a lock is held names its holder.
apt_step() {
  local mode=$1 ok=0; shift
  wait_for_locks || return 1
  if [[ $mode == quiet ]]; then
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@" >/dev/null && ok=1
  else
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait_seconds" "$@" && ok=1
  fi
  [[ $ok -eq 1 ]] && return 0
  local pid
  pid=$(any_lock_holder)
  [[ -n "$pid" ]] && still_held "$pid"
  return 1
}

mapfile -t missing < <(missing_packages)
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "install-deps: about to install with apt-get: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: these packages are missing and this is not root, and there is no sudo." >&2
    echo "  As root: apt-get install ${missing[*]}" >&2
    echo "  Then run again (or with ORV_SKIP_DEPS=1 to skip this check)." >&2
    exit 1
  fi
  sudo=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
export DEBIAN_FRONTEND=noninteractive

# Another package manager may be installing the same packages (a second
# clone's ./test.sh): once it is done, what is still missing is asked for.
wait_for_locks || exit 1
mapfile -t missing < <(missing_packages)
if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: another package manager installed them."
  exit 0
fi
if ! apt_step loud update -qq ||
   ! apt_step quiet install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "install-deps: apt-get could not install: ${missing[*]}" >&2
  exit 1
fi
echo "install-deps: installed."
