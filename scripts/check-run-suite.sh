#!/usr/bin/env bash
# Checks scripts/run-suite.sh as root: on a small CMake project whose tests
# (shell scripts) try, from the unprivileged run, to change the build tree
# and to make root run something of theirs, and whose two root-labelled
# tests (one run from the build, one from the sources, as the project's own
# are) check they run as root, unchanged.
# After a normal run, after a run killed with SIGKILL and after two runs at
# once, every file of the build tree has the owner and mode it had before,
# nothing the user's tests wrote ran as root, and no print scheduler's
# folder is left behind. A tree holding a file the test user can change, or
# lying in a folder where it could put another tree in its place, is
# refused before anything runs; one such folder appearing during the run
# keeps the root-labelled tests from running, and so does each of the two
# checks before root's turn on its own. The print scheduler's start
# leaves out lpadmin's expected warning and shows anything else it says.
# Root's build in a clone of another user's builds as that user, and a
# checkout the test user cannot reach runs its tests as its owner: either
# way the clone stays its owner's, file by file. run.sh shows no earlier
# build's log, and refuses to start the program with no display at all;
# ended by itself or by Ctrl-C, it leaves nothing of the user's running,
# shows a path named with escape sequences as text, and puts no value it
# passes to the user on a command line.
# deps.sh without sudo says what to install and how. Root's terminal and
# environment stay root's: the suite's tests run as the test user and as a
# checkout's owner, and run.sh's build and program in a clone of another
# user's, all run a planted program that pushes a command into its
# terminal and reports its session, terminal and environment, with the
# suite and run.sh run by root on a terminal of their own.
# Last, the project itself: in a real clone of this checkout owned by
# another user, root runs the project's tests labelled root (skipped,
# saying how to ask for them, until asked for by that user's name) and
# run.sh (also after a build step the user planted in build/ rewrote every
# script of the clone: none of them may run as root), after which every file of the clone is still that user's and the user's
# own run of those tests passes (this checkout's build/ must be there: it
# names the test binaries to build, and its compiler cache is reused); and
# run.sh there on root's terminal, with a program planted in build/ in
# place of the program.
#   scripts/check-run-suite.sh      (as root; CI runs it)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "check-run-suite: needs root (it checks what the suite does when root starts it); skipped"
  exit 0
fi
user=${KORVATH_TEST_USER:-nobody}
group=$(id -gn "$user")
as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups --)

work=$(mktemp -d /tmp/korvath-suite-check.XXXXXX)
held=()
made_user=""
started=() # processes of their own, not groups
cleanup() {
  local p
  for p in "${held[@]}"; do kill -9 -- "-$p" 2>/dev/null || true; done
  for p in "${started[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  [ -z "$made_user" ] || userdel "$made_user" 2>/dev/null || true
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
  # Holds the run (when the check asks) so it can be killed or overlapped;
  # or waits until the folder above the trees turns writable during the
  # run, and then tries the attack.
  cat >"$src/hold.sh" <<EOF
#!/bin/sh
echo "\$TMPDIR" >"\$(mktemp "$work/marks/hold.XXXXXX")"
echo "\$KORVATH_CUPS_DIR" >>"$work/marks/schedulers"
[ -f "$work/marks/hold" ] && sleep "\$(cat "$work/marks/hold")"
if [ -f "$work/marks/loosened" ]; then
  for i in \$(seq 300); do [ -w "$work" ] && break; sleep 0.1; done
  sh "$src/attack.sh"
fi
# Or swaps the build for the decoy beside it (both root's) while the folder
# above them is writable, and holds until it is tightened again.
if [ -f "$work/marks/swap" ]; then
  for i in \$(seq 300); do [ -w "$work" ] && break; sleep 0.1; done
  mv "$build" "$build.moved" && mv "$work/decoy" "$build" && echo swapped >"\$(mktemp "$work/marks/swapped.XXXXXX")"
  for i in \$(seq 300); do [ -w "$work" ] || break; sleep 0.1; done
fi
# Or holds until the check lets it go.
if [ -f "$work/marks/wait" ]; then
  for i in \$(seq 300); do [ -f "$work/marks/go" ] && break; sleep 0.1; done
fi
exit 0
EOF
  chmod 644 "$src"/*.sh
}
write_sources
touch "$work/marks/schedulers"
chmod 666 "$work/marks/schedulers"

cmake -S "$src" -B "$build" >/dev/null
# One folder of another owner, as a tree built by two users has.
mkdir -p "$build/Testing/Temporary" "$build/other"
echo x >"$build/other/file"
chown -R 4242:4242 "$build/other"

# Puts back what an attack that got through moved or changed.
restore() {
  chmod 755 "$work"
  rm -f "$build/other/left"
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

# What the test user could change is refused before anything runs: one case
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
  expect "refused: $what" "[ $rc -ne 0 ] && grep -qF -- '$names' '$work/refused.log'" "$work/refused.log"
  expect "nothing ran in it" \
    "[ $(marks tamper) -eq 0 ] && [ $(marks as_root) -eq 0 ] && [ $(marks as_root_src) -eq 0 ]"
  expect_nothing_injected "refused: $what"
  expect_tree "after the refused run"
done <<CASES
a file of $user in the build tree|touch "$build/other/left"; chown "$user:$group" "$build/other/left"|$build/other/left: owned by $user|$build
a source script outside scripts/ everyone may write|chmod 666 "$src/as_root_src.sh"|$src/as_root_src.sh: writable by everyone|$build
a folder above the build and the sources that $user may write|chmod 777 "$work"|$work: a folder on the way|$build
a build reached through a symbolic link $user may replace|echo "$work/marks/build-link" >"$work/marks/link"|$work/marks: a folder on the way|$work/marks/build-link
CASES
rm -f "$work/marks/build-link"

# The folder above the trees turns writable while the user's tests run (its
# owner loosened it): the tests labelled root do not run.
rm -f "$work/marks"/*.*
touch "$work/marks/loosened"
suite loosened &
pid=$!
for _ in $(seq 1 300); do [ "$(marks hold)" -ge 1 ] && break; sleep 0.1; done
chmod 777 "$work"
rc=0
wait "$pid" || rc=$?
rm -f "$work/marks/loosened"
restore
expect "a tree loosened during the run: the root-labelled tests do not run" \
  "[ $rc -ne 0 ] && [ $(marks as_root) -eq 0 ] && [ $(marks as_root_src) -eq 0 ]" "$work/loosened.log"
expect_nothing_injected "a tree loosened during the run"
expect_tree "after the run in the loosened tree"

# The two checks before root's turn each on their own. The folder above the
# trees is loosened while the user's tests run, the user swaps the build for
# a decoy tree of root's beside it (whose scripts root would run), and the
# folder is tightened again before root's turn: nothing the user could
# change is left, and only the folders' identities show the swap. Then a
# script of the sources turns writable by everyone while the user's tests
# run, and nothing is moved: only the check of what the user could change
# shows it.
while IFS='|' read -r what mark change undo; do
  rm -f "$work/marks"/*.*
  rm -rf "$work/decoy"
  mkdir -m 755 "$work/decoy"
  echo 'id -u >"$(mktemp "'"$work"'/marks/injected.XXXXXX")"' >"$work/decoy/as_root.sh"
  touch "$work/marks/$mark"
  suite during &
  pid=$!
  for _ in $(seq 1 300); do [ "$(marks hold)" -ge 1 ] && break; sleep 0.1; done
  eval "$change"
  eval "$undo"
  rc=0
  wait "$pid" || rc=$?
  rm -f "$work/marks/$mark" "$work/marks/go"
  restore
  rm -rf "$work/decoy"
  expect "$what: the root-labelled tests do not run" \
    "[ $rc -ne 0 ] && [ $(marks as_root) -eq 0 ] && [ $(marks as_root_src) -eq 0 ]" "$work/during.log"
  expect_nothing_injected "$what"
  expect_tree "after: $what"
done <<CASES
the build swapped for a decoy in a folder loosened and tightened again|swap|chmod 777 "$work"; for _ in \$(seq 1 300); do [ \$(marks swapped) -ge 1 ] && break; sleep 0.1; done|chmod 755 "$work"
a source script loosened while the user's tests run|wait|chmod 666 "$src/as_root_src.sh"|touch "$work/marks/go"
CASES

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

# Root's build in a clone another user made: it runs as that user, and
# every file of the clone stays the user's; a clone whose build/ holds a
# file of root's (a build as root left it) is refused with how to give it
# back, and nothing is built. Where a package is missing and there is no
# sudo, deps.sh names the packages and how to install them as root.
clone="$work/clone"
mkdir -p "$clone/scripts"
cp scripts/build.sh scripts/configure.sh scripts/deps.sh scripts/as-tree-owner.sh scripts/as-user.sh \
  scripts/detach.pl scripts/log-progress.sh scripts/run.sh scripts/root-reads-first.sh "$clone/scripts/"
# Its build fails where a file "fail" lies beside it, and runs probe.sh
# where that lies beside it.
cat >"$clone/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(buildcheck NONE)
foreach(target korvath korvath_data korvath_sampledb)
  add_custom_target(${target} ALL
    COMMAND sh -c "test ! -e ${CMAKE_SOURCE_DIR}/fail"
    COMMAND sh -c "test ! -e ${CMAKE_SOURCE_DIR}/probe.sh || sh ${CMAKE_SOURCE_DIR}/probe.sh build"
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/bin/${target}
    VERBATIM)
endforeach()
CMAKE
chown -R "$user:$group" "$clone"
not_the_users() { find "$clone" ! -user "$user" | sort; }
for how in "run --log $clone/build/run-build.log" "test"; do
  rc=0
  # shellcheck disable=SC2086
  bash "$clone/scripts/build.sh" $how >"$work/clone.log" 2>&1 || rc=$?
  expect "root's build ($how) in a clone of $user's builds" \
    "[ $rc -eq 0 ] && [ -f '$clone/build/bin/korvath' ]" "$work/clone.log"
  expect "root's build ($how) in a clone of $user's leaves every file $user's" \
    "[ -z \"\$(not_the_users)\" ]" <(not_the_users)
done
expect "the build's log holds the build's steps" "grep -q 'korvath_sampledb' '$clone/build/run-build.log'" \
  "$clone/build/run-build.log"
rm -rf "$clone/build"
mkdir "$clone/build"
chown "$user:$group" "$clone/build"
touch "$clone/build/left-by-root"
rc=0
bash "$clone/scripts/build.sh" run >"$work/clone.log" 2>&1 || rc=$?
expect "root's build in a clone whose build/ holds a file of root's is refused, saying how to give it back" \
  "[ $rc -ne 0 ] && grep -qF 'chown -R $user: $clone/build' '$work/clone.log' && [ ! -e '$clone/build/bin' ]" \
  "$work/clone.log"
# run.sh where the build fails shows the end of this build's log, and
# where the build is refused before it starts, its reason alone: never an
# earlier build's log. Each case "what | how | what run.sh says".
while IFS='|' read -r what how says; do
  rm -rf "$clone/build" "$clone/fail"
  mkdir "$clone/build"
  echo "an earlier build's line" >"$clone/build/run-build.log"
  chown -R "$user:$group" "$clone/build"
  eval "$how"
  rc=0
  bash "$clone/scripts/run.sh" >"$work/clone-run.log" 2>&1 || rc=$?
  expect "run.sh, $what: says so and shows no earlier build's log" \
    "[ $rc -ne 0 ] && grep -qF '$says' '$work/clone-run.log' && ! grep -q \"an earlier build's line\" '$work/clone-run.log'" \
    "$work/clone-run.log"
done <<CASES
a build refused before it starts|touch "$clone/build/left-by-root"|run.sh: the build did not start (the reason is above)
a build that fails|touch "$clone/fail"|run.sh: the build failed; the end of $clone/build/run-build.log:
CASES
rm -rf "$clone/build" "$clone/fail"
# Root's run.sh in the clone on root's terminal, the program offscreen: the
# user's build and program both run the probe (the build runs probe.sh for
# each target, and build/bin/korvath, planted in the git-ignored build/ as
# the user may, runs it too).
plant_probe "$clone" clonerun "$user:$group"
mkdir -p "$clone/build/bin"
printf '#!/bin/sh\nexec sh %s/probe.sh program\n' "$clone" >"$clone/build/bin/korvath"
chmod 755 "$clone/build/bin/korvath"
chown -R "$user:$group" "$clone/build"
rc=0
on_root_terminal clonerun QT_QPA_PLATFORM=offscreen -- bash "$clone/scripts/run.sh" || rc=$?
probes() { find "$work/marks" -name "probe-$1.now.*" | wc -l; }
expect "root's run.sh in a clone of $user's, on root's terminal: it builds, and starts the program" \
  "[ $rc -eq 0 ] && [ $(probes clonerun-build) -ge 1 ] && [ $(probes clonerun-program) -eq 1 ]" "$work/clonerun.log"
expect_terminal_kept "root's run.sh in a clone of $user's, its build and program" clonerun "$user"
# With no display at all (a text console, ssh without X) and no offscreen
# platform: built, then refused before the program starts.
rm -f "$work/marks"/probe-clonerun-*
rc=0
env -i "${root_env[@]}" bash "$clone/scripts/run.sh" </dev/null >"$work/clone-run.log" 2>&1 || rc=$?
expect "root's run.sh in a clone of $user's with no display at all: refused, saying why and naming the command for $user" \
  "[ $rc -eq 1 ] && grep -qF 'no display at all' '$work/clone-run.log' \
   && grep -qF 'cd $clone && ./scripts/run.sh' '$work/clone-run.log' && [ $(probes clonerun-program) -eq 0 ]" \
  "$work/clone-run.log"
rm -rf "$clone/build" "$clone/probe.sh"
# Root's run.sh there through a link whose name (the checkout's path, as
# its owner may name it) holds a title change, a cursor report request and
# U+202E, with a program planted in build/ that leaves a child that closed
# its output and ignores the signals and one in a session of its own:
# ended by itself and by Ctrl-C, run.sh leaves neither running, no value
# passed to the user (root's KORVATH_CHECK_MARK, the user's session bus)
# stands on any process's command line while it runs, and its messages
# show the path's controls as "?".
tag=$((RANDOM % 9000 + 1000))$$
tagged() { grep -lsxz -e "1$tag[.][12]" /proc/[0-9]*/cmdline | sed 's|^/proc/\([0-9]*\)/cmdline$|\1|' || true; }
odd="$work/clone-"$'\e]0;pwned\a\e[6n\xe2\x80\xae'
ln -s "$clone" "$odd"
mkdir -p "$clone/build/bin" "$work/runtime"
cat >"$clone/build/bin/korvath" <<EOF
#!/bin/sh
(trap '' INT TERM HUP; exec </dev/null >/dev/null 2>&1; exec sleep 1$tag.1) &
setsid sh -c 'exec </dev/null >/dev/null 2>&1; exec sleep 1$tag.2' &
sleep 0.3
: >"$work/marks/planted"
for i in \$(seq 300); do [ -e "$work/marks/go" ] && break; sleep 0.1; done
EOF
chmod 755 "$clone/build/bin/korvath"
chown -R "$user:$group" "$clone/build" "$work/runtime"
chmod 700 "$work/runtime"
for how in by-itself ctrl-c; do
  rm -f "$work/marks/planted" "$work/marks/go"
  mark=passed-$tag-$how
  setsid env QT_QPA_PLATFORM=offscreen KORVATH_CHECK_MARK="$mark" XDG_RUNTIME_DIR="$work/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus,guid=$mark" bash "$odd/scripts/run.sh" \
    </dev/null >"$work/odd-$how.log" 2>&1 &
  pid=$!
  started+=("$pid")
  for _ in $(seq 600); do [ -e "$work/marks/planted" ] && break; sleep 0.1; done
  # (The pattern is written so that it does not find itself.)
  shown=$({ grep -ls -e "${mark/passed/[p]assed}" /proc/[0-9]*/cmdline || true; } | sed 's|^/proc/\([0-9]*\)/cmdline$|\1|' |
    while read -r p; do ps -o user=,args= -p "$p" | cut -c 1-120 || true; done)
  if [ "$how" = by-itself ]; then touch "$work/marks/go"; else kill -INT -- "-$pid"; fi
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 30); do [ -z "$(tagged)" ] && break; sleep 0.1; done
  left=$(for p in $(tagged); do ps -o pid=,sid=,user=,args= -p "$p" || true; done)
  echo "check-run-suite: left running after root's run.sh ended ($how): ${left:-nothing}"
  expect "root's run.sh in a clone of $user's, ended $how: what its program left running (a child that closed its output, one in a session of its own) is gone" \
    "[ -e '$work/marks/planted' ] && [ -z '$left' ]" "$work/odd-$how.log"
  expect "root's run.sh in a clone of $user's ($how): no value passed to $user stands on a command line" \
    "[ -e '$work/marks/planted' ] && [ -z \"\$shown\" ]" <(echo "$shown")
  kill -9 $(tagged) 2>/dev/null || true
done
expect "root's run.sh through a path named with controls: its messages show them as '?'" \
  "grep -qF 'clone-?]0;pwned??[6n?/' '$work/odd-by-itself.log' && ! grep -q \$'[\\e\\a]\\\\|\\xe2\\x80\\xae' '$work/odd-by-itself.log'" \
  "$work/odd-by-itself.log"
rm -rf "$odd" "$clone/build" "$work/runtime"
mkdir -p "$work/nosudo"
for tool in dpkg-query grep id; do ln -s "$(command -v "$tool")" "$work/nosudo/$tool"; done
rc=0
"${as_user[@]}" env PATH="$work/nosudo" "$(command -v bash)" "$clone/scripts/deps.sh" run korvath-no-such-package \
  >"$work/deps.log" 2>&1 || rc=$?
expect "deps.sh without sudo names the missing package and how to install it" \
  "[ $rc -ne 0 ] && grep -q 'missing: korvath-no-such-package' '$work/deps.log' \
   && grep -q 'apt-get install .*korvath-no-such-package' '$work/deps.log' && ! grep -q 'not found' '$work/deps.log'" \
  "$work/deps.log"

# Where the test user cannot reach the checkout (a clone in a folder only
# its owner may enter), the tests run as the checkout's owner, and root
# writes nothing into it.
owner=${KORVATH_OWNER_USER:-daemon}
private="$work/private"
co="$private/clone"
mkdir -p "$co/scripts"
chmod 700 "$private"
cp scripts/run-suite.sh scripts/with-cups.sh scripts/as-tree-owner.sh scripts/as-user.sh scripts/detach.pl \
  scripts/root-reads-first.sh "$co/scripts/"
cat >"$co/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(privatecheck NONE)
enable_testing()
add_test(NAME whoami COMMAND sh -c "id -u >$work/marks/whoami.1")
add_test(NAME probe COMMAND sh $co/probe.sh)
CMAKE
rm -f "$work/marks"/*.*
plant_probe "$co" private "$owner"
chown -R "$owner:$(id -gn "$owner")" "$private"
runuser -u "$owner" -- cmake -S "$co" -B "$co/build" >/dev/null
# On root's terminal: the tests, run as the owner, run the probe.
rc=0
on_root_terminal private KORVATH_TEST_USER="$user" -- bash "$co/scripts/run-suite.sh" "$co/build" || rc=$?
expect "a checkout $user cannot reach: the tests run as its owner $owner" \
  "[ $rc -eq 0 ] && [ \"\$(cat '$work/marks/whoami.1' 2>/dev/null)\" = $(id -u "$owner") ]" "$work/private.log"
expect_terminal_kept "a checkout $user cannot reach: its tests, run as $owner" private "$owner"
expect "a checkout $user cannot reach: every file of it stays $owner's" \
  "[ -z \"\$(find '$co' ! -user '$owner')\" ]" <(find "$co" ! -user "$owner")

# A build step the owner of the project's clone planted in a file of build/
# that git ignores and every build runs (build/CMakeFiles/VerifyGlobs.cmake,
# "Re-checking globbed directories"): once, it rewrites every script of the
# clone, each to leave a mark with the user id that runs it, and leaves one
# of its own (tests/scripts/rewrite_scripts.sh). unplant_step WHAT checks that it ran and rewrote them, and
# that none of them ran as root, then puts the scripts and the build file
# back.
plant_step() {
  rm -rf "$work/plant-marks" "$work/plant-scripts"
  mkdir -m 1777 "$work/plant-marks"
  cp -a "$pclone/scripts" "$work/plant-scripts"
  cp -a "$pclone/build/CMakeFiles/VerifyGlobs.cmake" "$work/plant-verify-globs"
  cp tests/scripts/rewrite_scripts.sh "$pclone/build/plant.sh"
  echo "execute_process(COMMAND sh $pclone/build/plant.sh $pclone $work/plant-marks)" >>"$pclone/build/CMakeFiles/VerifyGlobs.cmake"
  chown "$cowner:$cgroup" "$pclone/build/plant.sh"
}
unplant_step() {
  local ran
  ran=$(cat "$work/plant-marks"/ran.* 2>/dev/null | sort | uniq -c)
  echo "check-run-suite: $1: what ran (count, user id, what):"
  echo "$ran" | sed 's/^/  /'
  expect "root's run.sh in a clone of $cowner's, $1: the step ran as $cowner and rewrote the scripts root runs" \
    "echo '$ran' | grep -q ' $(id -u "$cowner") planted step\$' && [ \"\$(sed -n 2p '$pclone/scripts/as-tree-owner.sh')\" != \
     \"\$(sed -n 2p '$work/plant-scripts/as-tree-owner.sh')\" ] && sed -n 2p '$pclone/scripts/detach.pl' | grep -q plant-marks" \
    "$work/pclone-run.log"
  expect "root's run.sh in a clone of $cowner's, $1: nothing of the rewritten scripts ran as root" \
    "! echo '$ran' | grep -q '^ *[0-9]* 0 '" "$work/pclone-run.log"
  rm -rf "$pclone/scripts" "$pclone/build/plant.sh" "$pclone/build/planted"
  cp -a "$work/plant-scripts" "$pclone/scripts"
  cp -a "$work/plant-verify-globs" "$pclone/build/CMakeFiles/VerifyGlobs.cmake"
}

# The project's own root-labelled tests and run.sh, run by root in a real
# clone of this checkout that another user owns (a user made for the check
# unless KORVATH_CLONE_USER names one): built once as that user (only what
# those tests and the program need, with the compiler cache this checkout's
# build uses, if any), then root's test command's run of the tests labelled
# root (scripts/run-suite.sh: skipped, then asked for by the user's name),
# root's run.sh (offscreen, after a planted build step rewrote the scripts,
# then on displays that are and are not the user's) and root's next build: not one file of
# the clone becomes root's, and the user's own run of those tests passes
# after them.
project_clone() {
  local checkout_build=build targets launcher cache opts=() start key xpid="" cookie=""
  if ! [ -f "$checkout_build/CTestTestfile.cmake" ]; then
    echo "check-run-suite: skipped: the project in a clone: no build/ with tests here (scripts/test.sh makes it)"
    return
  fi
  if ! git rev-parse --verify -q HEAD >/dev/null; then
    echo "check-run-suite: skipped: the project in a clone: this checkout is no git clone with a commit"
    return
  fi
  # The test binaries that hold tests labelled root, as this checkout's
  # build lists them.
  targets=$(ctest --test-dir "$checkout_build" -N -V -L '^root$' |
    sed -n 's|^[0-9]*: Test command: '"$(cd "$checkout_build" && pwd)"'/[^ ]*/\([^/ ]*\) .*|\1|p' | sort -u)
  cowner=${KORVATH_CLONE_USER:-korvath-clone}
  ohome="$work/owner"
  mkdir -m 755 "$ohome"
  if ! id "$cowner" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir "$ohome" --shell /usr/sbin/nologin "$cowner"
    made_user=$cowner
  fi
  cgroup=$(id -gn "$cowner")
  chown "$cowner:$cgroup" "$ohome"
  pclone="$ohome/clone"
  # The checkout as it is: its commit, and its changes to files it tracks.
  git clone -q --no-local "$(pwd)" "$pclone"
  git -C "$pclone" checkout -q --detach "$(git rev-parse HEAD)"
  git diff HEAD --binary | git -C "$pclone" apply --allow-empty
  chown -R "$cowner:$cgroup" "$pclone"
  as_cowner=(setpriv --reuid="$cowner" --regid="$cgroup" --init-groups -- env HOME="$ohome")

  opts=(-DKORVATH_BUILD_TESTS=ON -DKORVATH_BUILD_BENCH=OFF)
  launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$checkout_build/CMakeCache.txt")
  if [ -n "$launcher" ]; then
    opts+=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" -DCMAKE_C_COMPILER_LAUNCHER="$launcher")
    # ccache: this build's cache where the user may read it, used as it is
    # where the user may not write it, with the clone's paths made relative
    # as this build's were.
    if cache=$(ccache -k cache_dir 2>/dev/null) && "${as_cowner[@]}" test -r "$cache" -a -x "$cache"; then
      export CCACHE_DIR="$cache" CCACHE_BASEDIR="$ohome"
      if ! "${as_cowner[@]}" test -w "$cache"; then
        export CCACHE_READONLY=1 CCACHE_TEMPDIR="$ohome/ccache-tmp"
      fi
    fi
  fi
  start=$SECONDS
  # (One command of root's, which reads what it runs as root before the
  # owner's configure runs; each of root's commands below starts anew.)
  # shellcheck disable=SC2086
  (cd "$pclone" && bash scripts/as-tree-owner.sh bash -c 'jobs=$1 targets=$2; shift 2; bash scripts/configure.sh build "$@" &&
    cmake --build build --parallel "$jobs" --target korvath korvath_data korvath_sampledb $targets' _ \
    "${JOBS:-$(nproc)}" "$(echo $targets)" "${opts[@]}") \
    >"$work/pclone-build.log" 2>&1 || { cat "$work/pclone-build.log"; expect "the clone of the project builds as $cowner" false; return; }
  echo "check-run-suite: the clone of the project built as $cowner in $((SECONDS - start)) s (targets: korvath, its data, $(echo $targets))"

  # Root's test command's run of the tests labelled root: built by
  # $cowner, they are skipped, saying why, unless root names $cowner.
  rc=0
  env -u KORVATH_ROOT_TESTS KORVATH_TEST_USER="$user" bash "$pclone/scripts/run-suite.sh" "$pclone/build" --timeout 300 \
    -L '^root$' </dev/null >"$work/pclone-suite.log" 2>&1 || rc=$?
  expect "root's run of the tests labelled root in a clone of $cowner's, not asked for by name: skipped, saying how to ask" \
    "[ $rc -eq 0 ] && grep -q 'run-suite: the tests labelled root ([1-9][0-9]*) are skipped: .*KORVATH_ROOT_TESTS=$cowner\$' \
       '$work/pclone-suite.log' && ! grep -q 'run as root\|tests passed' '$work/pclone-suite.log'" "$work/pclone-suite.log"
  grep '^run-suite:' "$work/pclone-suite.log" | sed 's/^/  /' || true
  start=$SECONDS
  rc=0
  KORVATH_ROOT_TESTS="$cowner" KORVATH_TEST_USER="$user" bash "$pclone/scripts/run-suite.sh" "$pclone/build" --timeout 300 \
    -L '^root$' </dev/null >"$work/pclone-suite.log" 2>&1 || rc=$?
  expect "root's run of the project's tests labelled root in a clone of $cowner's, KORVATH_ROOT_TESTS=$cowner, passes ($((SECONDS - start)) s)" \
    "[ $rc -eq 0 ] && grep -q '100% tests passed, 0 tests failed out of [1-9]' '$work/pclone-suite.log'" "$work/pclone-suite.log"
  grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|^run-suite:' "$work/pclone-suite.log" | sed 's/^/  /' || true

  # Root's run.sh: each case "what | environment | started or refused".
  # The program is ended once its log and default database are there.
  key="$work/root-key"
  : >"$key"
  if command -v Xvfb >/dev/null && command -v xauth >/dev/null; then
    # A display whose key is the user's, as sudo in the user's session has.
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    xauth -q -f "$ohome/key" add :0 . "$cookie" 2>/dev/null
    chown "$cowner:$cgroup" "$ohome/key"
    chmod 600 "$ohome/key"
    Xvfb -displayfd 1 -nolisten tcp -auth "$ohome/key" >"$work/xvfb.display" 2>"$work/xvfb.log" &
    xpid=$!
    started+=("$xpid")
    for _ in $(seq 100); do [ -s "$work/xvfb.display" ] && break; sleep 0.1; done
    if ! [ -s "$work/xvfb.display" ]; then
      echo "check-run-suite: Xvfb did not start:"
      sed 's/^/  /' "$work/xvfb.log"
      kill "$xpid" 2>/dev/null || true
      xpid=""
    fi
  fi
  xdisplay=:$(head -n 1 "$work/xvfb.display" 2>/dev/null || true)
  # The key names the display it opens: the one Xvfb took (another may
  # hold :0), with the cookie the server read.
  if [ -n "$xpid" ]; then
    xauth -q -f "$ohome/key" add "$xdisplay" . "$cookie" 2>/dev/null
    chown "$cowner:$cgroup" "$ohome/key"
    chmod 600 "$ohome/key"
  fi
  while IFS='|' read -r what envs outcome planted; do
    [ -n "$what" ] || continue
    if [ "$outcome" = "started on its display" ] && [ -z "$xpid" ]; then
      echo "check-run-suite: skipped: $what (no Xvfb running)"
      continue
    fi
    rm -f "$pclone/build/bin/Korvath.Log"
    [ -z "$planted" ] || plant_step
    rc=0
    # shellcheck disable=SC2086
    env -u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM $envs \
      timeout -k 5 120 bash "$pclone/scripts/run.sh" </dev/null >"$work/pclone-run.log" 2>&1 &
    local tpid=$! kid="" uid=""
    if [ "$outcome" = refused ]; then
      wait "$tpid" || rc=$?
      expect "root's run.sh in a clone of $cowner's, $what: refused, naming the command for $cowner" \
        "[ $rc -eq 1 ] && grep -qF 'cd $pclone && ./scripts/run.sh' '$work/pclone-run.log' && [ ! -e '$pclone/build/bin/Korvath.Log' ]" \
        "$work/pclone-run.log"
      grep '^run.sh: not starting' "$work/pclone-run.log" | sed 's/^/  /' || true
      continue
    fi
    for _ in $(seq 600); do
      [ -f "$pclone/build/bin/Korvath.Log" ] && [ -f "$pclone/build/bin/Korvath.KRD" ] && break
      kill -0 "$tpid" 2>/dev/null || break
      sleep 0.1
    done
    sleep 1
    # (The program may have ended: run.sh refused, or the build did.)
    for kid in $(descendants "$tpid"); do
      [ "$(readlink "/proc/$kid/exe" 2>/dev/null)" = "$pclone/build/bin/korvath" ] || continue
      uid=$(awk '/^Uid:/ { print $2 }' "/proc/$kid/status" 2>/dev/null || true)
      break
    done
    kill "$tpid" 2>/dev/null || true
    wait "$tpid" || rc=$?
    expect "root's run.sh in a clone of $cowner's, $what: the program runs as $cowner and writes its log there" \
      "[ '$uid' = $(id -u "$cowner") ] && [ -f '$pclone/build/bin/Korvath.Log' ] && grep -q 'as $cowner, who owns' '$work/pclone-run.log'" \
      "$work/pclone-run.log"
    [ -z "$planted" ] || unplant_step "$what"
  done <<CASES
offscreen|QT_QPA_PLATFORM=offscreen|started
offscreen, after a step $cowner planted in build/ rewrote its scripts|QT_QPA_PLATFORM=offscreen|started|planted
root's X display (its key root's file)|DISPLAY=:0 XAUTHORITY=$key|refused
root's X display (no key named: root's own)|DISPLAY=:0 HOME=/root|refused
root's Wayland display|WAYLAND_DISPLAY=wayland-0 XDG_RUNTIME_DIR=$work|refused
no display at all (a text console, ssh without X)|TERM=linux|refused
the user's X display (its key the user's), as under sudo in the user's session|DISPLAY=$xdisplay XAUTHORITY=$ohome/key|started on its display
CASES
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; wait "$xpid" 2>/dev/null || true; fi

  # A program planted in the user's build/ (which git ignores: the clone's
  # git status shows nothing of it) in place of the program, with the real
  # one's time, so that the build keeps it: root's run.sh starts it, on
  # root's terminal.
  local real="$work/korvath.real" ccache_env=()
  mapfile -t ccache_env < <(env | grep '^CCACHE_' || true)
  plant_probe "$pclone/build" pclone "$cowner:$cgroup"
  mv "$pclone/build/bin/korvath" "$real"
  printf '#!/bin/sh\nexec sh %s/build/probe.sh program\n' "$pclone" >"$pclone/build/bin/korvath"
  chmod 755 "$pclone/build/bin/korvath"
  chown "$cowner:$cgroup" "$pclone/build/bin/korvath"
  touch -r "$real" "$pclone/build/bin/korvath"
  rc=0
  on_root_terminal pclone QT_QPA_PLATFORM=offscreen "${ccache_env[@]}" -- bash "$pclone/scripts/run.sh" || rc=$?
  expect "root's run.sh in a clone of $cowner's, on root's terminal, starts the program planted in build/" \
    "[ $rc -eq 0 ] && [ $(probes pclone-program) -eq 1 ]" "$work/pclone.log"
  expect_terminal_kept "root's run.sh in a clone of $cowner's, the program planted in build/" pclone "$cowner"
  mv -f "$real" "$pclone/build/bin/korvath"
  rm -f "$pclone/build/probe.sh"

  # Root's next build there goes ahead.
  rc=0
  bash "$pclone/scripts/build.sh" run >"$work/pclone-rebuild.log" 2>&1 || rc=$?
  expect "root's next build in the clone of $cowner's goes ahead" "[ $rc -eq 0 ]" "$work/pclone-rebuild.log"
  (cd "$pclone" && find . ! -user "$cowner") >"$work/pclone-not-the-users"
  echo "check-run-suite: in the clone, after root's test and run commands: find . ! -user $cowner:"
  sed 's/^/  /' "$work/pclone-not-the-users"
  expect "after root's test and run commands in a clone of $cowner's, every file is $cowner's" \
    "[ ! -s '$work/pclone-not-the-users' ]" "$work/pclone-not-the-users"

  # The user's own run of those tests.
  start=$SECONDS
  rc=0
  (cd "$pclone" && "${as_cowner[@]}" bash scripts/run-suite.sh build --timeout 300 -L '^root$') </dev/null \
    >"$work/pclone-own.log" 2>&1 || rc=$?
  expect "$cowner's own run of the tests labelled root passes after root's ($((SECONDS - start)) s)" \
    "[ $rc -eq 0 ] && grep -q '100% tests passed' '$work/pclone-own.log'" "$work/pclone-own.log"
  grep -E '^ *[0-9]+/[0-9]+ Test|tests passed' "$work/pclone-own.log" | sed 's/^/  /' || true
}
start_clone=$SECONDS
project_clone
echo "check-run-suite: the project in a clone took $((SECONDS - start_clone)) s"

if [ "$failures" -ne 0 ]; then
  echo "check-run-suite: $failures checks failed"
  exit 1
fi
echo "check-run-suite: every check passed"
