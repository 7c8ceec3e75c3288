#!/usr/bin/env bash
# Runs one Windows test program, for one CTest case, on a desktop of its own:
# its own X display with a window manager (TOLVANE_DESKTOP: managed, the
# default; tray, with a system tray; bare, none), its own copy of the template
# Wine prefix of its locale (TOLVANE_LANG, Japanese by default) and so its own
# wineserver. Cases can then run in parallel without seeing each other's
# cursor, focus or windows. When the case ends, by itself or because CTest
# stopped it, everything it started is ended: a reaper outside CTest's process
# tree cleans up after a killed case.
#
# Listing the cases of a program (--gtest_list_tests) needs no desktop: it
# runs in a listing prefix of its own whose server stays up between calls.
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

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then
    listing="$BUILD/wineprefix-list"
    (
      flock 9
      [ -d "$listing" ] || cp -a "$TEMPLATE_PREFIX" "$listing"
    ) 9>"$BUILD/.wineprefix-list.lock"
    export WINEPREFIX="$listing"
    unset DISPLAY
    wineserver -p 30 </dev/null >/dev/null 2>&1
    out="$(mktemp)"
    run_to_file "$out" "$@"
    status=$?
    rm -f "$out"
    exit $status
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
