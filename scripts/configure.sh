#!/usr/bin/env bash
# Configures a build directory:
#   scripts/configure.sh BUILD_DIR [cmake options...]
# The first time with Ninja and RelWithDebInfo. A directory configured
# before keeps its generator (Unix Makefiles, say) and its settings; the
# options given are applied on top either way.
set -euo pipefail
korvath_also=(${1:+"$1"})
. "$(dirname "$0")/root-tree.sh"
[ $# -ge 1 ] || { echo "usage: $0 build-dir [cmake options...]" >&2; exit 2; }
build=$1
shift
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "$@" >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
fi
