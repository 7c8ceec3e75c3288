#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and starts it under Wine on $DISPLAY.
# Without a display: runs it for a few seconds in a virtual one and saves a
# screenshot, whose path is printed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"

if [ -n "${DISPLAY:-}" ]; then
  ensure_wine_prefix
  exec wine "$BUILD/Tolvane.exe"
fi

SHOT="$BUILD/screenshot.png"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  source "$0/tools/wine-env.sh"
  ensure_wine_prefix
  wine "$BUILD/Tolvane.exe" &
  sleep "${TOLVANE_SHOT_DELAY:-6}"
  # Point at the tool'"'"'s own list, so that the picture shows it at work.
  xdotool mousemove 320 120 || true
  sleep 1
  import -window root "$1"
  wineserver -k || true
' "$ROOT" "$SHOT"
echo "$SHOT"
