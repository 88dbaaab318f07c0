#!/usr/bin/env bash
# Installs what is missing and builds into ./build (the program directory
# is build/bin):
#   scripts/build.sh [run|test]
#     run    the program and its data (catalogues, pictures, the sample
#            database), and nothing else
#     test   everything: the program, the tests and the benchmarks (the
#            default)
# JOBS sets the number of parallel build jobs (default: the number of
# cores). A build/ configured before keeps its generator (see configure.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
profile=${1:-test}
jobs=${JOBS:-$(nproc)}
bash scripts/deps.sh "$profile"
if [ "$profile" = run ]; then
  # The program alone needs neither GoogleTest nor Google Benchmark; a
  # build/ that has the tests keeps them.
  [ -f build/CMakeCache.txt ] || bash scripts/configure.sh build -DKORVATH_BUILD_TESTS=OFF -DKORVATH_BUILD_BENCH=OFF
  cmake --build build --parallel "$jobs" --target korvath korvath_data korvath_sampledb
else
  bash scripts/configure.sh build -DKORVATH_BUILD_TESTS=ON -DKORVATH_BUILD_BENCH=ON
  cmake --build build --parallel "$jobs"
fi
