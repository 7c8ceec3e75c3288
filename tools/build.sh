#!/usr/bin/env bash
# Configures and builds Tolvane and its tests with the MinGW-w64 cross toolchain.
# Build folder: $TOLVANE_BUILD, or build/ in the source tree.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TOLVANE_BUILD:-$ROOT/build}"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
fi
cmake --build "$BUILD" --parallel "$(nproc)" -- --no-print-directory | grep -v '^\[' || true
test "${PIPESTATUS[0]}" -eq 0
