#!/usr/bin/env bash
# The same name defined twice: a GCC build of the program (which links every
# area) with link-time optimisation, where a type or function defined
# differently in two places is an error.
#
# Usage: scripts/ci-odr.sh [jobs]   (builds into build-odr/; the jobs
# default to JOBS, else the number of cores)
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
jobs="${1:-${JOBS:-$(nproc)}}"
bash scripts/deps.sh run
# Inlined across files at link time, QHash's own growth path gives GCC an
# allocation size it cannot bound (-Walloc-size-larger-than): a false alarm
# inside Qt's header, kept out of the output.
cmake -S . -B build-odr -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF \
  -DCMAKE_CXX_FLAGS="-flto=auto -Wodr -Werror=odr -Werror=lto-type-mismatch" \
  -DCMAKE_EXE_LINKER_FLAGS="-flto=auto -Wodr -Werror=odr -Werror=lto-type-mismatch -Wno-alloc-size-larger-than" \
  -DKORVATH_BUILD_TESTS=OFF -DKORVATH_BUILD_BENCH=OFF >/dev/null
cmake --build build-odr --parallel "$jobs" --target korvath
echo "ODR check passed: the program links with -Werror=odr"
