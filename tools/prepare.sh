# Sourced by the run, test and benchmark scripts: installs what is missing,
# builds into $TOLVANE_BUILD (default build/) and sets up the Wine environment.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD="${TOLVANE_BUILD:-$ROOT/build}"
export TOLVANE_BUILD="$BUILD"

bash "$ROOT/tools/setup.sh"
bash "$ROOT/tools/build.sh"
source "$ROOT/tools/wine-env.sh"
