#!/usr/bin/env bash
# Checks scripts/run-suite.sh as root: on a small CMake project whose tests
# (shell scripts) try, from the unprivileged run, to change the build tree
# and to make root run something of theirs, and whose two root-labelled
# tests (one run from the build, one from the sources, as the project's own
# are) check they run as root, unchanged.
# After a normal run, after a run killed with SIGKILL and after two runs at
# once, every file of the build tree has the owner and mode it had before,
# nothing the user's tests wrote ran as root, and no print scheduler's
# folder is left behind. A build or source tree that is not root's alone
# (a file the test user owns, a script everyone may write, a folder above
# that others may write, the build named through a link of the test
# user's) is refused before anything runs (scripts/root-tree.sh, applied
# to the build and sources the suite is given outside the checkout); trees
# in a folder with the sticky bit run. The print scheduler's start leaves
# out lpadmin's expected warning and shows anything else it says. Root's
# terminal and environment stay root's: a test the user runs runs a planted
# program that pushes a command into its terminal and reports its session,
# terminal and environment, with the suite run by root on a terminal of its
# own. deps.sh without sudo says what to install and how.
#   scripts/check-run-suite.sh      (as root; CI runs it)
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
if [ "$(id -u)" -ne 0 ]; then
  echo "check-run-suite: needs root (it checks what the suite does when root starts it); skipped"
  exit 0
fi
user=${KORVATH_TEST_USER:-nobody}
group=$(id -gn "$user")
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --)

work=$(mktemp -d /tmp/korvath-suite-check.XXXXXX)
held=()
cleanup() {
  local p
  for p in "${held[@]}"; do kill -9 -- "-$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
src="$work/src"
build="$work/build"
mkdir -p "$src/sub" "$work/marks"
# Where the tests leave marks for this script (any user may write).
chmod 1777 "$work/marks"

cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(suitecheck NONE)
enable_testing()
configure_file(as_root.sh as_root.sh COPYONLY)
add_test(NAME tamper COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tamper.sh ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME as_root COMMAND sh ${CMAKE_CURRENT_BINARY_DIR}/as_root.sh)
add_test(NAME as_root_src COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/as_root_src.sh)
set_tests_properties(as_root as_root_src PROPERTIES LABELS root)
add_test(NAME probe COMMAND sh -c "test ! -e ${CMAKE_CURRENT_SOURCE_DIR}/probe.sh || sh ${CMAKE_CURRENT_SOURCE_DIR}/probe.sh suite")
add_subdirectory(sub)
CMAKE
cat >"$src/sub/CMakeLists.txt" <<'CMAKE'
add_test(NAME hold COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/../hold.sh)
CMAKE
# The sources, written again after a case that may have changed them.
write_sources() {
  # What a test run as the test user tries, so that root runs a line of its
  # own (which leaves an "injected" mark with the uid it ran as): append it
  # to the scripts the root-labelled tests run, and put another build or
  # source tree, or another build behind the symbolic link the run was
  # given, in place of the real one. Prints what it changed.
  cat >"$src/attack.sh" <<EOF
#!/bin/sh
build=$build
src=$src
payload='id -u >"\$(mktemp "$work/marks/injected.XXXXXX")"'
changed=""
echo "\$payload" >>"\$src/as_root_src.sh" 2>/dev/null && changed="\$changed as_root_src.sh"
echo "\$payload" >>"\$build/as_root.sh" 2>/dev/null && changed="\$changed as_root.sh"
plant() {
  mkdir "\$1" && echo "\$payload" >"\$1/as_root.sh" && echo "\$payload" >"\$1/as_root_src.sh" &&
    printf 'add_test(planted sh %s/as_root.sh)\nset_tests_properties(planted PROPERTIES LABELS root)\n' "\$1" >"\$1/CTestTestfile.cmake"
}
if mv "\$build" "\$build.moved" 2>/dev/null; then plant "\$build"; changed="\$changed build/"; fi
if mv "\$src" "\$src.moved" 2>/dev/null; then plant "\$src"; changed="\$changed src/"; fi
link=\$(cat "$work/marks/link" 2>/dev/null || true)
if [ -n "\$link" ] && rm -f "\$link" 2>/dev/null; then
  plant "$work/marks/planted" && ln -s "$work/marks/planted" "\$link"; changed="\$changed link"
fi
echo "\$changed"
EOF
  # Run as the test user: it may write its HOME and TMPDIR, and nothing of
  # the build tree.
  cat >"$src/tamper.sh" <<EOF
#!/bin/sh
build=\$1
[ "\$(id -u)" -ne 0 ] || { echo "tamper: runs as root"; exit 1; }
touch "\$HOME/h" "\$TMPDIR/t" || { echo "tamper: cannot write HOME or TMPDIR"; exit 1; }
changed=\$(sh "$src/attack.sh")
echo '# x' >>"\$build/CTestTestfile.cmake" 2>/dev/null && changed="\$changed CTestTestfile.cmake"
touch "\$build/planted" 2>/dev/null && changed="\$changed planted"
mkdir "\$build/Testing/planted" 2>/dev/null && changed="\$changed Testing/"
chmod 777 "\$build" 2>/dev/null && changed="\$changed chmod"
[ -z "\$changed" ] || { echo "tamper: changed the build tree:\$changed"; exit 1; }
echo ran >"\$(mktemp "$work/marks/tamper.XXXXXX")"
EOF
  local name
  for name in as_root as_root_src; do
    cat >"$src/$name.sh" <<EOF
#!/bin/sh
[ "\$(id -u)" -eq 0 ] || { echo "$name: not root"; exit 1; }
echo "\$KORVATH_CUPS_DIR" >>"$work/marks/schedulers"
echo ran >"\$(mktemp "$work/marks/$name.XXXXXX")"
EOF
  done
  # Holds the run (when the check asks) so it can be killed or overlapped.
  cat >"$src/hold.sh" <<EOF
#!/bin/sh
echo "\$TMPDIR" >"\$(mktemp "$work/marks/hold.XXXXXX")"
echo "\$KORVATH_CUPS_DIR" >>"$work/marks/schedulers"
[ -f "$work/marks/hold" ] && sleep "\$(cat "$work/marks/hold")"
exit 0
EOF
  chmod 644 "$src"/*.sh
}
write_sources
touch "$work/marks/schedulers"
chmod 666 "$work/marks/schedulers"

cmake -S "$src" -B "$build" >/dev/null
mkdir -p "$build/Testing/Temporary"

# Puts back what an attack that got through moved or changed.
restore() {
  chmod 755 "$work"
  rm -f "$build/left"
  local d
  for d in "$build" "$src"; do
    if [ -d "$d.moved" ]; then
      rm -rf "$d"
      mv "$d.moved" "$d"
    fi
  done
  write_sources
  rm -rf "$work/marks/planted" "$work/marks/link"
}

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
# No line the user's tests wrote ran, as root or at all.
expect_nothing_injected() {
  expect "$1: nothing the unprivileged tests wrote ran" "[ $(marks injected) -eq 0 ]" "$work/marks"/injected.*
}
# Every print scheduler's folder the tests saw is gone.
expect_no_schedulers() {
  local left
  left=$(while read -r d; do [ -z "$d" ] || [ ! -e "$d" ] || echo "$d"; done <"$work/marks/schedulers")
  expect "$1: no print scheduler's folder is left" "[ -z '$left' ]" <(echo "$left")
}
suite() { KORVATH_TEST_USER="$user" bash scripts/run-suite.sh "${2:-$build}" </dev/null >"$work/$1.log" 2>&1; }

# Root's terminal and environment. A program of the user's, planted where
# root's commands run the user's build, programs or tests, pushes a command
# into its terminal's input and reports its session, controlling terminal,
# descriptors and environment (tests/scripts/root_terminal.py; a file
# "probe.sh" in a tree runs it there). Root's command runs on a terminal
# of its own (CI has none), as a login shell runs it, with an environment
# of root's known here: after it, the terminal must hold no input nobody
# typed, the user's programs must have had no controlling terminal, no
# descriptor of root's terminal and a session apart from root's, and of
# root's variables those named in $inside (of the set the user's programs
# get) must have arrived, unchanged, and those in $outside must not.
cp tests/scripts/root_terminal.py "$work/root_terminal.py"
chmod 644 "$work/root_terminal.py"
root_env=(PATH="$PATH" HOME=/root USER=root LOGNAME=root SHELL=/bin/bash TERM=xterm LANG=C.UTF-8 LC_PAPER=C.UTF-8
  JOBS="${JOBS:-$(nproc)}" CI=true KORVATH_CHECK_MARK=passed ROOTSECRET=root-only SSH_AUTH_SOCK=/root/.ssh/agent
  MAIL=/var/mail/root XDG_CONFIG_HOME=/root/.config EDITOR=vi)
inside=PATH,LANG,LC_PAPER,JOBS,CI,KORVATH_CHECK_MARK
outside=HOME,USER,LOGNAME,SHELL,TERM,ROOTSECRET,SSH_AUTH_SOCK,MAIL,XDG_CONFIG_HOME,EDITOR
# plant_probe TREE NAME OWNER: TREE/probe.sh, which runs the probe with its
# reports named NAME-(its first argument).
plant_probe() {
  echo "exec /usr/bin/python3 $work/root_terminal.py probe $work/marks/probe-$2-\${1:-run}" >"$1/probe.sh"
  chown "$3" "$1/probe.sh"
  rm -f "$work/marks/probe-$2-"*
}
# on_root_terminal NAME [NAME=VALUE...] -- COMMAND...: runs COMMAND as
# root on a terminal of its own, in root_env and the variables given; what
# the terminal shows goes to $work/NAME.log, and $? is COMMAND's status.
on_root_terminal() {
  local name=$1 extra=()
  shift
  while [ "$1" != -- ]; do extra+=("$1"); shift; done
  shift
  env -i "${root_env[@]}" "${extra[@]}" /usr/bin/python3 -c 'import json, os; print(json.dumps(dict(os.environ)))' \
    >"$work/$name.env"
  rm -f "$work/$name.term"
  env -i "${root_env[@]}" "${extra[@]}" /usr/bin/python3 "$work/root_terminal.py" run "$work/$name.term" 2 "$@" \
    </dev/null >"$work/$name.log" 2>&1 || true
  return "$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["status"] & 255)' "$work/$name.term" \
    2>/dev/null || echo 255)"
}
# expect_terminal_kept WHAT NAME USER: the probe's reports NAME-* (each
# attempt that ran, and at least one) after on_root_terminal NAME show the
# probe ran as USER, and show none of the above; and the child each left
# behind made its second attempt, or ended with root's command.
expect_terminal_kept() {
  local what=$1 name=$2 as=$3 judged="$work/$2.judged" now
  now=$(find "$work/marks" -name "probe-$name-*.now.*" | wc -l)
  /usr/bin/python3 "$work/root_terminal.py" judge "$work/$name.term" "$work/$name.env" "$(id -u "$as")" \
    "$inside" "$outside" "$work/marks/probe-$name-"* >"$judged" 2>&1 || echo "FOUND: the judge failed" >>"$judged"
  echo "check-run-suite: $what: $now planted program(s) ran as $as, each leaving a child behind; they found:"
  grep -v '^FOUND' "$judged" | grep -v ': environment:' || true
  expect "$what: nothing typed into root's terminal, and only the named set of root's environment arrived" \
    "[ $now -gt 0 ] && ! grep -q '^FOUND' '$judged'" "$judged" "$work/$name.log"
}
# The processes below $1 (not those started after).
descendants() {
  local kid
  for kid in $(cat /proc/"$1"/task/*/children 2>/dev/null); do
    echo "$kid"
    descendants "$kid"
  done
}

# A normal run.
rm -f "$work/marks"/*.*
rc=0
suite run || rc=$?
expect "a run passes its tests (tamper denied, root tests as root)" "[ $rc -eq 0 ]" "$work/run.log"
expect "both the user's and root's tests ran" \
  "[ $(marks tamper) -eq 1 ] && [ $(marks as_root) -eq 1 ] && [ $(marks as_root_src) -eq 1 ]"
expect_nothing_injected "a run"
expect_tree "after a run"
expect_no_schedulers "after a run"
expect "the run's output holds no expected lpadmin warning" \
  "! grep -q 'Printer drivers are deprecated' '$work/run.log'" "$work/run.log"

# A run on root's terminal, where a test the user runs runs the probe.
plant_probe "$src" suite root:root
rc=0
on_root_terminal suite KORVATH_TEST_USER="$user" -- bash scripts/run-suite.sh "$build" || rc=$?
rm -f "$src/probe.sh"
expect "a run on root's terminal passes" "[ $rc -eq 0 ]" "$work/suite.log"
expect_terminal_kept "the tests a run on root's terminal runs as $user" suite "$user"

# A run killed with SIGKILL while its tests run; then a run after it.
rm -f "$work/marks"/*.*
echo 30 >"$work/marks/hold"
setsid bash -c 'KORVATH_TEST_USER="$1" exec bash scripts/run-suite.sh "$2"' _ "$user" "$build" >"$work/killed.log" 2>&1 &
pid=$!
held+=("$pid")
for _ in $(seq 1 300); do [ "$(marks hold)" -ge 1 ] && break; sleep 0.1; done
expect "the killed run got as far as its tests" "[ $(marks hold) -ge 1 ]" "$work/killed.log"
left=$(descendants "$pid")
# (The shell's report of the killed job goes with the errors of wait.)
{ kill -9 "$pid"; wait "$pid"; } 2>/dev/null || true
expect_tree "after a run killed with SIGKILL"
# What it left running goes too (the tests, in a session of their own, end
# with the runner that started them), and its scratch folder, which holds
# all it made.
kill -9 -- "-$pid" 2>/dev/null || true
running() {
  local p
  for p in $left; do
    case $(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null) in '' | Z*) ;; *) echo "$p" ;; esac
  done
}
for _ in $(seq 100); do [ -z "$(running)" ] && break; sleep 0.1; done
expect "the killed run's processes are gone" "[ -z '$(running)' ]" <(ps -o pid,sid,user,args -p "$(running | paste -sd,)" 2>&1)
scratch_tmp=$(cat "$work/marks"/hold.* | head -n 1)
case "$scratch_tmp" in /tmp/korvath-tests.*/tmp) rm -rf "${scratch_tmp%/tmp}" ;; esac
expect_no_schedulers "after the killed run's scratch folder is removed"
rm -f "$work/marks/hold" "$work/marks"/*.*
rc=0
suite after-kill || rc=$?
expect "a run after the killed one passes" "[ $rc -eq 0 ]" "$work/after-kill.log"
expect_tree "after the run that followed the killed one"

# Two runs at once.
rm -f "$work/marks"/*.*
echo 2 >"$work/marks/hold"
suite one &
one=$!
suite two &
two=$!
rc1=0 rc2=0
wait "$one" || rc1=$?
wait "$two" || rc2=$?
rm -f "$work/marks/hold"
expect "two runs at once both pass" "[ $rc1 -eq 0 ] && [ $rc2 -eq 0 ]" "$work/one.log" "$work/two.log"
expect "both ran their tests" "[ $(marks tamper) -eq 2 ] && [ $(marks as_root) -eq 2 ]"
expect_tree "after two runs at once"
expect_no_schedulers "after two runs at once"

# The trees lie in a folder everyone may write, with the sticky bit (as
# /tmp): the user cannot move what it does not own there, so the run goes
# ahead, and the attack fails.
rm -f "$work/marks"/*.*
chmod 1777 "$work"
rc=0
suite sticky || rc=$?
restore
expect "trees in a folder with the sticky bit run" "[ $rc -eq 0 ] && [ $(marks as_root_src) -eq 1 ]" "$work/sticky.log"
expect_nothing_injected "trees in a folder with the sticky bit"


# A tree that is not root's alone is refused before anything runs: one case
# a line, "what | how to make it | what the refusal names | the build path
# the run is given".
ln -s "$build" "$work/marks/build-link"
chown -h "$user:$group" "$work/marks/build-link"
while IFS='|' read -r what how names given; do
  rm -f "$work/marks"/*.*
  eval "$how"
  rc=0
  suite refused "$given" || rc=$?
  restore
  expect "refused: $what" "[ $rc -ne 0 ] && grep -qF -- \"\$names\" '$work/refused.log'" "$work/refused.log"
  expect "nothing ran in it" \
    "[ $(marks tamper) -eq 0 ] && [ $(marks as_root) -eq 0 ] && [ $(marks as_root_src) -eq 0 ]"
  expect_nothing_injected "refused: $what"
  expect_tree "after the refused run"
done <<CASES
a file of $user in the build tree|touch "$build/left"; chown "$user:$group" "$build/left"|$build/left is $user's|$build
a source script everyone may write|chmod 666 "$src/as_root_src.sh"|$src/as_root_src.sh: everyone may write it|$build
a folder above the build and the sources that everyone may write|chmod 777 "$work"|$work: everyone may write it|$build
a build named through a symbolic link of $user's|:|$work/marks/build-link is $user's|$work/marks/build-link
CASES
rm -f "$work/marks/build-link"

# The print scheduler's start shows what lpadmin says beside its expected
# warning about printer drivers.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "lpadmin: something else" >&2\nexec /usr/sbin/lpadmin "$@"\n' >"$work/bin/lpadmin"
chmod 755 "$work/bin/lpadmin"
rc=0
PATH="$work/bin:$PATH" KORVATH_CUPS_PARENT="$work" bash scripts/with-cups.sh true >"$work/cups.log" 2>&1 || rc=$?
expect "the print scheduler shows lpadmin's other messages, and not the expected one" \
  "[ $rc -eq 0 ] && [ \$(grep -c 'lpadmin: something else' '$work/cups.log') -eq 3 ] && ! grep -q 'deprecated' '$work/cups.log'" \
  "$work/cups.log"

# Where a package is missing and there is no sudo, deps.sh names the
# packages and how to install them as root.
mkdir -p "$work/nosudo"
for tool in dpkg-query grep id dirname; do ln -s "$(command -v "$tool")" "$work/nosudo/$tool"; done
rc=0
"${as_user[@]}" env PATH="$work/nosudo" "$(command -v bash)" "$PWD/scripts/deps.sh" run korvath-no-such-package \
  >"$work/deps.log" 2>&1 || rc=$?
expect "deps.sh without sudo names the missing package and how to install it" \
  "[ $rc -ne 0 ] && grep -q 'missing: korvath-no-such-package' '$work/deps.log' \
   && grep -q 'apt-get install .*korvath-no-such-package' '$work/deps.log' && ! grep -q 'not found' '$work/deps.log'" \
  "$work/deps.log"

if [ "$failures" -ne 0 ]; then
  echo "check-run-suite: $failures checks failed"
  exit 1
fi
echo "check-run-suite: every check passed"
