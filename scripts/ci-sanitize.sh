#!/usr/bin/env bash
# Every test under AddressSanitizer and UndefinedBehaviorSanitizer: a second
# build of everything with clang (build-asan/, see configure-asan.sh), then
# the whole suite in it.
#
# Usage: scripts/ci-sanitize.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-$(nproc)}"
source scripts/sanitizer-env.sh
bash scripts/configure-asan.sh
cmake --build build-asan --parallel "$jobs"

# The printing tests need the private print scheduler when the project runs
# one around its tests.
run=()
[ -f scripts/with-cups.sh ] && run=(bash scripts/with-cups.sh)
"${run[@]}" ctest --test-dir build-asan --output-on-failure --parallel "$jobs" --timeout 900
