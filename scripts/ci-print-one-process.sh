#!/usr/bin/env bash
# The print tests once more, each test binary as one process: every test
# must pass alone (as ctest runs them), in the order the binary lists them
# and in a shuffled order, one after another in one process, since shared
# state (libcups keeps the first home it sees, the shared list dialogs, the
# sheet canvas) must not make a test depend on the ones before it.
#   scripts/ci-print-one-process.sh [build dir]    (after scripts/build.sh;
#   the build dir named from the checkout)
set -euo pipefail
build=${1:-build}
korvath_also=("$build")
. "$(dirname "$0")/root-tree.sh"
export QT_QPA_PLATFORM=offscreen
status=0
for t in printing/printing_tests printing_ui/printing_ui_tests; do
  bin="$build/tests/$t"
  [ -x "$bin" ] || { echo "ci-print-one-process: $bin not built" >&2; exit 1; }
  for order in listed shuffled; do
    args=()
    note=""
    if [ "$order" = shuffled ]; then
      seed=$((RANDOM % 99999 + 1))
      args=(--gtest_shuffle "--gtest_random_seed=$seed")
      note=" (seed $seed: --gtest_shuffle --gtest_random_seed=$seed repeats it)"
    fi
    echo "==== $t, one process, $order order$note"
    bash scripts/with-cups.sh "$bin" --gtest_brief=1 "${args[@]}" || status=1
  done
done
exit $status
