#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the benchmarks under
# Wine on a desktop of its own (tools/desktop.sh); prints their tables:
#  - the tick benchmark (tests/bench/tick_bench.cpp); extra arguments go to it;
#  - the overlay benchmark (tests/bench/overlay_bench.cpp): its memory and
#    paint time on one monitor and on two (the desktop kind monitors2);
#  - the CPU table: the real Tolvane.exe left open on fixture windows, CPU time
#    from /proc/PID/stat, of this tree's exe and, in the same run, of the exe
#    built from TOLVANE_BASELINE (default: the main of before the tool stopped
#    repainting what did not change), built once into build/baseline-COMMIT.
# TOLVANE_BENCH=tick, overlay or cpu runs only one of them;
# TOLVANE_CPU_SECONDS (default 10) is the length of each CPU measurement.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"
source "$ROOT/tools/desktop.sh"
enter_desktop

BENCH="${TOLVANE_BENCH:-all}"
BASELINE="${TOLVANE_BASELINE:-2916199}"
CPU_SECONDS="${TOLVANE_CPU_SECONDS:-10}"
status=0

# Output goes through files: Wine's helper processes inherit the program's
# descriptors and would hold a pipe open until the server stops.
if [ "$BENCH" = all ] || [ "$BENCH" = tick ]; then
  out="$DESKTOP_DIR/bench.out"
  wine "$BUILD/tick_bench.exe" "$@" >"$out" 2>&1 </dev/null || status=$?
  cat "$out"
fi
if [ "$BENCH" = tick ]; then exit $status; fi

# The overlay on this desktop's one monitor, then on a desktop of two.
if [ "$BENCH" = all ] || [ "$BENCH" = overlay ]; then
  echo
  out="$DESKTOP_DIR/overlay.out"
  wine "$BUILD/overlay_bench.exe" "$(head -1 "$DESKTOP_DIR/pids")" >"$out" 2>&1 </dev/null ||
    status=$?
  cat "$out"
  (
    enter_desktop monitors2
    wine "$BUILD/overlay_bench.exe" "$(head -1 "$DESKTOP_DIR/pids")" \
      >"$DESKTOP_DIR/overlay.out" 2>&1 </dev/null
    cat "$DESKTOP_DIR/overlay.out"
  ) || status=$?
fi
if [ "$BENCH" = overlay ]; then exit $status; fi

# The exe of the baseline commit, built without its tests; fails when the
# commit is not in this clone.
baseline_exe() {
  local commit dir
  commit="$(git -C "$ROOT" rev-parse --short=12 "$BASELINE^{commit}" 2>/dev/null)" || return 1
  dir="$BUILD/baseline-$commit"
  if [ ! -f "$dir/build/Tolvane.exe" ]; then
    rm -rf "$dir"
    mkdir -p "$dir/src"
    git -C "$ROOT" archive "$commit" | tar -x -C "$dir/src"
    cmake -S "$dir/src" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-i686.cmake" \
          -DCMAKE_BUILD_TYPE=MinSizeRel -DTOLVANE_BUILD_TESTS=OFF >/dev/null
    cmake --build "$dir/build" --parallel "$(nproc)" --target Tolvane -- --no-print-directory \
      >/dev/null
  fi
  echo "$dir/build/Tolvane.exe"
}

# The Wine server of this desktop's prefix, found by its environment.
server_pid() {
  local file pid
  for file in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid="${file#/proc/}"
    pid="${pid%/environ}"
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in
      */wineserver*) echo "$pid"; return 0 ;;
    esac
  done
  return 1
}

# Starts the exe, measures it with cpu_bench and waits for it to end; the
# figures go to the file.
measure_cpu() {
  local exe="$1" figures="$2" tool i
  wine "$exe" </dev/null >/dev/null 2>&1 &
  tool=$!
  wine "$BUILD/cpu_bench.exe" "$tool" "$(server_pid)" "$(head -1 "$DESKTOP_DIR/pids")" \
       "$CPU_SECONDS" >"$figures" 2>&1 </dev/null || status=$?
  for i in $(seq 100); do
    if ! kill -0 "$tool" 2>/dev/null; then break; fi
    sleep 0.1
  done
  kill "$tool" 2>/dev/null || true
  wait "$tool" 2>/dev/null || true
}

today="$DESKTOP_DIR/cpu-today.out"
new="$DESKTOP_DIR/cpu-new.out"
: >"$today"
if exe="$(baseline_exe)"; then
  measure_cpu "$exe" "$today"
  label="today ($BASELINE)"
else
  echo "(baseline $BASELINE is not in this clone: only this tree's exe is measured)"
  label="today (not measured)"
fi
measure_cpu "$BUILD/Tolvane.exe" "$new"
{ grep -v '^\(cpu\|latency\) ' "$today" | sed "s/^/$label: /"
  grep -v '^\(cpu\|latency\) ' "$new" | sed "s/^/new: /"; } || true

echo
echo "=== CPU of Tolvane.exe while it sits open, ${CPU_SECONDS} s each, % of one core ==="
echo "(utime + stime from /proc/PID/stat; server = wineserver, X = Xvfb; a machine shared"
echo " with other work gives upper bounds)"
awk -v label="$label" '
  { run = FILENAME == ARGV[1] ? 1 : 2 }
  $1 == "cpu"     { tool[run, $2] = $3; server[run, $2] = $4; x[run, $2] = $5; keys[$2] = 1 }
  $1 == "latency" { p50[run, $2] = $3; p90[run, $2] = $4; n[run, $2] = $5 }
  function cell(r, k) {
    if (!((r, k) in tool)) return sprintf("%22s", "-")
    return sprintf("%6.2f %6.2f %6.2f   ", tool[r, k], server[r, k], x[r, k])
  }
  function ratio(k, both,   a, b) {
    if (!((1, k) in tool) || !((2, k) in tool)) return "-"
    a = tool[1, k] + (both ? server[1, k] : 0)
    b = tool[2, k] + (both ? server[2, k] : 0)
    return a > 0 ? sprintf("%.2f", b / a) : "-"
  }
  END {
    split("typical-shown typical-hidden wide-shown storm", order, " ")
    names["typical-shown"]  = "typical tree hovered, main window shown"
    names["typical-hidden"] = "typical tree hovered, main window hidden"
    names["wide-shown"]     = "window of 5,000 children hovered"
    names["storm"]          = "typical tree, 100 WM_TIMER posted a second"
    printf "%-42s %-25s %-25s %s\n", "", label, "new (this tree)", "new/today"
    printf "%-42s %22s %22s %s\n", "situation", "tool server      X   ", "tool server      X   ", \
           "tool  tool+server"
    for (i = 1; i <= 4; i++) {
      k = order[i]
      printf "%-42s %s  %s  %-5s %s\n", names[k], cell(1, k), cell(2, k), ratio(k, 0), ratio(k, 1)
    }
    print ""
    latency("slow-chain", "posted input while a chain of 20 windows that answer WM_GETTEXT after 90 ms is hovered:")
    latency("storm", "posted input while 100 WM_TIMER a second are posted to the tool:")
  }
  function latency(k, title,   r) {
    print title
    for (r = 1; r <= 2; r++) {
      if ((r, k) in p90)
        printf "  %-24s median %5d ms, 90th percentile %5d ms (%d samples)\n", \
               r == 1 ? label : "new (this tree)", p50[r, k], p90[r, k], n[r, k]
    }
  }
' "$today" "$new"
exit $status
