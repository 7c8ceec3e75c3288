#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and takes the README's picture of it
# on two monitors side by side (the desktop kind monitors2 of tools/desktop.sh:
# Xvfb with openbox, the screen split into two monitors): the tool on the
# primary, the cursor on Wine's notepad on the second, framed in red there.
# The monitors' edge and names are drawn in afterwards, since both show the
# display's black background. Writes screenshot-monitors.png into the folder
# given (default docs/).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"
source "$ROOT/tools/desktop.sh"
OUT="$(mkdir -p "${1:-$ROOT/docs}" && cd "${1:-$ROOT/docs}" && pwd)"

enter_desktop monitors2

wine notepad </dev/null >/dev/null 2>&1 &
notepad="$(wait_window notepad.exe)"
xdotool windowmove "$notepad" 1300 240 windowsize "$notepad" 420 320
sleep 1
xdotool mousemove 1500 400 click 1
xdotool type --delay 20 "Tolvane"

wine "$BUILD/Tolvane.exe" </dev/null >/dev/null 2>&1 &
wait_window tolvane.exe >/dev/null
sleep 2

# The cursor on notepad's text, through the window system's own queue.
wine "$BUILD/input_script.exe" move 1500 420 wait 2000 </dev/null >/dev/null 2>&1

shot="$OUT/screenshot-monitors.png"
/usr/bin/python3 "$ROOT/tools/shoot.py" "$shot"
convert "$shot" -fill none -stroke gray60 -strokewidth 2 -draw "line 1024,0 1024,767" \
  -stroke none -fill gray75 -pointsize 18 \
  -annotate +20+750 "Monitor 1 (primary)" -annotate +1044+750 "Monitor 2" "$shot"
echo "$shot"
