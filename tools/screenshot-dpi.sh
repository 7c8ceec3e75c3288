#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and takes the README's picture of it
# at 144 DPI on a desktop of its own (Xvfb with openbox, a private copy of the
# Wine prefix whose system DPI, HKCU\Control Panel\Desktop\LogPixels, is set
# to 144 before the tool starts; the copy goes with the desktop). Writes
# screenshot-144dpi.png, cut down to the tool's window, into the folder given
# (default docs/).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"
source "$ROOT/tools/desktop.sh"
OUT="$(mkdir -p "${1:-$ROOT/docs}" && cd "${1:-$ROOT/docs}" && pwd)"

enter_desktop
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f \
  </dev/null >/dev/null 2>&1

wine "$BUILD/Tolvane.exe" </dev/null >/dev/null 2>&1 &
tool=""
for i in $(seq 150); do
  tool="$(xdotool search --onlyvisible --name '^Tolvane$' 2>/dev/null | tail -1)" || true
  if [ -n "$tool" ]; then break; fi
  sleep 0.1
done
[ -n "$tool" ] || { echo "screenshot-dpi: no Tolvane window" >&2; exit 1; }
sleep 2

# The cursor on the tool's own list (its main window, not the overlay that
# covers the screen), so that the picture shows it at work.
eval "$(xdotool getwindowgeometry --shell "$tool")"
wine "$BUILD/input_script.exe" move $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) wait 2000 \
  </dev/null >/dev/null 2>&1

# Only the window with its caption and borders: the rest of the screen is the
# display's black background.
import -window root "$OUT/screenshot-144dpi.png"
convert "$OUT/screenshot-144dpi.png" -fuzz 2% -trim +repage "$OUT/screenshot-144dpi.png"
echo "$OUT/screenshot-144dpi.png"
