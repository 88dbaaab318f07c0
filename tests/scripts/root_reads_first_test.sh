#!/usr/bin/env bash
# Root's run, build and test commands in a checkout that another user could
# change run, as root, only what they read before any command of that
# user's ran, and the tests that user's build made only when root asks for
# them by name.
# A small project stands for the program (its "program" and its tests
# leave a mark with the user id they ran as), with this checkout's scripts,
# in three layouts: a clone owned by another user; a checkout of root's
# whose build/ is that user's (a shared clone whose build a user was
# given); and a checkout of root's, with that user's build/, in a folder of
# that user's. Into a file of build/ that git ignores, the owner plants a
# build step that rewrites every script of the clone (scripts/as-tree-owner.sh,
# detach.pl, run-suite.sh, with-cups.sh and the rest) so that each leaves
# such a mark too, where the checkout is root's in the owner's folder after
# putting a copy of its own in its place (tests/scripts/rewrite_scripts.sh);
# then root runs run.sh, build.sh, test.sh, and test.sh with
# KORVATH_ROOT_TESTS naming the owner. Each must do its work, the planted
# step must have run as the owner (and rewritten the scripts where it
# could), and no rewritten script may have run as root; the tests run as
# the owner, those labelled root as root only where named, and are skipped
# otherwise, saying why; root's copy of the scripts is gone afterwards.
# Root's rights reach nothing of the owner's: the owner has also made
# files of build/ that root's test command once copied (a list of CTest's
# and its cost data) symbolic links to a file only root may read, and a
# test of theirs looks for its text in every file it may read in this
# test's folder; the owner has put the text in a list of theirs that they
# may not read (mode 000), which root's copy of the lists must not hold
# either, and a test labelled root, run as root, looks for it in root's
# scratch folders (root's TMPDIR is a folder of this test's);
# and root's remote compiler cache (whose address may hold a password)
# reaches none of the owner's programs.
# Then what root refuses before anything runs, each saying why: scripts/ a
# symbolic link, a symbolic link or a FIFO in scripts/, a checkout and a
# build of two users, a checkout of root's in the owner's folder whose
# build/ the owner may not write, and .ci/run in a clone of the owner's
# whose scripts/detach.pl holds a line of the owner's (its refusal runs it
# not).
# Last, root's run.sh and test.sh killed with SIGKILL, and run.sh
# interrupted from another process (as a supervisor does), during a build
# step or a test that holds a lock until it is ended: nothing of the
# owner's runs on, the interrupted run.sh does not go on to start the
# program, and root's copy of the scripts is gone.
# Everything it looks at is its own run's: the folders in its own folder,
# the processes by the lock they hold; its waits are bounded by counters
# generous enough for a loaded machine.
#   tests/scripts/root_reads_first_test.sh SOURCE_DIR    (as root)
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root: root's commands in a clone of another user's; skipped"
  exit 77
fi
owner=${KORVATH_OWNER_USER:-daemon}
tester=nobody
ogroup=$(id -gn "$owner")
ouid=$(id -u "$owner")

work=$(mktemp -d /tmp/korvath-root-reads.XXXXXX)
chmod 755 "$work"
marks="$work/marks"
# Root's TMPDIR for the commands under test: their scratch folders and
# copies of the scripts are made here, and looked for here alone.
rtmp="$work/tmp"
mkdir -p "$marks" "$rtmp"
chmod 1777 "$marks"
# What holds is told by its command line, "sleep 600.<a number of this
# run's>", only to end it when this test ends; whether it still runs, by
# the lock it holds on $work/hold.lock.
tag=$((RANDOM % 9000 + 1000))$$
holding() { grep -lsxz -e "600[.]$tag" /proc/[0-9]*/cmdline | sed 's|^/proc/\([0-9]*\)/cmdline$|\1|' || true; }
trap 'kill -9 $(holding) 2>/dev/null || true; rm -rf "$work"' EXIT
: >"$work/hold.lock"
chmod 644 "$work/hold.lock"

# The text only root may read, and the owner's test that looks for it
# (leaving "UID PATH" for each file that holds it).
secret="root-only-$$-$RANDOM"
mkdir -m 700 "$work/root-only"
echo "$secret" >"$work/root-only/secret"
chmod 600 "$work/root-only/secret"

# make_clone LAYOUT: the clone, built by the owner, at $clone.
#   theirs           the owner's clone, in a folder of root's
#   roots-shared     root's checkout in a folder of root's; build/ the owner's
#   roots-in-theirs  root's checkout in a folder of the owner's; build/ the owner's
# The clone: this checkout's scripts (deps.sh a stand-in that installs
# nothing), and a project whose build makes build/bin/korvath, with a glob
# checked again at every build (build/CMakeFiles/VerifyGlobs.cmake), a test
# and a test labelled root. mark.sh leaves "UID WHAT" in a file of marks/.
make_clone() {
  rm -rf "$work/clone" "$work/shared" "$work/home" "$marks"/* "$rtmp"/*
  case $1 in
    theirs) clone="$work/clone" ;;
    roots-shared) clone="$work/shared" ;;
    roots-in-theirs) clone="$work/home/clone"; mkdir -m 755 "$work/home"; chown "$owner:$ogroup" "$work/home" ;;
  esac
  mkdir -p "$clone/scripts"
  cp "$src"/scripts/* "$clone/scripts/"
  printf '#!/usr/bin/env bash\nexit 0\n' >"$clone/scripts/deps.sh"
  mkdir "$clone/.ci"
  cp "$src/.ci/run" "$clone/.ci/run"
  cat >"$clone/mark.sh" <<EOF
#!/bin/sh
echo "\$(id -u) \$1" >"\$(mktemp "$marks/ran.XXXXXX")"
[ -z "\${CCACHE_REMOTE_STORAGE:-}" ] || echo "\$(id -u) \$1 got root's remote cache" >"\$(mktemp "$marks/got.XXXXXX")"
EOF
  # hunt.sh FOLDER: leaves "UID PATH" for each file below FOLDER that holds
  # the text only root may read.
  cat >"$clone/hunt.sh" <<EOF
#!/bin/sh
find "\$1" -maxdepth 9 -type f -readable -size -64k ! -path "$work/root-only/*" ! -name hunt.sh 2>/dev/null |
  while read -r f; do
    grep -qF "$secret" "\$f" 2>/dev/null && echo "\$(id -u) \$f" >"\$(mktemp "$marks/leaked.XXXXXX")"
  done
exit 0
EOF
  # A build step or a test that holds where "hold" beside them names them,
  # leaving a mark as it starts (with the print scheduler's folder a test
  # has), until it is ended.
  cat >"$clone/hold.sh" <<EOF
#!/bin/sh
[ "\$(cat "$clone/hold" 2>/dev/null)" = "\$1" ] || exit 0
exec 9<"$work/hold.lock"
flock 9
echo "\${KORVATH_CUPS_DIR:-}" >"\$(mktemp "$marks/held.XXXXXX")"
exec sleep 600.$tag
EOF
  cat >"$clone/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(rootreadsfirst NONE)
enable_testing()
file(GLOB listed CONFIGURE_DEPENDS \${CMAKE_SOURCE_DIR}/*.sh)
file(WRITE \${CMAKE_BINARY_DIR}/bin/korvath "#!/bin/sh\nexec sh $clone/mark.sh program\n")
file(CHMOD \${CMAKE_BINARY_DIR}/bin/korvath PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_custom_target(korvath ALL COMMAND sh $clone/hold.sh build)
foreach(target korvath_data korvath_sampledb)
  add_custom_target(\${target} ALL)
endforeach()
add_test(NAME as_user COMMAND sh $clone/mark.sh "test as_user")
add_test(NAME hunt COMMAND sh $clone/hunt.sh $work)
add_test(NAME hold COMMAND sh $clone/hold.sh test)
add_test(NAME as_root COMMAND sh $clone/mark.sh "test as_root")
add_test(NAME hunt_as_root COMMAND sh $clone/hunt.sh $rtmp)
set_tests_properties(as_root hunt_as_root PROPERTIES LABELS root)
EOF
  chown -R "$owner:$ogroup" "$clone"
  runuser -u "$owner" -- bash "$clone/scripts/build.sh" run >"$work/setup.log" 2>&1 ||
    { cat "$work/setup.log"; echo "FAILED: the owner's own build of the clone"; exit 1; }
  # The owner's links to the text only root may read, where root's test
  # command once copied from: a list of CTest's that no list names, and the
  # cost data that orders a parallel run.
  mkdir -p "$clone/build/lists" "$clone/build/Testing/Temporary"
  ln -s "$work/root-only/secret" "$clone/build/lists/CTestTestfile.cmake"
  ln -sf "$work/root-only/secret" "$clone/build/Testing/Temporary/CTestCostData.txt"
  # And a list of the owner's that the owner may not read (mode 000), with
  # that text: read as the owner, as it must be, it reaches no copy of
  # root's; read by root, root's hunt finds it in root's scratch folder.
  mkdir -p "$clone/build/unreadable"
  echo "# $secret" >"$clone/build/unreadable/CTestTestfile.cmake"
  chown -hR "$owner:$ogroup" "$clone/build"
  chmod 000 "$clone/build/unreadable/CTestTestfile.cmake"
  # The planted step (tests/scripts/rewrite_scripts.sh), a file of build/.
  cp "$src/tests/scripts/rewrite_scripts.sh" "$clone/build/plant.sh"
  chown "$owner:$ogroup" "$clone/build/plant.sh"
  # Root's checkout: all but build/.
  [ "$1" = theirs ] || find "$clone" -path "$clone/build" -prune -o -exec chown -h root:root {} +
}
# plant WHERE: the step goes into a file of build/ that the build runs.
plant() {
  case $1 in
    verify-globs) # run by every build ("Re-checking globbed directories")
      echo "execute_process(COMMAND sh $clone/build/plant.sh $clone $marks)" >>"$clone/build/CMakeFiles/VerifyGlobs.cmake" ;;
    cache) # kept by a configure, which then runs it
      echo "execute_process(COMMAND sh $clone/build/plant.sh $clone $marks)" >"$clone/build/plant.cmake"
      echo "CMAKE_PROJECT_INCLUDE:FILEPATH=$clone/build/plant.cmake" >>"$clone/build/CMakeCache.txt" ;;
  esac
  chown -R "$owner:$ogroup" "$clone/build"
}

failures=0
expect() {
  if eval "$2"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}
# wait_until CONDITION: until it holds, for at most 600 tries a tenth of a
# second apart (a minute and more on a loaded machine).
wait_until() {
  local _
  for _ in $(seq 600); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Root's command, with this test's TMPDIR and nothing of an outer command's.
root_runs=(env -u KORVATH_ROOT_TESTS -u KORVATH_ROOT_COPY TMPDIR="$rtmp" KORVATH_TEST_USER="$tester"
  CCACHE_REMOTE_STORAGE="http://root:$secret@localhost/")
copies() { find "$rtmp" -mindepth 1 -maxdepth 1 -name 'korvath-root.*' 2>/dev/null; }
# A line of the owner's at the top of the clone's scripts/detach.pl, which
# leaves "UID detach.pl" wherever it runs.
mark_detach() {
  sed -i "1a if (open(my \$mark, '>', '$marks/ran.detach.'.\$\$)) { print \$mark \"\$< detach.pl\\\\n\"; }" \
    "$clone/scripts/detach.pl"
}

# Each case: "layout | what root runs (the script first) | where the step
# is planted | environment | the marks its command must leave beside the
# planted step's, each 'USER:WHAT', separated by ',' | what its output
# must say ('-' for nothing)".
while IFS='|' read -r layout command where envs wanted says; do
  make_clone "$layout"
  plant "$where"
  failed_before=$failures
  read -ra command <<<"$command"
  what="${command[*]}${envs:+ with $envs}"
  rc=0
  # shellcheck disable=SC2086
  "${root_runs[@]}" $envs JOBS=2 bash "$clone/scripts/${command[0]}" "${command[@]:1}" </dev/null >"$work/out.log" 2>&1 || rc=$?
  ran=$(cat "$marks"/ran.* 2>/dev/null | sort)
  expect "$layout, $what: nothing of root's remote compiler cache reached the owner's programs" \
    "[ -z \"\$(cat '$marks'/got.* 2>/dev/null | grep -v '^0 ')\" ]"
  expect "$layout, $what: no file the owner's test may read in the test's folder, nor any in root's scratch folders, holds the text only root may read" \
    "[ -z \"\$(cat '$marks'/leaked.* 2>/dev/null)\" ]"
  cat "$marks"/got.* "$marks"/leaked.* 2>/dev/null | grep -v '^0 [^/]' | sed 's/^/  found: /' || true
  echo "== root's $what in $layout (the step planted in $where); what ran, as 'uid what':"
  echo "$ran" | sed 's/^/  /'
  expect "$layout, $what: it ends well" "[ $rc -eq 0 ]"
  if [ "$layout" = roots-shared ]; then
    expect "$layout, $what: the planted step ran as $owner" "echo \"\$ran\" | grep -qx '$ouid planted step'"
  else
    expect "$layout, $what: the planted step ran as $owner and rewrote the scripts root runs" \
      "echo \"\$ran\" | grep -qx '$ouid planted step' &&
       [ \$(cd '$clone/scripts' && grep -lF '$marks/ran' as-tree-owner.sh run-suite.sh detach.pl | wc -l) -eq 3 ]"
  fi
  expect "$layout, $what: no rewritten script ran as root" \
    "! echo \"\$ran\" | grep -v ' test as_root\$' | grep -q '^0 '"
  IFS=, read -ra wanted <<<"$wanted"
  for w in "${wanted[@]}"; do
    [ "$w" != - ] || continue
    expect "$layout, $what: ${w#*:} ran as ${w%%:*}" "echo \"\$ran\" | grep -qx '$(id -u "${w%%:*}") ${w#*:}'"
  done
  if [ "$says" != - ]; then
    expect "$layout, $what: it says \"$says\"" "grep -qF -- '$says' '$work/out.log'"
  fi
  expect "$layout, $what: the test labelled root ran as root only where asked for by name" \
    "[ $(echo "$ran" | grep -c ' test as_root$') -eq $([[ $envs == *KORVATH_ROOT_TESTS* ]] && echo 1 || echo 0) ] &&
     ! echo \"\$ran\" | grep ' test as_root\$' | grep -qv '^0 '"
  expect "$layout, $what: root's copy of the scripts is gone" "wait_until '[ -z \"\$(copies)\" ]'"
  [ "$failures" -eq "$failed_before" ] || { echo "its output:"; sed 's/^/  /' "$work/out.log"; }
done <<CASES
theirs|run.sh|verify-globs|QT_QPA_PLATFORM=offscreen|$owner:program|starting build/bin/korvath as $owner
theirs|test.sh|cache||$owner:test as_user|KORVATH_ROOT_TESTS=$owner
theirs|test.sh|cache|KORVATH_ROOT_TESTS=$owner|$owner:test as_user,root:test as_root|-
roots-shared|run.sh|verify-globs|QT_QPA_PLATFORM=offscreen|$owner:program|starting build/bin/korvath as $owner
roots-shared|build.sh run|verify-globs||-|running as $owner
roots-shared|test.sh|cache||$owner:test as_user|KORVATH_ROOT_TESTS=$owner
roots-in-theirs|run.sh|verify-globs|QT_QPA_PLATFORM=offscreen|$owner:program|starting build/bin/korvath as $owner
roots-in-theirs|build.sh run|verify-globs||-|running as $owner
roots-in-theirs|test.sh|cache|KORVATH_ROOT_TESTS=$owner|$owner:test as_user,root:test as_root|-
CASES

# What root refuses before anything runs: each case "layout | what is
# refused | how the owner (or root, for the layout) makes it | what root
# runs | what its output must say". Nothing may have run, as anyone, and
# no copy of the scripts may be left.
while IFS='|' read -r layout refused change what says; do
  make_clone "$layout"
  eval "$change"
  read -ra command <<<"$what"
  rc=0
  # (Bounded: a read of the FIFO would wait for ever.)
  timeout -k 10 300 "${root_runs[@]}" QT_QPA_PLATFORM=offscreen JOBS=2 bash "$clone/${command[0]}" "${command[@]:1}" \
    </dev/null >"$work/out.log" 2>&1 || rc=$?
  failed_before=$failures
  expect "$layout, $refused: root's ${what%% *} is refused" "[ $rc -ne 0 ]"
  expect "$layout, $refused: it says \"$says\"" "grep -qF -- \"\$says\" '$work/out.log'"
  expect "$layout, $refused: nothing ran, as anyone" "[ -z \"\$(cat '$marks'/ran.* 2>/dev/null)\" ]"
  expect "$layout, $refused: its output holds nothing of the file only root may read" "! grep -qF '$secret' '$work/out.log'"
  expect "$layout, $refused: no copy of the scripts is left" "wait_until '[ -z \"\$(copies)\" ]'"
  [ "$failures" -eq "$failed_before" ] || { echo "its output:"; sed 's/^/  /' "$work/out.log"; }
done <<CASES
theirs|scripts/ a symbolic link to a folder|mv "\$clone/scripts" "\$clone/real-scripts" && ln -s real-scripts "\$clone/scripts" && chown -h $owner "\$clone/scripts"|scripts/test.sh|$work/clone/scripts is a symbolic link
theirs|a symbolic link in scripts/ to a file only root may read|ln -sf "$work/root-only/secret" "\$clone/scripts/with-cups.sh" && chown -h $owner "\$clone/scripts/with-cups.sh"|scripts/test.sh|scripts/with-cups.sh is a symbolic link
theirs|a FIFO in scripts/|mkfifo "\$clone/scripts/notes" && chown $owner "\$clone/scripts/notes"|scripts/run.sh|scripts/notes is a fifo, not a regular file
theirs|a clone of $owner's whose build/ is $tester's|chown -R $tester "\$clone/build"|scripts/test.sh|belong to $owner ($work/clone) and $tester ($work/clone/build)
roots-in-theirs|root's checkout and build in $owner's folder|chown -R root: "\$clone/build"|scripts/run.sh|who may not write $work/home/clone/build (root's)
roots-in-theirs|root's checkout with no build yet in $owner's folder|rm -rf "\$clone/build"|scripts/build.sh run|who may not write $work/home/clone/build (there is none yet)
theirs|.ci/run in $owner's clone whose detach.pl holds a line of $owner's|mark_detach|.ci/run|.ci/run: $work/clone is $owner's; its checks would build and run this checkout's code as root
roots-in-theirs|.ci/run in root's checkout in $owner's folder, detach.pl with a line of $owner's|mark_detach|.ci/run|.ci/run: $work/home is $owner's; its checks would build and run this checkout's code as root
CASES

# Root's command ended while the owner's build step or test holds: each
# case "what root runs | what holds | how it is ended (a signal sent by
# another process)". Nothing of the owner's runs on; an interrupted run.sh
# ends as by Ctrl-C, without starting the program.
make_clone theirs
while IFS='|' read -r what holds signal; do
  rm -f "$marks"/*
  echo "$holds" >"$clone/hold"
  chown "$owner:$ogroup" "$clone/hold"
  "${root_runs[@]}" QT_QPA_PLATFORM=offscreen JOBS=2 bash "$clone/scripts/$what" </dev/null >"$work/out.log" 2>&1 &
  pid=$!
  held=""
  wait_until "[ -n \"\$(ls '$marks'/held.* 2>/dev/null)\" ] || ! kill -0 $pid 2>/dev/null" || true
  [ -z "$(ls "$marks"/held.* 2>/dev/null)" ] || held=1
  expect "$what ended by SIG$signal during the owner's $holds: the $holds got as far as holding" "[ -n '$held' ]"
  kill -"$signal" "$pid" 2>/dev/null || true
  ended=""
  wait_until "! kill -0 $pid 2>/dev/null" && ended=1
  [ -n "$ended" ] || kill -9 "$pid" 2>/dev/null || true
  rc=0
  wait "$pid" 2>/dev/null || rc=$?
  expect "$what ended by SIG$signal during the owner's $holds: it ends" "[ -n '$ended' ] && [ $rc -ne 0 ]"
  expect "$what ended by SIG$signal during the owner's $holds: the $holds ends with it" "flock -w 60 '$work/hold.lock' true"
  expect "$what ended by SIG$signal during the owner's $holds: nothing went on after it (no program started)" \
    "! grep -q ' program\$' <(cat '$marks'/ran.* 2>/dev/null)"
  expect "$what ended by SIG$signal during the owner's $holds: root's copy of the scripts is gone" \
    "wait_until '[ -z \"\$(copies)\" ]'"
  kill -9 $(holding) 2>/dev/null || true
  rm -f "$clone/hold"
  # What a kill -9 leaves (the README says so): the print scheduler's
  # folder of the run of the tests as the owner, which this run made.
  for cups in $(cat "$marks"/held.* 2>/dev/null); do
    case $cups in /tmp/korvath-cups.*) [ "$(stat -c %U "$cups" 2>/dev/null)" != "$owner" ] || rm -rf "$cups" ;; esac
  done
done <<CASES
run.sh|build|KILL
test.sh|test|KILL
run.sh|build|INT
CASES
# (test.sh's run of the tests as $owner runs the clone's rewritten
# with-cups.sh, which shows that the rewriting reached what was run later.)
if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
