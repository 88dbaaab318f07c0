#!/usr/bin/env bash
# Installs what is missing and builds into ./build (the program directory
# is build/bin):
#   scripts/build.sh [run|test] [--log FILE]
#     run    the program and its data (catalogues, pictures, the sample
#            database), and nothing else
#     test   everything: the program, the tests and the benchmarks (the
#            default)
#     --log FILE  the build's output goes to FILE as it comes; on a
#            terminal one line shows how far the build is (ninja's
#            [done/all])
# JOBS sets the number of parallel build jobs (default: the number of
# cores). A build/ configured before keeps its generator (see configure.sh).
# Root runs it only in a tree that only root can change
# (scripts/root-tree.sh).
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
usage() { echo "usage: $0 [run|test] [--log FILE]" >&2; exit 2; }
profile=test
log=""
while [ $# -gt 0 ]; do
  case $1 in
    run | test) profile=$1 ;;
    --log) [ $# -ge 2 ] || usage; log=$2; shift ;;
    *) usage ;;
  esac
  shift
done
bash scripts/deps.sh "$profile"

jobs=${JOBS:-$(nproc)}
build() {
  if [ "$profile" = run ]; then
    # The program alone needs neither GoogleTest nor Google Benchmark; a
    # build/ that has the tests keeps them.
    [ -f build/CMakeCache.txt ] || bash scripts/configure.sh build -DKORVATH_BUILD_TESTS=OFF -DKORVATH_BUILD_BENCH=OFF
    cmake --build build --parallel "$jobs" --target korvath korvath_data korvath_sampledb
  else
    bash scripts/configure.sh build -DKORVATH_BUILD_TESTS=ON -DKORVATH_BUILD_BENCH=ON
    cmake --build build --parallel "$jobs"
  fi
}
if [ -z "$log" ]; then
  build
  exit
fi
mkdir -p "$(dirname "$log")"
# Every line to the log as it comes; on a terminal, one line shows how far
# the build is (scripts/log-progress.sh).
progress=()
[ -t 2 ] && progress=(--progress)
build 2>&1 | bash scripts/log-progress.sh "$log" "${progress[@]}"
