#!/usr/bin/env bash
# Screenshots of the vehicle editor's four pages for a tracked vehicle with a
# turret and for a V.T.O.L., its equipment tree at the longest catalogue name,
# the statistics window, both unit lists at their smallest size over the
# sample database, and Print Vehicle open over its editor, taken on a virtual
# X server with a window manager (which places the windows and gives the
# focus as on a desktop). Builds what it needs in build (or the directory
# given as $1) and writes shots/vehicle-*.png; prints where the focus went
# after the editor's commands.
set -euo pipefail
korvath_also=("${1:-build}")
. "$(dirname "$0")/root-tree.sh"
bash scripts/deps.sh
# The screen grabber (imagemagick), the window manager and the tool that asks
# it for the active window are needed by these scripts only.
command -v import >/dev/null || bash scripts/deps.sh imagemagick
command -v openbox >/dev/null || bash scripts/deps.sh openbox
command -v xdotool >/dev/null || bash scripts/deps.sh xdotool
BUILD="${1:-build}"
bash scripts/configure.sh "$BUILD" -DKORVATH_BUILD_TESTS=ON
cmake --build "$BUILD" --parallel "${JOBS:-$(nproc)}" --target vehicle_editor_shots korvath_data korvath_sampledb >/dev/null
mkdir -p shots
xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
  openbox & wm=$!
  sleep 1
  "$@"; rc=$?
  kill $wm
  exit $rc' _ \
  "$BUILD/tests/vehicle_editor_ui/vehicle_editor_shots" "$BUILD/bin" shots \
  "import -window root"
