#!/usr/bin/env bash
# Screenshots of the dropship windows (the New Dropship dialog, the editor's
# four pages for a 5,000-ton design with weapons and bays, the bay pick
# list) and, when the build has them, of the other developer and shared
# windows (periphery_shots), taken on a virtual X server. Builds what it
# needs in build (or the directory given as $1) and writes shots/*.png.
set -euo pipefail
korvath_also=("${1:-build}")
. "$(dirname "$0")/root-tree.sh"
bash scripts/deps.sh
# The screen grabber comes with imagemagick, which only these scripts need.
command -v import >/dev/null || bash scripts/deps.sh imagemagick
BUILD="${1:-build}"
bash scripts/configure.sh "$BUILD" -DKORVATH_BUILD_TESTS=ON
targets=(dropship_shots korvath_data)
periphery=0
if cmake --build "$BUILD" --target help | grep -q periphery_shots; then
  targets+=(periphery_shots)
  periphery=1
fi
cmake --build "$BUILD" --parallel "${JOBS:-3}" --target "${targets[@]}" >/dev/null
mkdir -p shots
# The windows go to the virtual X server, whatever the shell set.
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$BUILD/tests/dropship_ui/dropship_shots" "$BUILD/bin" shots \
  "import -window root"
if [ "$periphery" -eq 1 ]; then
  program=$(find "$BUILD/tests" -type f -name periphery_shots -perm -u+x | head -n 1)
  xvfb-run -a -s "-screen 0 1600x1200x24" \
    "$program" "$BUILD/bin" shots "import -window root"
fi
