# The X server's view of the windows: a window's geometry, map state and
# process, the window tree (the terminal's and its pages' windows, a window
# new since a list of them) and which window has the keyboard (what the
# server put on the screen between two looks is in the window record,
# record.sh). Sourced by stage.sh and picture.sh.
#
# Needs: wait_for (core.sh).

# geometry WID: "X Y W H" of a window in root coordinates.
geometry() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
    END { if (w == "") exit 1; print x, y, w, h }'
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# pid_of WID: the process that owns a window (its _NET_WM_PID).
pid_of() { xprop -id "$1" _NET_WM_PID 2>/dev/null | awk '/= / { print $3; f = 1 } END { exit !f }'; }

# tree_lines: one line per window of the whole tree: depth, id, parent id,
# class (the second WM_CLASS word, "-" without one), X, Y, W, H (root
# coordinates). The map state is not in it: see viewable.
tree_lines() {
  xwininfo -root -tree | awk '
    /^ *0x[0-9a-f]+ / {
      match($0, /^ */); depth = (RLENGTH - 5) / 3 + 1
      id = $1; up[depth] = id
      parent = (depth > 1) ? up[depth - 1] : "root"
      cls = "-"
      if (match($0, /: \("[^"]*" "[^"]*"\)  /)) {
        split(substr($0, RSTART, RLENGTH), q, "\""); cls = q[4]
      }
      split($(NF - 1), wh, /[x+]/)
      abs = $NF; sub(/^\+/, "", abs); split(abs, a, "+")
      print depth, id, parent, cls, a[1], a[2], wh[1], wh[2]
    }'
}

# windows_of_class CLASS: ids of the windows whose WM_CLASS names CLASS.
windows_of_class() { tree_lines | awk -v c="$1" '$4 == c { print $2 }'; }

# korvane_main: the id of the terminal's main window (its largest viewable
# top-level window of class Korvane).
korvane_main() {
  local id best="" area=0 x y w h
  for id in $(windows_of_class Korvane); do
    viewable "$id" || continue
    read -r x y w h < <(geometry "$id") || continue
    if ((w * h > area)); then area=$((w * h)); best=$id; fi
  done
  [[ -n "$best" ]] && echo "$best"
}

# korvane_toplevels: the terminal's viewable top-level windows (its main
# window, menus, the keyboard search, notices): windows of class Korvane
# with no Korvane window above them.
korvane_toplevels() {
  local id
  for id in $(tree_lines | awk '
      { cls[$2] = $4; par[$2] = $3; order[NR] = $2 }
      END {
        for (i = 1; i <= NR; i++) {
          id = order[i]; if (cls[id] != "Korvane") continue
          top = 1; p = par[id]
          while (p != "root" && p != "") { if (cls[p] == "Korvane") { top = 0; break } p = par[p] }
          if (top) print id
        }
      }'); do
    viewable "$id" && echo "$id"
  done
  true
}

# brisel_outside_korvane: prints every viewable window of class Brisel whose
# ancestors hold no window of class Korvane (a page that lies loose on the
# screen or in a window-manager frame); succeeds when there is none.
brisel_outside_korvane() {
  local bad
  bad=$(tree_lines | awk '
    { cls[$2] = $4; par[$2] = $3; order[NR] = $2 }
    END {
      for (i = 1; i <= NR; i++) {
        id = order[i]; if (cls[id] != "Brisel") continue
        inside = 0; p = par[id]
        while (p != "root" && p != "") { if (cls[p] == "Korvane") { inside = 1; break } p = par[p] }
        if (!inside) print id
      }
    }')
  local id out=""
  for id in $bad; do viewable "$id" && out+="$id "; done
  [[ -z "$out" ]] || { echo "$out"; return 1; }
}

# brisel_viewable: ids of the viewable windows of class Brisel.
brisel_viewable() {
  local id
  for id in $(windows_of_class Brisel); do viewable "$id" && echo "$id"; done
  true
}

# ---- the terminal's windows -------------------------------------------------

# terminal_windows: the viewable top-level windows of the terminal, one id a line.
terminal_windows() {
  local id
  for id in $(windows_of_class Korvane); do viewable "$id" && echo "$id"; done
  true
}

# new_window BEFORE: a viewable window of the terminal not in BEFORE (sets NEW).
new_window() {
  local id
  NEW=""
  for id in $(terminal_windows); do grep -qx "$id" <<<"$1" || NEW=$id; done
  [[ -n "$NEW" ]]
}

window_gone() { ! viewable "$1"; }

# ---- the keyboard -----------------------------------------------------------

# keyboard_in_page: the X input focus lies in a page's window (class Brisel):
# typed keys reach the page wherever the pointer is.
keyboard_in_page() {
  local focus id
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  for id in $(brisel_viewable); do ((id == focus)) && return 0; done
  return 1
}

# keyboard_in_terminal: the X input focus lies in a window of the terminal.
keyboard_in_terminal() {
  local focus id
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  for id in $(windows_of_class Korvane); do ((id == focus)) && return 0; done
  return 1
}

# keyboard_on WID: the X input focus lies on the window.
keyboard_on() {
  local focus
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  ((focus == $1))
}

# focus_window: the window that has the X input focus, as xdotool names it
# ("no window" when the server has none).
focus_window() {
  local focus
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || focus=0
  if ((focus == 0)); then echo "no window"; else echo "$focus"; fi
}

# ---- the window manager -----------------------------------------------------

# wait_for_window_manager NAME: waits until the window manager takes
# requests. It names its window on the root window early in its start, and
# what reaches openbox before its start ends (a window's map) waits there,
# unanswered, until some later event comes: a window shown meanwhile stayed
# unmanaged. Once it tells how many desktops it has, it is asked for one more
# and then for those it had (with wmctrl), each request sent again at each
# look: only its running event loop answers them. Without wmctrl (the
# picture's desktop) it waits for the desktops alone.
desktops() { xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | awk '/= / { print $3; f = 1 } END { exit !f }'; }
has_desktops() { wmctrl -n "$1" && [[ "$(desktops)" == "$1" ]]; }
wait_for_window_manager() {
  wait_for 30 "$1 to manage the screen" desktops
  command -v wmctrl >/dev/null || return 0
  local had
  had=$(desktops)
  wait_for 30 "$1 to answer a request" has_desktops $((had + 1))
  wait_for 30 "$1 to answer a request" has_desktops "$had"
}
