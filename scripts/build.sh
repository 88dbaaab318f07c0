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
# Run by root in a checkout that another user owns, it installs the
# packages as root and builds as that user (scripts/as-tree-owner.sh), so
# that the tree never changes owner; root's side runs these scripts from a
# copy of its own (scripts/root-reads-first.sh), the build the checkout's
# own, as that user.
set -euo pipefail
. "$(dirname "$0")/root-reads-first.sh"
profile=test
log=""
as_owner=""
progress=()
while [ $# -gt 0 ]; do
  case $1 in
    run | test) profile=$1 ;;
    --log) [ $# -ge 2 ] || { echo "usage: $0 [run|test] [--log FILE]" >&2; exit 2; }; log=$2; shift ;;
    --as-owner) as_owner=1 ;; # the build itself, after the packages
    --progress) progress=(--progress) ;; # with --as-owner: stderr is a terminal
    *) echo "usage: $0 [run|test] [--log FILE]" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$as_owner" ]; then
  bash "$scripts/deps.sh" "$profile"
  # Whether standard error is a terminal is seen here: the owner's build,
  # where root runs it, has none (scripts/as-tree-owner.sh).
  [ -t 2 ] && progress=(--progress)
  exec bash "$scripts/as-tree-owner.sh" bash scripts/build.sh --as-owner "${progress[@]}" "$profile" ${log:+--log "$log"}
fi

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
build 2>&1 | bash scripts/log-progress.sh "$log" "${progress[@]}"
