#!/usr/bin/env bash
# Configures build-asan/: everything built with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer, with the coverage libFuzzer needs, so the
# one build serves both the sanitizer test run (scripts/ci-sanitize.sh) and
# the fuzz targets (scripts/fuzz.sh). Readers get exactly sized heap
# buffers there (KORVATH_EXACT_BUFFERS), so a read past the end of a file's
# data is reported. Exports the sanitizers' options.
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
bash scripts/deps.sh test clang libclang-rt-14-dev
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DKORVATH_FUZZ=ON -DKORVATH_EXACT_BUFFERS=ON -DKORVATH_BUILD_BENCH=OFF >/dev/null
