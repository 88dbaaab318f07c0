#!/usr/bin/env bash
# Runs the tests of one build directory beside the private CUPS scheduler
# (scripts/with-cups.sh):
#   scripts/run-suite.sh BUILD_DIR [ctest options...]   (BUILD_DIR named
#   from the checkout)
#
# A user runs the tests as themselves. Root runs them only in a checkout
# and build that only root can change (scripts/root-tree.sh; the source
# folder the build was configured from too), and there as the unprivileged
# user nobody: root passes every permission check and keeps its printer
# options elsewhere than a user does, so a suite run as root never takes
# the branches real users take. Tests labelled "root" need root on purpose;
# they alone run as root, in a second run after the first. Either run is
# away from root's terminal (a session of its own without one, its output
# shown as text: scripts/detach.pl), and the unprivileged one gets a named
# set of root's environment variables alone (scripts/as-user.sh): every
# other program that runs as nobody may reach nobody's processes.
#
# The build tree is never handed over: the unprivileged run only reads it
# (what root made there is readable by everyone, under umask 022), and it
# writes only into a private HOME, TMPDIR and copy of CTest's test lists in
# a scratch folder of root's in /tmp that is thrown away. ctest writes its
# Testing/ folder beside the test lists it reads, which is why it reads
# copies of them: the tests they name are the build tree's own. A run that
# is killed, or two at once, leave the tree as it was.
#
# KORVATH_TEST_USER names another unprivileged user; KORVATH_TEST_USER=root
# runs everything as root.
set -euo pipefail
korvath_also=(${1:+"$1"})
. "$(dirname "$0")/root-tree.sh"
[ $# -ge 1 ] || { echo "usage: $0 build-dir [ctest options...]" >&2; exit 2; }
build=$(cd "$1" && pwd -P)
shift
if [ "$(id -u)" -ne 0 ]; then
  exec bash scripts/with-cups.sh ctest --test-dir "$build" --output-on-failure "$@"
fi
# The sources the build was configured from, whose files its tests run:
# root's alone as well, where they are not this checkout.
sources=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null | head -n 1)
case $(readlink -m -- "${sources:-.}")/ in
  "$PWD"/*) ;;
  *) korvath_root_tree scripts/run-suite.sh "$PWD" "$sources" ;;
esac

user=${KORVATH_TEST_USER:-nobody}
if [ "$user" = root ]; then
  exec bash scripts/with-cups.sh ctest --test-dir "$build" --output-on-failure "$@"
fi
group=$(id -gn "$user")
# The user must reach the sources (fixtures, scripts) and the build.
# Where it cannot (a checkout of root's in a folder others may not enter),
# the suite still runs, with a warning, rather than not at all: as root.
if ! bash scripts/as-user.sh "$user" -- test -r CMakeLists.txt -a -x "$build" 2>/dev/null; then
  echo "run-suite: WARNING: $user cannot read $(pwd) or $build; the tests run as root instead." \
       "Let $user search the parent folders (chmod o+x) to run them unprivileged." >&2
  exec bash scripts/with-cups.sh ctest --test-dir "$build" --output-on-failure "$@"
fi

scratch=$(mktemp -d /tmp/korvath-tests.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"

# A copy of CTest's test lists (one CTestTestfile.cmake per folder; they
# include the discovered test lists from the tree by absolute path) and of
# the cost data that orders a parallel run, in a folder of its own.
test_lists() {
  mkdir -p "$1"
  (cd "$build" && find . -name CTestTestfile.cmake -print0 | xargs -0 -r cp --parents -t "$1")
  if [ -f "$build/Testing/Temporary/CTestCostData.txt" ]; then
    mkdir -p "$1/Testing/Temporary"
    cp "$build/Testing/Temporary/CTestCostData.txt" "$1/Testing/Temporary/"
  fi
}
# Root's own copy, in a folder of root's alone.
r="$scratch/root"
mkdir -m 700 "$r"
test_lists "$r/ctest"

# The user's folders lie straight in the scratch folder, so that its paths
# are no longer than they need be. The print scheduler's folders are made
# in the scratch folder too, so that whoever removes it (this script, or
# the caller of a run killed with SIGKILL) removes them.
u="$scratch"
mkdir -p "$u/home" "$u/tmp" "$u/runtime" "$u/output" "$u/cups"
mkdir -m 755 "$scratch/root-cups"
test_lists "$u/ctest"
chmod 700 "$u/runtime"
chown -R "$user:$group" "$u/home" "$u/tmp" "$u/runtime" "$u/output" "$u/ctest" "$u/cups"

rc=0
echo "run-suite: tests run as $user"
HOME="$u/home" TMPDIR="$u/tmp" XDG_RUNTIME_DIR="$u/runtime" KORVATH_TEST_OUTPUT_DIR="$u/output" \
  KORVATH_CUPS_PARENT="$u/cups" bash scripts/as-user.sh "$user" \
  HOME TMPDIR XDG_RUNTIME_DIR KORVATH_TEST_OUTPUT_DIR KORVATH_CUPS_PARENT -- \
  bash scripts/with-cups.sh ctest --test-dir "$u/ctest" --output-on-failure "$@" -LE '^root$' || rc=$?

# The tests that need root, if any were built.
roots=$(ctest --test-dir "$r/ctest" -N "$@" -L '^root$' | grep -c "Test *#" || true)
if [ "$roots" -gt 0 ]; then
  echo "run-suite: tests labelled root run as root"
  mkdir -p "$r/output"
  # Away from root's terminal too, as they start programs as other users.
  KORVATH_TEST_OUTPUT_DIR="$r/output" KORVATH_CUPS_PARENT="$scratch/root-cups" perl scripts/detach.pl -- \
    bash scripts/with-cups.sh ctest --test-dir "$r/ctest" --output-on-failure "$@" -L '^root$' || rc=$?
fi
exit $rc
