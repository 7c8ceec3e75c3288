#!/usr/bin/env bash
# Installs what building and testing Tolvane on Debian needs: the MinGW-w64
# cross compiler, CMake, Wine (32-bit), a virtual X display with a window
# manager and several monitors on it (xrandr splits the screen, 32-bit Wine
# reads the parts through Xinerama), the Japanese, English and Korean locales,
# the Japanese font, Python and clang for the checks.
# Idempotent: does nothing when everything is present.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(g++-mingw-w64-i686-posix mingw-w64-tools cmake make wine wine32:i386 wine64
          xvfb xauth x11-utils x11-xserver-utils libxinerama1:i386 xdotool openbox python3-xlib imagemagick fonts-ipafont-gothic
          locales googletest python3 clang)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Japanese locale is the tests' default (ANSI code page 932); the English
# (1252) and Korean (949) ones are where the tool's texts must read right on a
# system of another code page.
LOCALES=(ja_JP.UTF-8 en_US.UTF-8 ko_KR.UTF-8)
generate=""
for l in "${LOCALES[@]}"; do
  if ! locale -a 2>/dev/null | grep -qix "${l%.UTF-8}.utf-\?8"; then
    if ! grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null; then
      echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
    generate=1
  fi
done
if [ -n "$generate" ]; then
  echo "setup: generating ${LOCALES[*]}" >&2
  $SUDO locale-gen >/dev/null
fi
