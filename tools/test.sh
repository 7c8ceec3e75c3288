#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine
# in a virtual X display of its own. Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"

# A display of our own (-a picks a free number), a persistent wineserver for
# fast program starts, then CTest; the server is stopped whatever happens.
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  source "$0/tools/wine-env.sh"
  ensure_wine_prefix
  wineserver -p
  cd "$BUILD"
  status=0
  ctest --output-on-failure --timeout 600 "${@}" || status=$?
  wineserver -k || true
  exit $status
' "$ROOT" "$@"
