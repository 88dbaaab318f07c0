#!/usr/bin/env bash
# Every test under AddressSanitizer and UndefinedBehaviorSanitizer: a second
# build of everything with clang (build-asan/, see configure-asan.sh), then
# the whole suite in it.
#
# Usage: scripts/ci-sanitize.sh [jobs]   (default: JOBS, else the number
# of cores; the tests run as many at a time)
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
jobs="${1:-${JOBS:-$(nproc)}}"
source scripts/sanitizer-env.sh
bash scripts/configure-asan.sh
cmake --build build-asan --parallel "$jobs"

# Beside the private print scheduler and, run as root, as an unprivileged
# user, as the plain suite runs (scripts/run-suite.sh).
log=$(mktemp /tmp/korvath-asan.XXXXXX)
trap 'rm -f "$log"' EXIT
rc=0
bash scripts/run-suite.sh build-asan --parallel "$jobs" --timeout 900 2>&1 | tee "$log" || rc=${PIPESTATUS[0]}
if [ "$rc" -eq 0 ]; then
  echo "ci-sanitize: every test passed the first time; none ran once more" >&2
  exit 0
fi

# A test that passed and then met the leak checker's own tracer crashing at
# its exit runs once more; any other failure stands
# (scripts/sanitizer-retry.sh). The tests run again are counted and named.
if ! again=$(bash scripts/sanitizer-retry.sh "$log"); then
  exit "$rc"
fi
count=$(echo "$again" | wc -l)
echo "ci-sanitize: the leak checker itself crashed at the exit of $count test(s) that passed; running them once more:" >&2
echo "$again" | sed 's/^/  /' >&2
# Test names are Suite.Name: only their dots need escaping.
pattern="^($(echo "$again" | sed 's/\./\\./g' | paste -sd'|'))\$"
rc=0
bash scripts/run-suite.sh build-asan --parallel "$jobs" --timeout 900 -R "$pattern" || rc=$?
echo "ci-sanitize: run once more: $count test(s); $([ "$rc" -eq 0 ] && echo "all passed" || echo "failed again")" >&2
exit "$rc"
