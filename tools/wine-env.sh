# Sourced by the scripts that run Windows programs: the Japanese locale (ANSI
# code page 932), quiet Wine logging and the build folder's template prefix
# (tools/desktop.sh gives each run a copy of its own).
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export LANG=ja_JP.UTF-8
export LC_ALL=ja_JP.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
