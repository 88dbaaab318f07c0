#!/usr/bin/env bash
# Runs the tests of one build directory beside the private CUPS scheduler
# (scripts/with-cups.sh):
#   scripts/run-suite.sh BUILD_DIR [ctest options...]
#
# A user runs the tests as themselves. Run as root (as CI does), the suite
# runs as the unprivileged user nobody instead: root passes every permission
# check and keeps its printer options elsewhere than a user does, so a suite
# run as root never takes the branches real users take. For the run that
# user gets a private HOME and TMPDIR, its own scheduler (started as that
# user, as a user's own is) and the build directory, which is given back to
# its owner afterwards. Tests labelled "root" need root on purpose; they
# alone run as root, in a second run after the first.
#
# KORVATH_TEST_USER names another unprivileged user; KORVATH_TEST_USER=root
# runs everything as root.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: $0 build-dir [ctest options...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
suite=(ctest --test-dir "$build" --output-on-failure "$@")

user=${KORVATH_TEST_USER:-nobody}
if [ "$(id -u)" -ne 0 ] || [ "$user" = root ]; then
  exec bash scripts/with-cups.sh "${suite[@]}"
fi

group=$(id -gn "$user")
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --)

# The user must reach the sources (fixtures, scripts) and the build.
# Where it cannot (a checkout inside a private home), the suite still runs,
# as root, with a warning, rather than not at all.
if ! "${as_user[@]}" test -r CMakeLists.txt -a -x "$build" 2>/dev/null; then
  echo "run-suite: WARNING: $user cannot read $(pwd) or $build; the tests run as root instead." \
       "Let $user search the parent folders (chmod o+x) to run them unprivileged." >&2
  exec bash scripts/with-cups.sh "${suite[@]}"
fi

owner=$(stat -c %u:%g "$build")
scratch=$(mktemp -d /tmp/korvath-tests.XXXXXX)
restore() {
  chown -R "$owner" "$build"
  rm -rf "$scratch"
}
trap restore EXIT
mkdir -p "$scratch/home" "$scratch/tmp" "$scratch/runtime"
chmod 700 "$scratch/runtime"
chown -R "$user:$group" "$scratch" "$build"

rc=0
echo "run-suite: tests run as $user"
"${as_user[@]}" env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME HOME="$scratch/home" USER="$user" \
  LOGNAME="$user" TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime" \
  bash scripts/with-cups.sh "${suite[@]}" -LE '^root$' || rc=$?

# The tests that need root, if any were built.
roots=$(ctest --test-dir "$build" -N "$@" -L '^root$' | grep -c "Test *#" || true)
if [ "$roots" -gt 0 ]; then
  echo "run-suite: tests labelled root run as root"
  bash scripts/with-cups.sh "${suite[@]}" -L '^root$' || rc=$?
fi
exit $rc
