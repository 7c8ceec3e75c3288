# Sourced by the scripts that run Windows programs: a private X desktop (Xvfb
# with a window manager, optionally a system tray) and a private Wine prefix
# copied from the build folder's template, and their clean end. Everything is
# found again by its own folder: the PIDs it started and the prefix it uses,
# never a program name. Needs BUILD and ROOT; wine-env.sh sets the rest.

SCREEN_GEOMETRY="${TOLVANE_SCREEN:-1024x768x24}"

# The desktops of several monitors (kinds monitors2, monitors3; both managed):
# one X screen, the bounding box of them all, split into RandR monitors. The
# screen's size, then each monitor as X geometry (pixels/millimetres) in X's
# coordinates; the first is the primary, which Wine puts at (0,0), so that a
# monitor left of or above it has negative coordinates.
monitor_layout() {
  case "$1" in
    # Side by side: (0,0)-(1024,768) and (1024,0)-(2048,768).
    monitors2) echo "2048x768x24 1024/271x768/203+0+0 1024/271x768/203+1024+0" ;;
    # Around the primary and smaller: (0,-600)-(800,0) above, (-800,0)-(0,600) left.
    monitors3) echo "1824x1368x24 1024/271x768/203+800+600 800/212x600/159+800+0 800/212x600/159+0+600" ;;
    *) return 1 ;;
  esac
}

# Wine reads the monitors once, when the prefix's first process starts, and
# through XRandR, which knows only the one screen, where the 64-bit library is
# there: the choice of Xinerama and of the primary goes into the prefix before.
choose_monitors() {
  cat >>"$1/user.reg" <<'REG'

[Software\\Wine\\X11 Driver] 1767225600
"PrimaryMonitor"="0"
"UseXRandR"="N"
REG
}

# Splits the display's screen into the kind's monitors, before the window
# manager starts: it places windows by the monitors it finds then.
split_screen() {
  local display="$1" layout="$2" geometry output=screen index=0
  for geometry in ${layout#* }; do
    DISPLAY="$display" xrandr --setmonitor "M$index" "$geometry" "$output" >/dev/null || return 1
    output=none
    index=$((index + 1))
  done
}
# One template per locale, made under it: a case's prefix is then the one Wine
# makes for a system of that language (regional settings, the fonts of its
# code page), not a Japanese one changed on its first use.
if [ "$LANG" = ja_JP.UTF-8 ]; then
  TEMPLATE_PREFIX="$BUILD/wineprefix"
else
  TEMPLATE_PREFIX="$BUILD/wineprefix-${LANG%%.*}"
fi

# The template prefix is made once per build folder and locale; concurrent
# callers wait for the first one. wineboot needs a display of its own meanwhile.
ensure_template_prefix() {
  mkdir -p "$BUILD"
  (
    flock 9
    if [ ! -f "$TEMPLATE_PREFIX/system.reg" ]; then
      echo "wine: creating template prefix $TEMPLATE_PREFIX" >&2
      local tmp
      tmp="$(mktemp -d "$BUILD/.desktop.XXXXXX")"
      start_display "$tmp" bare
      WINEPREFIX="$TEMPLATE_PREFIX" DISPLAY="$(cat "$tmp/display")" wineboot -i >/dev/null 2>&1 || true
      if [ "$LANG" != ja_JP.UTF-8 ]; then
        # A Windows of another language draws Japanese characters in any
        # font through the font it links to for them, MS UI Gothic; Wine
        # draws them from the IPA font only when told that it is that font.
        WINEPREFIX="$TEMPLATE_PREFIX" wine reg add 'HKCU\Software\Wine\Fonts\Replacements' \
          /v 'MS UI Gothic' /t REG_SZ /d IPAGothic /f >/dev/null 2>&1 || true
      fi
      WINEPREFIX="$TEMPLATE_PREFIX" wineserver -w || true
      stop_desktop "$tmp"
    fi
  ) 9>"$BUILD/.$(basename "$TEMPLATE_PREFIX").lock"
}

# Starts Xvfb on a display of its own, then, unless the kind is "bare", the
# openbox window manager. The number is drawn at random from a wide range, so
# that one just given up by a server still shutting down is not taken again at
# once; Xvfb exits when its number is taken, and another is drawn. It writes
# the number to -displayfd once it accepts connections. -noreset: otherwise
# the server resets when its last client leaves (the readiness check), and a
# client connecting meanwhile (the window manager) is refused.
# Writes the display name to DIR/display and the PIDs to DIR/pids.
start_display() {
  local dir="$1" kind="${2:-managed}" number attempt i pid layout geometry="$SCREEN_GEOMETRY"
  if layout="$(monitor_layout "$kind")"; then geometry="${layout%% *}"; fi
  : >"$dir/pids"
  for attempt in $(seq 20); do
    number=$((1000 + RANDOM % 30000))
    if [ -e "/tmp/.X$number-lock" ]; then continue; fi
    : >"$dir/displayfd"
    Xvfb ":$number" -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset \
      3>"$dir/displayfd" </dev/null >"$dir/xvfb.log" 2>&1 &
    pid=$!
    for i in $(seq 200); do
      if [ -s "$dir/displayfd" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
      sleep 0.05
    done
    if [ -s "$dir/displayfd" ]; then break; fi
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ ! -s "$dir/displayfd" ]; then
    echo "desktop: Xvfb did not start" >&2
    cat "$dir/xvfb.log" >&2
    return 1
  fi
  echo "$pid" >>"$dir/pids"
  echo ":$(tr -d '[:space:]' <"$dir/displayfd")" >"$dir/display"
  local display
  display="$(cat "$dir/display")"
  for i in $(seq 200); do
    if DISPLAY="$display" xprop -root _NET_WM_NAME >/dev/null 2>&1; then break; fi
    sleep 0.05
  done
  if [ -n "$layout" ]; then split_screen "$display" "$layout" || return 1; fi
  if [ "$kind" = bare ]; then return 0; fi

  DISPLAY="$display" openbox --sm-disable \
    </dev/null >"$dir/openbox.log" 2>&1 &
  echo $! >>"$dir/pids"
  for i in $(seq 200); do
    if DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      return 0
    fi
    sleep 0.05
  done
  echo "desktop: openbox did not start" >&2
  cat "$dir/openbox.log" >&2
  return 1
}

# Ends everything a desktop folder holds: the Windows programs of its prefix
# and their server, then what start_display started; removes the folder.
# Safe to call twice and from another process than the one that started it.
stop_desktop() {
  local dir="$1" pid i alive
  [ -d "$dir" ] || return 0
  if [ -d "$dir/prefix" ]; then
    WINEPREFIX="$dir/prefix" timeout 10 wineserver -k 2>/dev/null || true
    kill_by_prefix "$dir/prefix"
  fi
  if [ -f "$dir/pids" ]; then
    # Asked first, so that the X server removes its socket and lock file.
    for pid in $(tac "$dir/pids"); do kill "$pid" 2>/dev/null || true; done
    for i in $(seq 40); do
      alive=""
      for pid in $(cat "$dir/pids"); do
        if kill -0 "$pid" 2>/dev/null; then alive=1; fi
      done
      if [ -z "$alive" ]; then break; fi
      sleep 0.05
    done
    for pid in $(cat "$dir/pids"); do kill -9 "$pid" 2>/dev/null || true; done
  fi
  rm -rf "$dir"
  return 0
}

# Any process still running with this prefix in its environment (a program
# that never reached its server, say) is killed.
kill_by_prefix() {
  local file
  for file in $(grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null); do
    file="${file#/proc/}"
    kill -9 "${file%/environ}" 2>/dev/null || true
  done
}

# A desktop with a prefix of its own: DIR/prefix is a copy of the template.
# A display that does not come up (a machine under heavy load) is started
# again, up to three times.
start_desktop() {
  local dir="$1" kind="${2:-managed}" attempt pid
  cp -a "$TEMPLATE_PREFIX" "$dir/prefix"
  if monitor_layout "$kind" >/dev/null; then choose_monitors "$dir/prefix"; fi
  for attempt in 1 2 3; do
    if start_display "$dir" "$kind"; then return 0; fi
    for pid in $(cat "$dir/pids"); do kill -9 "$pid" 2>/dev/null || true; done
  done
  return 1
}

# The X id of a visible window of a program (its X class, e.g. notepad.exe),
# once it is mapped; fails after 15 s.
wait_window() {
  local id i
  for i in $(seq 150); do
    id="$(xdotool search --onlyvisible --classname "$1" 2>/dev/null | tail -1)" || true
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "$(basename "$0"): no $1 window" >&2
  return 1
}

# For the scripts that run programs by hand (pictures, benchmark): this shell
# moves onto a desktop of its own, with a persistent wineserver, and ends it
# when it exits.
enter_desktop() {
  ensure_template_prefix
  DESKTOP_DIR="$(mktemp -d "$BUILD/.desktop.XXXXXX")"
  trap 'stop_desktop "$DESKTOP_DIR"' EXIT
  start_desktop "$DESKTOP_DIR" "${1:-managed}"
  export WINEPREFIX="$DESKTOP_DIR/prefix"
  DISPLAY="$(cat "$DESKTOP_DIR/display")"
  export DISPLAY
  wineserver -p </dev/null >/dev/null 2>&1
}
