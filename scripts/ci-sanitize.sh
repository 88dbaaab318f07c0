#!/usr/bin/env bash
# Every test under AddressSanitizer and UndefinedBehaviorSanitizer: a second
# build of everything with clang (build-asan/, see configure-asan.sh), then
# the whole suite in it.
#
# Usage: scripts/ci-sanitize.sh [jobs]   (default: JOBS, else the number
# of cores; the tests run as many at a time)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${1:-${JOBS:-$(nproc)}}"
source scripts/sanitizer-env.sh
bash scripts/configure-asan.sh
cmake --build build-asan --parallel "$jobs"

# Beside the private print scheduler and, run as root, as an unprivileged
# user, as the plain suite runs (scripts/run-suite.sh).
bash scripts/run-suite.sh build-asan --parallel "$jobs" --timeout 900
