#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine,
# as many cases at a time as the machine has cores, each on a desktop of its
# own (tools/wine-case.sh). Exits non-zero on any failure. Extra arguments go
# to CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prepare.sh"
source "$ROOT/tools/desktop.sh"

ensure_template_prefix
cd "$BUILD"
exec ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
