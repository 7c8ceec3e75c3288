#!/usr/bin/env bash
# Runs one Windows test program, for one CTest case, on a desktop of its own:
# its own X display with a window manager (TOLVANE_DESKTOP: managed, the
# default; tray, with a system tray; bare, none; monitors2 and monitors3, managed
# with two and three monitors, tools/desktop.sh), its own copy of the template
# Wine prefix of its locale (TOLVANE_LANG, Japanese by default) and so its own
# wineserver. Cases can then run in parallel without seeing each other's
# cursor, focus or windows. When the case ends, by itself or because CTest
# stopped it, everything it started is ended: a reaper outside CTest's process
# tree cleans up after a killed case.
#
# Listing the cases of a program (--gtest_list_tests) needs no desktop: it
# runs in a listing prefix of its own whose server stays up between calls and
# is ended once no listing has run for a while.
#
# Output goes through a file: Wine's helper processes inherit the program's
# descriptors and would keep a pipe to CTest open after the program ended.
set -u
source "$ROOT/tools/wine-env.sh"
source "$ROOT/tools/desktop.sh"

ensure_template_prefix

run_to_file() {
  local out="$1"
  shift
  wine "$@" >"$out" 2>&1 </dev/null
  local status=$?
  cat "$out"
  return $status
}

LISTING_PREFIX="$BUILD/wineprefix-list"
LISTING_IDLE_S=30

# Wine's own services stay connected to the listing prefix's server, so it
# never ends by itself. A reaper, one per build folder and outside CTest's
# process tree, ends it once no listing has run for LISTING_IDLE_S seconds;
# listings hold the prefix's use lock shared, the reaper takes it alone.
start_listing_reaper() {
  setsid bash -c '
    exec 8>"$BUILD/.wineprefix-list.reaper"
    flock -n 8 || exit 0
    source "$ROOT/tools/wine-env.sh"
    source "$ROOT/tools/desktop.sh"
    while sleep 5; do
      idle=$(( $(date +%s) - $(stat -c %Y "$BUILD/.wineprefix-list.stamp") ))
      [ "$idle" -ge "$0" ] || continue
      (
        flock -n 9 || exit 1
        WINEPREFIX="$1" timeout 10 wineserver -k 2>/dev/null
        kill_by_prefix "$1"
      ) 9>"$BUILD/.wineprefix-list.use" && exit 0
    done
  ' "$LISTING_IDLE_S" "$LISTING_PREFIX" </dev/null >/dev/null 2>&1 &
}

list_cases() {
  (
    flock 9
    [ -d "$LISTING_PREFIX" ] || cp -a "$TEMPLATE_PREFIX" "$LISTING_PREFIX"
  ) 9>"$BUILD/.wineprefix-list.lock"
  touch "$BUILD/.wineprefix-list.stamp"
  start_listing_reaper
  export WINEPREFIX="$LISTING_PREFIX"
  unset DISPLAY
  local out status
  out="$(mktemp)"
  # Wine's processes must not inherit the lock, or they would hold it for good.
  exec 9>"$BUILD/.wineprefix-list.use"
  flock -s 9
  wineserver -p </dev/null >/dev/null 2>&1 9>&-
  run_to_file "$out" "$@" 9>&-
  status=$?
  rm -f "$out"
  return $status
}

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    list_cases "$@"
    exit $?
  fi
done

mkdir -p "$BUILD/cases"
case_dir="$(mktemp -d "$BUILD/cases/case.XXXXXX")"
trap 'stop_desktop "$case_dir"' EXIT
trap 'exit 143' TERM INT HUP

# The reaper waits for this shell to end and then ends what it left behind.
setsid bash -c '
  source "$ROOT/tools/wine-env.sh"
  source "$ROOT/tools/desktop.sh"
  while kill -0 "$0" 2>/dev/null; do sleep 1; done
  stop_desktop "$1"
' "$$" "$case_dir" </dev/null >/dev/null 2>&1 &

start_desktop "$case_dir" "${TOLVANE_DESKTOP:-managed}" || exit 1
export WINEPREFIX="$case_dir/prefix"
DISPLAY="$(cat "$case_dir/display")"
export DISPLAY
wineserver -p </dev/null >/dev/null 2>&1
run_to_file "$case_dir/out" "$@"
