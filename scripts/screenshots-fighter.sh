#!/usr/bin/env bash
# Screenshots of the fighter editor's three pages (and its equipment tree at
# the longest catalogue name) and of the critical-slot allocation dialog for a
# locked omni fighter, taken on a virtual X server.
# Builds what it needs in build (or the directory given as $1) and writes
# shots/fighter-*.png.
set -euo pipefail
korvath_also=("${1:-build}")
. "$(dirname "$0")/root-tree.sh"
bash scripts/deps.sh
# The screen grabber comes with imagemagick, which only these scripts need.
command -v import >/dev/null || bash scripts/deps.sh imagemagick
BUILD="${1:-build}"
bash scripts/configure.sh "$BUILD" -DKORVATH_BUILD_TESTS=ON
cmake --build "$BUILD" --parallel "${JOBS:-$(nproc)}" --target fighter_editor_shots korvath_data >/dev/null
mkdir -p shots
xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$BUILD/tests/fighter_editor_ui/fighter_editor_shots" "$BUILD/bin" shots \
  "import -window root"
