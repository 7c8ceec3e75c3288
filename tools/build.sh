#!/usr/bin/env bash
# Configures and builds Tolvane and its tests with the MinGW-w64 cross toolchain.
# Build folder: $TOLVANE_BUILD, or build/ in the source tree. Exits non-zero
# when the build fails, and then leaves no Tolvane.exe behind for the tests to
# run an old build of.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TOLVANE_BUILD:-$ROOT/build}"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
fi
status=0
cmake --build "$BUILD" --parallel "$(nproc)" -- --no-print-directory | { grep -v '^\[' || true; } \
  || status=$?
if [ "$status" -ne 0 ]; then
  rm -f "$BUILD/Tolvane.exe"
  echo "build: failed (status $status)" >&2
  exit "$status"
fi
