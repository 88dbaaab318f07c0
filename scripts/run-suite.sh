#!/usr/bin/env bash
# Runs the tests of one build directory beside the private CUPS scheduler
# (scripts/with-cups.sh):
#   scripts/run-suite.sh BUILD_DIR [ctest options...]
#
# A user runs the tests as themselves. Run as root (as CI does), the suite
# runs as the unprivileged user nobody instead: root passes every permission
# check and keeps its printer options elsewhere than a user does, so a suite
# run as root never takes the branches real users take. Tests labelled
# "root" need root on purpose; they alone run as root, in a second run after
# the first.
#
# The build tree is never handed over: the unprivileged run only reads it
# (it must be readable by everyone, as a umask of 022 makes it), and it
# writes only into a private HOME, TMPDIR and copy of CTest's test lists in
# a scratch folder that is thrown away. The tree changes owner at no point,
# so that root never runs a file the unprivileged user could have changed,
# and a run that is killed, or two at once, leave it as it was. ctest writes
# its Testing/ folder beside the test lists it reads, which is why it reads
# copies of them: the tests they name are the build tree's own.
#
# KORVATH_TEST_USER names another unprivileged user; KORVATH_TEST_USER=root
# runs everything as root.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 build-dir [ctest options...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

user=${KORVATH_TEST_USER:-nobody}
if [ "$(id -u)" -ne 0 ] || [ "$user" = root ]; then
  exec bash scripts/with-cups.sh ctest --test-dir "$build" --output-on-failure "$@"
fi

group=$(id -gn "$user")
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --)

# The user must reach the sources (fixtures, scripts) and the build.
# Where it cannot (a checkout inside a private home), the suite still runs,
# as root, with a warning, rather than not at all.
if ! "${as_user[@]}" test -r CMakeLists.txt -a -x "$build" 2>/dev/null; then
  echo "run-suite: WARNING: $user cannot read $(pwd) or $build; the tests run as root instead." \
       "Let $user search the parent folders (chmod o+x) to run them unprivileged." >&2
  exec bash scripts/with-cups.sh ctest --test-dir "$build" --output-on-failure "$@"
fi

# Root runs nothing from a tree the test user can change: a file of the
# tree or the sources owned by that user, or writable by it through its
# group or by everyone, stops the run before anything runs.
writable=$(find "$build" "$(pwd)/scripts" ! -type l \
  \( -user "$user" -o -perm -0002 -o \( -group "$group" -perm -0020 \) \) -print 2>/dev/null | head -n 5)
if [ -n "$writable" ]; then
  echo "run-suite: $user can change these files of $build or scripts/ (and maybe more):" >&2
  echo "$writable" | sed 's/^/  /' >&2
  echo "run-suite: give them back to their owner (chown -R, chmod o-w) before running the tests as root." >&2
  exit 1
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

# The user's folders lie straight in the scratch folder (root's, which the
# user cannot change), so that its paths are no longer than they need be.
u="$scratch"
mkdir -p "$u/home" "$u/tmp" "$u/runtime" "$u/output"
test_lists "$u/ctest"
chmod 700 "$u/runtime"
chown -R "$user:$group" "$u/home" "$u/tmp" "$u/runtime" "$u/output" "$u/ctest"

rc=0
echo "run-suite: tests run as $user"
"${as_user[@]}" env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$u/home" USER="$user" \
  LOGNAME="$user" TMPDIR="$u/tmp" XDG_RUNTIME_DIR="$u/runtime" KORVATH_TEST_OUTPUT_DIR="$u/output" \
  bash scripts/with-cups.sh ctest --test-dir "$u/ctest" --output-on-failure "$@" -LE '^root$' || rc=$?

# The tests that need root, if any were built, from root's own copy of the
# test lists (the user's copy is the user's to change).
r="$scratch/root"
mkdir -m 700 "$r"
test_lists "$r/ctest"
roots=$(ctest --test-dir "$r/ctest" -N "$@" -L '^root$' | grep -c "Test *#" || true)
if [ "$roots" -gt 0 ]; then
  echo "run-suite: tests labelled root run as root"
  mkdir -p "$r/output"
  KORVATH_TEST_OUTPUT_DIR="$r/output" \
    bash scripts/with-cups.sh ctest --test-dir "$r/ctest" --output-on-failure "$@" -L '^root$' || rc=$?
fi
exit $rc
