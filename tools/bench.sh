#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the tick benchmark under
# Wine on a desktop of its own (tools/desktop.sh); prints its tables. Extra
# arguments go to the benchmark.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"
source "$ROOT/tools/desktop.sh"
enter_desktop

# Output goes through a file: Wine's helper processes inherit the program's
# descriptors and would hold a pipe open until the server stops.
out="$DESKTOP_DIR/bench.out"
status=0
wine "$BUILD/tick_bench.exe" "$@" >"$out" 2>&1 </dev/null || status=$?
cat "$out"
exit $status
