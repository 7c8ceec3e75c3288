#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and takes the README's pictures of
# it at work on a desktop of its own (Xvfb with openbox, a private Wine
# prefix): inspecting Wine's notepad, a pick in progress over it (the ring at
# the pick point), the context menu open with the pick's result shown, and
# notepad's text read by WM_GETTEXT into the result field; then the picture at
# 144 DPI (tools/screenshot-dpi.sh), the one on an English system
# (tools/screenshot-locale.sh) and the one on two monitors
# (tools/screenshot-monitors.sh). Writes inspect.png, pick.png, menu.png,
# gettext.png, screenshot-144dpi.png, screenshot-en_US.png and
# screenshot-monitors.png into the folder given (default docs/).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"
source "$ROOT/tools/desktop.sh"
OUT="$(mkdir -p "${1:-$ROOT/docs}" && cd "${1:-$ROOT/docs}" && pwd)"

enter_desktop

shoot() { /usr/bin/python3 "$ROOT/tools/shoot.py" "$OUT/$1"; echo "$OUT/$1"; }

wine notepad </dev/null >/dev/null 2>&1 &
notepad="$(wait_window notepad.exe)"
xdotool windowmove "$notepad" 660 240 windowsize "$notepad" 340 300
sleep 1
xdotool mousemove 830 400 click 1
xdotool type --delay 20 "Tolvane"

wine "$BUILD/Tolvane.exe" </dev/null >/dev/null 2>&1 &
tool="$(wait_window tolvane.exe)"
sleep 2

# Input goes through the window system's own queue, as a user's would.
input() { wine "$BUILD/input_script.exe" "$@" </dev/null >/dev/null 2>&1; }

# Inspecting: the cursor on notepad's text, the list showing its windows.
input move 830 420 wait 2000
shoot inspect.png

# A pick: with WM_GETTEXTLENGTH chosen, a click in the list arms it; the ring
# follows the mouse until the release on notepad's text, which then gets the
# message; "Lresult" shows its answer (the length of "Tolvane").
eval "$(xdotool getwindowgeometry --shell "$tool")"
input select WM_GETTEXTLENGTH
input click $((X + 320)) $((Y + 110)) wait 300 move 800 330 down move 810 340 wait 1500
shoot pick.png
input up wait 1000

# The context menu, opened by a right click in the list.
input rclick $((X + 200)) $((Y + 120)) wait 1500
shoot menu.png
input key 27

# A text as parameter: WM_GETTEXT with a buffer of 260 characters and the
# empty text "" as lParam, picked onto notepad's text; "Lresult" shows the
# answer and the text notepad wrote. The window is widened so that the result
# field shows all of it, and notepad moved below it.
main="$(xdotool search --onlyvisible --name '^Tolvane$' | head -1)"
xdotool windowsize "$main" 1000 200 windowmove "$notepad" 660 270
sleep 1
input select WM_GETTEXT text 1154 260 text 1155 '""'
input click $((X + 320)) $((Y + 110)) wait 300 move 800 330 down up wait 1500
shoot gettext.png

bash "$ROOT/tools/screenshot-dpi.sh" "$OUT"
bash "$ROOT/tools/screenshot-locale.sh" "$OUT"
bash "$ROOT/tools/screenshot-monitors.sh" "$OUT"
