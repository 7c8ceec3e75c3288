# Sourced by the scripts that run Windows programs: the locale, and with it the
# ANSI code page (Japanese, 932, unless TOLVANE_LANG names another, such as
# en_US.UTF-8 for 1252 or ko_KR.UTF-8 for 949), quiet Wine logging and the
# build folder's template prefix (tools/desktop.sh gives each run a copy of
# its own, made under the same locale).
export WINEPREFIX="$BUILD/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export LANG="${TOLVANE_LANG:-ja_JP.UTF-8}"
export LC_ALL="$LANG"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
