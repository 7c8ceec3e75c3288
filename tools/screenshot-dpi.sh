#!/usr/bin/env bash
# Builds Tolvane and takes the README's picture of it at 144 DPI: the system DPI
# is set in the build's Wine prefix (HKCU\Control Panel\Desktop\LogPixels, read
# when a program starts) for this one start and put back afterwards. The
# picture, cut down to the tool's window, goes to docs/screenshot-144dpi.png (or
# the path given) and its path is printed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"

SHOT="$(realpath -m "${1:-$ROOT/docs/screenshot-144dpi.png}")"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  set -u
  source "$0/tools/wine-env.sh"
  ensure_wine_prefix
  wineserver -p
  key="HKCU\\Control Panel\\Desktop"
  old="$(wine reg query "$key" /v LogPixels 2>/dev/null | tr -d "\r" |
         awk "\$1 == \"LogPixels\" { print \$3 }")"
  restore() {
    if [ -n "$old" ]; then
      wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((old))" /f >/dev/null 2>&1
    else
      wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1
    fi
    wineserver -k || true
  }
  trap restore EXIT
  wine reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  # A window manager, where there is one, draws the caption and places the
  # window clear of Wine'"'"'s tray.
  if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & fi
  wine "$BUILD/Tolvane.exe" &
  sleep "${TOLVANE_SHOT_DELAY:-8}"
  id="$(xdotool search --name "^Tolvane\$" | head -n 1)"
  eval "$(xdotool getwindowgeometry --shell "$id")"
  # Point at the tool'"'"'s own list, so that the picture shows it at work.
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 2
  # Only the window with its caption and borders: the rest of the screen is
  # the display'"'"'s black background.
  import -window root "$1"
  convert "$1" -fuzz 2% -trim +repage "$1"
' "$ROOT" "$SHOT"
echo "$SHOT"
