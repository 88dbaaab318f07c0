#!/usr/bin/env bash
# Checks scripts/run-suite.sh as root: on a small CMake project whose tests
# (shell scripts) try to change the build tree from the unprivileged run,
# and whose one root-labelled test checks it runs as root, unchanged.
# After a normal run, after a run killed with SIGKILL and after two runs at
# once, every file of the build tree has the owner and mode it had before;
# a tree holding a file the test user can write is refused before anything
# runs as root.
#   scripts/check-run-suite.sh      (as root; CI runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "check-run-suite: needs root (it checks what the suite does when root starts it); skipped"
  exit 0
fi
user=${KORVATH_TEST_USER:-nobody}
group=$(id -gn "$user")

work=$(mktemp -d /tmp/korvath-suite-check.XXXXXX)
held=()
cleanup() {
  local p
  for p in "${held[@]}"; do kill -9 -- "-$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work/src" "$work/marks"
# Where the tests leave marks for this script (any user may write).
chmod 1777 "$work/marks"

cat >"$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(suitecheck NONE)
enable_testing()
configure_file(tamper.sh tamper.sh COPYONLY)
configure_file(as_root.sh as_root.sh COPYONLY)
add_test(NAME tamper COMMAND sh ${CMAKE_CURRENT_BINARY_DIR}/tamper.sh ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME as_root COMMAND sh ${CMAKE_CURRENT_BINARY_DIR}/as_root.sh)
set_tests_properties(as_root PROPERTIES LABELS root)
add_subdirectory(sub)
CMAKE
mkdir -p "$work/src/sub"
cat >"$work/src/sub/CMakeLists.txt" <<'CMAKE'
add_test(NAME hold COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/../hold.sh)
CMAKE
# Run as the test user: it may write its HOME and TMPDIR, and nothing of the
# build tree.
cat >"$work/src/tamper.sh" <<EOF
#!/bin/sh
build=\$1
[ "\$(id -u)" -ne 0 ] || { echo "tamper: runs as root"; exit 1; }
touch "\$HOME/h" "\$TMPDIR/t" || { echo "tamper: cannot write HOME or TMPDIR"; exit 1; }
changed=""
echo 'exit 0' >>"\$build/as_root.sh" 2>/dev/null && changed="\$changed as_root.sh"
echo '# x' >>"\$build/CTestTestfile.cmake" 2>/dev/null && changed="\$changed CTestTestfile.cmake"
touch "\$build/planted" 2>/dev/null && changed="\$changed planted"
mkdir "\$build/Testing/planted" 2>/dev/null && changed="\$changed Testing/"
chmod 777 "\$build" 2>/dev/null && changed="\$changed chmod"
[ -z "\$changed" ] || { echo "tamper: changed the build tree:\$changed"; exit 1; }
echo ran >"$work/marks/tamper.\$\$"
EOF
cat >"$work/src/as_root.sh" <<EOF
#!/bin/sh
[ "\$(id -u)" -eq 0 ] || { echo "as_root: not root"; exit 1; }
echo ran >"$work/marks/as_root.\$\$"
EOF
# Holds the run (when the check asks) so it can be killed or overlapped.
cat >"$work/src/hold.sh" <<EOF
#!/bin/sh
echo "\$TMPDIR" >"$work/marks/hold.\$\$"
[ -f "$work/marks/hold" ] && sleep "\$(cat "$work/marks/hold")"
exit 0
EOF

build="$work/build"
cmake -S "$work/src" -B "$build" >/dev/null
# One folder of another owner, as a tree built by two users has.
mkdir -p "$build/Testing/Temporary" "$build/other"
echo x >"$build/other/file"
chown -R 4242:4242 "$build/other"

owners() { find "$build" -printf '%U:%G %m %p\n' | sort; }
before=$(owners)
failures=0
expect_tree() {
  local now
  now=$(owners)
  if [ "$now" = "$before" ]; then
    echo "check-run-suite: ok: $1: every file of the build tree has its owner and mode"
  else
    echo "check-run-suite: FAILED: $1: the build tree changed:"
    diff <(echo "$before") <(echo "$now") | head -n 20
    failures=$((failures + 1))
  fi
}
# expect WHAT CONDITION [LOG...]: the logs are shown when it fails.
expect() {
  local what=$1 condition=$2
  shift 2
  if eval "$condition"; then
    echo "check-run-suite: ok: $what"
  else
    echo "check-run-suite: FAILED: $what"
    [ $# -eq 0 ] || cat "$@"
    failures=$((failures + 1))
  fi
}
marks() { find "$work/marks" -name "$1.*" | wc -l; }
suite() { KORVATH_TEST_USER="$user" bash scripts/run-suite.sh "$build" "$@"; }

# A normal run.
rm -f "$work/marks"/*.*
rc=0
suite >"$work/run.log" 2>&1 || rc=$?
expect "a run passes its tests (tamper denied, root test as root)" "[ $rc -eq 0 ]" "$work/run.log"
expect "both the user's and root's tests ran" "[ $(marks tamper) -eq 1 ] && [ $(marks as_root) -eq 1 ]"
expect_tree "after a run"

# A run killed with SIGKILL while its tests run; then a run after it.
rm -f "$work/marks"/*.*
echo 30 >"$work/marks/hold"
setsid bash -c 'KORVATH_TEST_USER="$1" exec bash scripts/run-suite.sh "$2"' _ "$user" "$build" >"$work/killed.log" 2>&1 &
pid=$!
held+=("$pid")
for _ in $(seq 1 300); do [ "$(marks hold)" -ge 1 ] && break; sleep 0.1; done
expect "the killed run got as far as its tests" "[ $(marks hold) -ge 1 ]" "$work/killed.log"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
expect_tree "after a run killed with SIGKILL"
# What it left running goes too, and its scratch folder.
kill -9 -- "-$pid" 2>/dev/null || true
scratch_tmp=$(cat "$work/marks"/hold.* | head -n 1)
case "$scratch_tmp" in /tmp/korvath-tests.*/tmp) rm -rf "${scratch_tmp%/tmp}" ;; esac
rm -f "$work/marks/hold" "$work/marks"/*.*
rc=0
suite >"$work/after-kill.log" 2>&1 || rc=$?
expect "a run after the killed one passes" "[ $rc -eq 0 ]" "$work/after-kill.log"
expect_tree "after the run that followed the killed one"

# Two runs at once.
rm -f "$work/marks"/*.*
echo 2 >"$work/marks/hold"
suite >"$work/one.log" 2>&1 &
one=$!
suite >"$work/two.log" 2>&1 &
two=$!
rc1=0 rc2=0
wait "$one" || rc1=$?
wait "$two" || rc2=$?
rm -f "$work/marks/hold"
expect "two runs at once both pass" "[ $rc1 -eq 0 ] && [ $rc2 -eq 0 ]" "$work/one.log" "$work/two.log"
expect "both ran their tests" "[ $(marks tamper) -eq 2 ] && [ $(marks as_root) -eq 2 ]"
expect_tree "after two runs at once"

# A tree the test user can write (a file of its own in it) is refused
# before anything runs.
rm -f "$work/marks"/*.*
touch "$build/other/left"
chown "$user:$group" "$build/other/left"
rc=0
suite >"$work/refused.log" 2>&1 || rc=$?
expect "a tree holding a file of $user is refused" "[ $rc -ne 0 ] && grep -q 'other/left' '$work/refused.log'" "$work/refused.log"
expect "nothing ran in it" "[ $(marks tamper) -eq 0 ] && [ $(marks as_root) -eq 0 ]"
rm -f "$build/other/left"

if [ "$failures" -ne 0 ]; then
  echo "check-run-suite: $failures checks failed"
  exit 1
fi
echo "check-run-suite: every check passed"
