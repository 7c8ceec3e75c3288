#!/usr/bin/env bash
# tools/build.sh on a scratch project of one source file, with a build folder
# of its own: a build that compiles exits 0 and leaves its Tolvane.exe; after
# a deliberate compile error it exits non-zero and leaves no Tolvane.exe.
set -uo pipefail
ROOT="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools" "$scratch/cmake"
cp "$ROOT/tools/build.sh" "$scratch/tools/"
cp "$ROOT/cmake/mingw-i686.cmake" "$scratch/cmake/"
cat >"$scratch/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(Scratch CXX)
add_executable(Tolvane main.cpp)
CMAKE
export TOLVANE_BUILD="$scratch/build"

echo 'int main() { return 0; }' >"$scratch/main.cpp"
if ! bash "$scratch/tools/build.sh"; then
  echo "FAIL: a build that compiles exited non-zero"
  exit 1
fi
if [ ! -f "$scratch/build/Tolvane.exe" ]; then
  echo "FAIL: no Tolvane.exe after a build that compiles"
  exit 1
fi

echo 'int main() { return undeclared_name; }' >"$scratch/main.cpp"
if bash "$scratch/tools/build.sh"; then
  echo "FAIL: exit 0 after a compile error"
  exit 1
fi
if [ -e "$scratch/build/Tolvane.exe" ]; then
  echo "FAIL: the previous Tolvane.exe is still there after a failed build"
  exit 1
fi
echo "build.sh: exit 0 on success, non-zero and no Tolvane.exe after a compile error"
