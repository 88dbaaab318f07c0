#!/usr/bin/env bash
# Decides which failed tests of a sanitizer run may run once more:
#   scripts/sanitizer-retry.sh LOG
# LOG is what ctest printed (--output-on-failure). LeakSanitizer's own
# tracer now and then crashes while it stops the threads at a test's exit
# ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal
# error"), after the test itself passed: a fault of the leak checker, not of
# the test. A failed test may run once more only where its own output shows
# that: the test passed (GoogleTest's "[  PASSED  ]"), no assertion failed
# and no sanitizer reported anything, and then the leak checker's fatal
# error. A test whose assertions failed before the tracer crashed has
# failed for a reason of its own, whatever a second run would show.
#
# Prints the names of the tests that may run once more, one a line, and
# exits 0 when every failed test is one of them. Otherwise it names the
# first test that failed for a reason of its own and exits 1; it exits 1
# as well when the log names no failed test.
#
# Root runs it only in a tree that only root can change
# (scripts/root-tree.sh); LOG is named from where it was started.
set -euo pipefail
here=$PWD
. "$(dirname "$0")/root-tree.sh"
cd "$here"
[ $# -eq 1 ] || { echo "usage: $0 ctest-log" >&2; exit 2; }
log=$1
failed=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' "$log" | sort -u)
[ -n "$failed" ] || { echo "sanitizer-retry: the log names no failed test" >&2; exit 1; }
while IFS= read -r name; do
  # The output ctest printed for this test: from its result line to the
  # start of another test. What counts is what came before the leak
  # checker's fatal error.
  if ! awk -v name="$name" '
      /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { inside = (index($0, " " name " ") > 0); next }
      /^ *Start +[0-9]+: / { inside = 0; next }
      !inside || crashed { next }
      /LeakSanitizer has encountered a fatal error/ { crashed = 1; crash_after_pass = passed && !own; next }
      /^\[  PASSED  \]/ { passed = 1 }
      /: Failure$/ || /^\[  FAILED  \]/ || /ERROR: [A-Za-z]*Sanitizer/ || /runtime error:/ { own = 1 }
      END { exit !crash_after_pass }' "$log"; then
    echo "sanitizer-retry: $name failed for a reason of its own" >&2
    exit 1
  fi
done <<< "$failed"
echo "$failed"
