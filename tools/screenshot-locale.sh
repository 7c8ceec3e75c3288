#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and takes the README's picture of it
# on a system of another ANSI code page than Japanese: under the locale in
# TOLVANE_LANG (default en_US.UTF-8, code page 1252), on a desktop of its own
# (Xvfb with openbox, a private Wine prefix made under that locale), beside
# Wine's notepad. A send that is refused fills the result field, then the
# context menu is opened, so that the picture shows the tool's own Japanese
# texts: menu, column headers, status text and result field. Writes
# screenshot-<locale>.png (for example screenshot-en_US.png) into the folder
# given (default docs/).
set -euo pipefail
export TOLVANE_LANG="${TOLVANE_LANG:-en_US.UTF-8}"
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"
source "$ROOT/tools/desktop.sh"
OUT="$(mkdir -p "${1:-$ROOT/docs}" && cd "${1:-$ROOT/docs}" && pwd)"
PICTURE="$OUT/screenshot-${TOLVANE_LANG%%.*}.png"

enter_desktop

wine notepad </dev/null >/dev/null 2>&1 &
notepad="$(wait_window notepad.exe)"
xdotool windowmove "$notepad" 660 240 windowsize "$notepad" 340 300
sleep 1
xdotool mousemove 830 400 click 1
xdotool type --delay 20 "Tolvane"

wine "$BUILD/Tolvane.exe" </dev/null >/dev/null 2>&1 &
tool="$(wait_window tolvane.exe)"
sleep 2

input() { wine "$BUILD/input_script.exe" "$@" </dev/null >/dev/null 2>&1; }

# WM_SETTEXT with lParam 5, an address the tool does not send: picked onto
# notepad's text, the result field says the send was refused.
eval "$(xdotool getwindowgeometry --shell "$tool")"
input select WM_SETTEXT
input click $((X + WIDTH - 20)) $((Y + 35)) key 0x35
input click $((X + 320)) $((Y + 110)) wait 300 move 800 330 down up wait 1500

# The context menu, opened by a right click in the list.
input rclick $((X + 200)) $((Y + 120)) wait 1500
/usr/bin/python3 "$ROOT/tools/shoot.py" "$PICTURE"
input key 27
echo "$PICTURE"
