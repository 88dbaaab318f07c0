#!/usr/bin/env bash
# scripts/sanitizer-retry.sh on logs made as ctest prints them: a failed
# test runs once more only where its own output shows it passed, with no
# failed assertion and no sanitizer report, before the leak checker's
# fatal error; every other failure stands, also one beside a test that may
# run again.
#   tests/scripts/sanitizer_retry_test.sh SOURCE_DIR
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-retry-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The output of one failed test: result line and what it printed.
#   kind: pass-crash   passed, then the tracer crashed
#         fail-crash   an assertion failed, then the tracer crashed
#         expect-crash an EXPECT failed (no FAILED line yet), then the crash
#         ubsan-crash  passed after a sanitizer's report, then the crash
#         leak-crash   passed after a program it started reported a leak,
#                      then the crash
#         exit-crash   passed, then a check at exit failed (after the
#                      summary, so no FAILED line), then the crash
#         garbled-crash an assertion failed, its line run into other output
#                      (only GoogleTest's FAILED lines show it), then the
#                      crash
#         crash        the crash before the test's end
#         fail         an assertion failed
# A failed test's summary says "[  PASSED  ] 0 tests." before its FAILED
# lines, as GoogleTest prints it.
test_output() {
  local n=$1 name=$2 kind=$3
  echo "      Start $n: $name"
  printf '%3d/9 Test  #%d: %s .........***Failed    0.52 sec\n' "$n" "$n" "$name"
  echo "Running main() from gtest_main.cc"
  echo "Note: Google Test filter = $name"
  echo "[ RUN      ] $name"
  case $kind in
    fail* | garbled*)
      if [ "$kind" = garbled-crash ]; then
        printf 'x_test.cpp:12: FailureQObject::connect: No such signal\n'
      else
        printf 'x_test.cpp:12: Failure\n'
      fi
      printf 'Expected equality of these values:\n[  FAILED  ] %s (3 ms)\n[  PASSED  ] 0 tests.\n' "$name"
      printf '[  FAILED  ] 1 test, listed below:\n[  FAILED  ] %s\n' "$name" ;;
    expect*) printf 'x_test.cpp:12: Failure\nValue of: ok\n' ;;
    ubsan*) printf 'x.cpp:3:5: runtime error: signed integer overflow\n' ;;
    leak*) printf '\n=================================================================\n'
           printf '==78==ERROR: LeakSanitizer: detected memory leaks\n\nDirect leak of 24 byte(s) in 1 object(s) allocated from:\n' ;;
  esac
  case $kind in
    pass* | ubsan* | leak* | exit*) printf '[       OK ] %s (3 ms)\n[  PASSED  ] 1 test.\n' "$name" ;;
  esac
  case $kind in
    exit*) printf 'x_test.cpp:40: Failure\nValue of: QFile::exists(scratch)\n' ;;
  esac
  case $kind in
    *crash) printf 'Tracer caught signal 11: addr=0x0 pc=0x1 sp=0x2\n==77==LeakSanitizer has encountered a fatal error.\n' ;;
  esac
  echo
}

# Each case: "what | failed tests (name:kind, ...) | exit status | names printed".
failures=0
while IFS='|' read -r what tests status printed; do
  log="$work/log"
  : >"$log"
  n=0
  list=""
  for t in ${tests//,/ }; do
    n=$((n + 1))
    test_output "$n" "${t%%:*}" "${t#*:}" >>"$log"
    list+=$(printf '\t%3d - %s (Failed)' "$n" "${t%%:*}")$'\n'
  done
  # A passed test's line between them, as in a parallel run.
  printf '      Start 8: Other.Passed\n 8/9 Test  #8: Other.Passed ....   Passed    0.1 sec\n' >>"$log"
  printf '\nThe following tests FAILED:\n%s' "$list" >>"$log"
  rc=0
  out=$(bash "$src/scripts/sanitizer-retry.sh" "$log" 2>"$work/err") || rc=$?
  if [ "$rc" -eq "$status" ] && [ "$(echo "$out" | paste -sd' ')" = "$printed" ]; then
    echo "ok: $what"
  else
    echo "FAILED: $what: exit $rc (expected $status), printed '$(echo "$out" | paste -sd' ')' (expected '$printed')"
    cat "$work/err"
    failures=$((failures + 1))
  fi
done <<'CASES'
a test that passed before the tracer crashed runs again|A.Passes:pass-crash|0|A.Passes
two such tests both run again|A.One:pass-crash,B.Two:pass-crash|0|A.One B.Two
an assertion failed before the tracer crashed|A.Fails:fail-crash|1|
an EXPECT failed before the tracer crashed|A.Expects:expect-crash|1|
a sanitizer reported before the tracer crashed|A.Overflows:ubsan-crash|1|
a program the test started reported a leak before the tracer crashed|A.Leaks:leak-crash|1|
a check at exit failed after the summary, before the tracer crashed|A.AtExit:exit-crash|1|
an assertion failed on a line run into other output, before the tracer crashed|A.Garbled:garbled-crash|1|
the tracer crashed before the test's end|A.Cut:crash|1|
a failure without the crash|A.Fails:fail|1|
one test of its own failure beside one that may run again|A.Passes:pass-crash,B.Fails:fail-crash|1|
a name that is the start of another's|A.Name:fail-crash,A.Name2:pass-crash|1|
CASES
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
