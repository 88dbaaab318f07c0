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
log=$(mktemp /tmp/korvath-asan.XXXXXX)
trap 'rm -f "$log"' EXIT
rc=0
bash scripts/run-suite.sh build-asan --parallel "$jobs" --timeout 900 2>&1 | tee "$log" || rc=${PIPESTATUS[0]}
[ "$rc" -ne 0 ] || exit 0

# LeakSanitizer's own tracer now and then crashes while it stops the
# threads at a test's exit ("Tracer caught signal 11 ... LeakSanitizer has
# encountered a fatal error"), after the test itself passed: a fault of
# the leak checker, not of the test. Only when every failed test failed
# that way are those tests run once more; any other failure stands.
failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' "$log" | sort -u)
[ -n "$failed" ] || exit "$rc"
while IFS= read -r name; do
  # The output ctest printed for this test: from its result line to the
  # next line of another test.
  if ! awk -v name="$name" '
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = (index($0, " " name " ") > 0); next }
      /^ *Start +[0-9]+: / { inside = 0; next }
      inside && /LeakSanitizer has encountered a fatal error/ { found = 1 }
      END { exit !found }' "$log"; then
    echo "ci-sanitize: $name failed for a reason of its own" >&2
    exit "$rc"
  fi
done <<< "$failed"
# Test names are Suite.Name: only their dots need escaping.
pattern="^($(echo "$failed" | sed 's/\./\\./g' | paste -sd'|'))\$"
echo "ci-sanitize: the leak checker itself crashed in $(echo "$failed" | wc -l) test(s); running them once more" >&2
bash scripts/run-suite.sh build-asan --parallel "$jobs" --timeout 900 -R "$pattern"
