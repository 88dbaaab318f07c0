#!/usr/bin/env bash
# Screenshots of the vehicle editor's four pages for a tracked vehicle with a
# turret and for a V.T.O.L., its equipment tree at the longest catalogue name,
# the statistics window, and both unit lists at their smallest size over the
# sample database, taken on a virtual X server. Builds what it needs
# in build (or the directory given as $1) and writes shots/vehicle-*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The screen grabber comes with imagemagick, which only these scripts need.
command -v import >/dev/null || bash scripts/deps.sh imagemagick
BUILD="${1:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target vehicle_editor_shots korvath_data korvath_sampledb >/dev/null
mkdir -p shots
xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$BUILD/tests/vehicle_editor_ui/vehicle_editor_shots" "$BUILD/bin" shots \
  "import -window root"
