#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and starts it under Wine on $DISPLAY,
# in a Wine prefix of its own copied from the build folder's template.
# Without a display: shows it at work on a desktop of its own (openbox, beside
# Wine's notepad with the cursor over it) and saves pictures, whose paths are
# printed (tools/screenshots.sh, writing into the build folder).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ -z "${DISPLAY:-}" ]; then
  exec bash "$ROOT/tools/screenshots.sh" "${TOLVANE_BUILD:-$ROOT/build}/shots"
fi

source "$ROOT/tools/prepare.sh"
source "$ROOT/tools/desktop.sh"
ensure_template_prefix
export WINEPREFIX="$BUILD/wineprefix-run"
[ -d "$WINEPREFIX" ] || cp -a "$TEMPLATE_PREFIX" "$WINEPREFIX"
exec wine "$BUILD/Tolvane.exe"
