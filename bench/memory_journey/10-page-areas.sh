# The memory of the terminal's page areas: the proportional set size (PSS,
# shared pages counted once over the processes that share them) of Korvane
# and of each page area (its Brisel process and every engine helper below
# it), after sign-in (the home page), after four more areas (财经要闻 and
# 研究报告 as web tabs, 基础资料 on a stock page, 修改密码's pop-up page) and
# MEMORY_MINUTES (default 10) later with everything still open. Sourced by
# the desktop stage (DESKTOP_JOURNEY_DIR=bench/memory_journey), run by
# bench/memory_bench.py; each figure is one line
#   memory | MOMENT | AREA | PID | PROCESSES | PSS kB

# pss_kb PID: the process's PSS in kB (0 once it is gone).
pss_kb() { awk '/^Pss:/ { print $2; f = 1 } END { if (!f) print 0 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

# area_figure PID: "PROCESSES PSS" of a page process with its helpers.
area_figure() {
  local sum n=1 p
  sum=$(pss_kb "$1")
  for p in $(descendants "$1"); do
    sum=$((sum + $(pss_kb "$p")))
    n=$((n + 1))
  done
  echo "$n $sum"
}

declare -A AREA_NAME=()
AREAS=()
# name_new_area NAME: names the page process that was not there before.
name_new_area() {
  local p
  for p in $(brisel_pids); do
    [[ -n "${AREA_NAME[$p]:-}" ]] && continue
    AREA_NAME[$p]=$1
    AREAS+=("$p")
  done
}

# total_kb: Korvane and every page process with its helpers.
total_kb() {
  local sum p
  sum=$(pss_kb "$KORVANE_PID")
  for p in $(descendants "$KORVANE_PID"); do sum=$((sum + $(pss_kb "$p"))); done
  echo "$sum"
}

# settled: the whole terminal's PSS moved less than 2 MB over the last 3 s
# (a page's scripts, pictures and first paint are done).
settled() {
  ((SECONDS - LAST_LOOK >= 3)) || return 1
  local now d
  now=$(total_kb)
  d=$((now - LAST_TOTAL))
  LAST_TOTAL=$now LAST_LOOK=$SECONDS
  ((d > -2048 && d < 2048))
}
settle() {
  LAST_TOTAL=0 LAST_LOOK=0
  wait_for 120 "the terminal's memory to settle" settled
}

# processes_of MOMENT PID: a line for each process of an area, with its
# part in the engine (the --type of a helper).
processes_of() {
  local p kind
  for p in "$2" $(descendants "$2"); do
    kind=$(tr '\0' '\n' <"/proc/$p/cmdline" 2>/dev/null | sed -n 's/^--type=//p; s/^--utility-sub-type=/ /p' | tr -d '\n')
    printf 'memory-process | %s | %s | %s | %s | %s\n' "$1" "${AREA_NAME[$2]}" "$p" "${kind:-Brisel}" "$(pss_kb "$p")"
  done
}

# report MOMENT: one line per figure.
report() {
  local p n kb
  printf 'memory | %s | Korvane | %s | 1 | %s\n' "$1" "$KORVANE_PID" "$(pss_kb "$KORVANE_PID")"
  for p in "${AREAS[@]}"; do
    read -r n kb < <(area_figure "$p")
    printf 'memory | %s | %s | %s | %s | %s\n' "$1" "${AREA_NAME[$p]}" "$p" "$n" "$kb"
    processes_of "$1" "$p"
  done
  printf 'memory | %s | total | %s | %s | %s\n' "$1" "$KORVANE_PID" $(($(descendants "$KORVANE_PID" | wc -l) + 1)) "$(total_kb)"
}

# new_page_shown COUNT: COUNT page processes run and a page window that was
# not on screen at the mark shows text; sets PAGE.
mark_pages() { PAGES_BEFORE=$(brisel_viewable | tr '\n' ' '); }
new_page_shown() {
  brisel_count_is "$1" || return 1
  local id
  for id in $(brisel_viewable); do
    [[ " $PAGES_BEFORE " == *" $id "* ]] && continue
    read -r PAGE_X PAGE_Y PAGE_W PAGE_H < <(geometry "$id") || continue
    PAGE=$id
    page_has_text && return 0
  done
  return 1
}

step "home-page"
wait_for 60 "the home page inside the page area" page_shown
wait_for 60 "the home page's pixels" page_has_text
name_new_area 首页
settle
shot home
report after-sign-in

step "news-tab"
mark_pages
open_menu 资讯
choose_item 0 2   # 财经要闻
wait_for 60 "the 财经要闻 page" new_page_shown 2
name_new_area 财经要闻
shot news

step "reports-tab"
mark_pages
open_menu 资讯
choose_item 1 2   # 研究报告
wait_for 60 "the 研究报告 page" new_page_shown 3
name_new_area 研究报告
shot reports

step "f10"
open_stock 600000
mark_pages
keys F10
wait_for 60 "the 基础资料 page" new_page_shown 4
name_new_area 基础资料
shot f10

step "change-password"
show_quote_table
open_system_menu
mark_pages
choose_item 4 7   # 修改密码
wait_for 60 "修改密码's pop-up page" new_page_shown 5
name_new_area 修改密码
settle
shot change-password
report after-four-areas

step "shown"
minutes=${MEMORY_MINUTES:-10}
log "everything stays open for $minutes min"
shown_for() { ((SECONDS >= shown_until)); }
shown_until=$((SECONDS + ${minutes%.*} * 60))
wait_for $((${minutes%.*} * 60 + 30)) "$minutes minutes to pass" shown_for
shot later
report "after-${minutes}-min"
