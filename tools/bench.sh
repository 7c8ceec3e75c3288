#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tick benchmark under
# Wine in a virtual X display of its own; prints its tables. Extra arguments go
# to the benchmark.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"

# Output goes through a file: Wine's helper processes inherit the program's
# descriptors and would hold a pipe open until the server stops.
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  source "$0/tools/wine-env.sh"
  ensure_wine_prefix
  wineserver -p
  out="$(mktemp)"
  status=0
  wine "$BUILD/tick_bench.exe" "${@}" >"$out" 2>&1 </dev/null || status=$?
  cat "$out"
  rm -f "$out"
  wineserver -k || true
  exit $status
' "$ROOT" "$@"
