#!/usr/bin/env bash
# Writes small development catalogues ("weapons.bin", "armorloc.bin",
# "intloc.bin") and placeholder sheet pictures (krp/*.krp) into a program
# directory, so the program can be started before the real reference data is
# built. Existing catalogues are kept unless -f is given.
#
#   scripts/make-dev-data.sh [-f] [DIR] [BUILD_DIR]
#
# DIR defaults to build/bin, BUILD_DIR (where the tool is built) to build.
set -euo pipefail
cd "$(dirname "$0")/.."
force=0
if [ "${1:-}" = "-f" ]; then force=1; shift; fi
dir="${1:-build/bin}"
build="${2:-build}"

if [ "$force" -eq 0 ]; then
  for f in weapons.bin armorloc.bin intloc.bin; do
    if [ -n "$(find "$dir" -maxdepth 1 -iname "$f" 2>/dev/null)" ]; then
      echo "$dir already holds $f; nothing written (use -f to overwrite)" >&2
      exit 0
    fi
  done
fi

tool="$build/tools/make_dev_data"
if [ ! -x "$tool" ]; then
  [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target make_dev_data >/dev/null
fi
mkdir -p "$dir"
"$tool" "$dir"
echo "Development data written to $dir"
