#!/usr/bin/env bash
# Root's run and test commands in a clone of another user's run, as root,
# only what they read before any command of that user's ran, and the tests
# that user's build made only when root asks for them by name.
# A small project stands for the program (its "program" and its tests
# leave a mark with the user id they ran as), in a clone owned by another
# user, with this checkout's scripts. Into a file of build/ that git
# ignores, the owner plants a build step that rewrites every script of the
# clone (scripts/as-tree-owner.sh, detach.pl, run-suite.sh, with-cups.sh
# and the rest) so that each leaves such a mark too; then root runs
# run.sh, test.sh, and test.sh with KORVATH_ROOT_TESTS naming the owner.
# Each must do its work, the planted step must have run and rewritten the
# scripts, and no rewritten script may have run as root; the tests run as
# the owner, those labelled root as root only where named, and are skipped
# otherwise, saying why; root's copy of the scripts is gone afterwards.
# Root's rights reach nothing of the owner's: the owner has also made
# files of build/ that root's test command once copied (a list of CTest's
# and its cost data) symbolic links to a file only root may read, and a
# test of theirs looks for its text in every file it may read below /tmp;
# and root's remote compiler cache (whose address may hold a password)
# reaches none of the owner's programs.
# Last, root's run.sh and test.sh killed with SIGKILL during a build step
# and a test of 45 s: nothing of the owner's runs on, and root's copy of
# the scripts is gone.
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
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
clone="$work/clone"
marks="$work/marks"
mkdir -p "$clone/scripts" "$marks"
chmod 1777 "$marks"

# The clone: this checkout's scripts (deps.sh a stand-in that installs
# nothing), and a project whose build makes build/bin/korvath, with a glob
# checked again at every build (build/CMakeFiles/VerifyGlobs.cmake), a test
# and a test labelled root. mark.sh leaves "UID WHAT" in a file of marks/.
cp "$src"/scripts/* "$clone/scripts/"
printf '#!/usr/bin/env bash\nexit 0\n' >"$clone/scripts/deps.sh"
cat >"$clone/mark.sh" <<EOF
#!/bin/sh
echo "\$(id -u) \$1" >"\$(mktemp "$marks/ran.XXXXXX")"
[ -z "\${CCACHE_REMOTE_STORAGE:-}" ] || echo "\$(id -u) \$1 got root's remote cache" >"\$(mktemp "$marks/got.XXXXXX")"
EOF
# The text only root may read, and the owner's test that looks for it
# (leaving "UID PATH" for each file that holds it).
secret="root-only-$$-$RANDOM"
mkdir -m 700 "$work/root-only"
echo "$secret" >"$work/root-only/secret"
chmod 600 "$work/root-only/secret"
cat >"$clone/hunt.sh" <<EOF
#!/bin/sh
find /tmp -maxdepth 7 -type f -readable -size -64k ! -path "$clone/hunt.sh" 2>/dev/null | while read -r f; do
  grep -qF "$secret" "\$f" 2>/dev/null && echo "\$(id -u) \$f" >"\$(mktemp "$marks/leaked.XXXXXX")"
done
exit 0
EOF
# A build step and a test that hold for 45 s where "hold" beside them
# names them, leaving a mark as they start. What holds is told by its
# command line, "sleep 45.<a number of this run's>": a process's number in
# the owner's namespace is not its number here.
tag=$((RANDOM % 9000 + 1000))$$
holding() { grep -lsxz -e "45[.]$tag" /proc/[0-9]*/cmdline | sed 's|^/proc/\([0-9]*\)/cmdline$|\1|' || true; }
trap 'kill -9 $(holding) 2>/dev/null || true; rm -rf "$work"' EXIT
cat >"$clone/hold.sh" <<EOF
#!/bin/sh
[ "\$(cat "$clone/hold" 2>/dev/null)" = "\$1" ] || exit 0
: >"\$(mktemp "$marks/held.XXXXXX")"
exec sleep 45.$tag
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
add_test(NAME hunt COMMAND sh $clone/hunt.sh)
add_test(NAME hold COMMAND sh $clone/hold.sh test)
add_test(NAME as_root COMMAND sh $clone/mark.sh "test as_root")
set_tests_properties(as_root PROPERTIES LABELS root)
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
chown -hR "$owner:$ogroup" "$clone/build"

# The planted step (tests/scripts/rewrite_scripts.sh), a file of build/.
cp "$src/tests/scripts/rewrite_scripts.sh" "$clone/build/plant.sh"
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
# The scripts as they came, and no mark.
restore() {
  cp "$src"/scripts/* "$clone/scripts/"
  printf '#!/usr/bin/env bash\nexit 0\n' >"$clone/scripts/deps.sh"
  chown -R "$owner:$ogroup" "$clone/scripts"
  rm -f "$marks"/ran.* "$marks"/got.* "$marks"/leaked.* "$marks"/held.* "$clone/build/planted" "$clone/hold"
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
# Each case: "what root runs (the script first) | where the step is
# planted | environment | the marks its command must leave beside the
# planted step's, each 'USER:WHAT', separated by ',' | what its output
# must say ('-' for nothing)".
while IFS='|' read -r what where envs wanted says; do
  restore
  plant "$where"
  failed_before=$failures
  copies=$(ls -d /tmp/korvath-root.* 2>/dev/null || true)
  rc=0
  # shellcheck disable=SC2086
  env -u KORVATH_ROOT_TESTS -u KORVATH_ROOT_COPY KORVATH_TEST_USER="$tester" \
    CCACHE_REMOTE_STORAGE="http://root:$secret@localhost/" $envs JOBS=2 \
    bash "$clone/scripts/${what%% *}" </dev/null >"$work/out.log" 2>&1 || rc=$?
  ran=$(cat "$marks"/ran.* 2>/dev/null | sort)
  expect "$what: nothing of root's remote compiler cache reached the owner's programs" \
    "[ -z \"\$(cat '$marks'/got.* 2>/dev/null | grep -v '^0 ')\" ]"
  expect "$what: no file the owner's tests may read holds the text only root may read" \
    "[ -z \"\$(cat '$marks'/leaked.* 2>/dev/null)\" ]"
  cat "$marks"/got.* "$marks"/leaked.* 2>/dev/null | grep -v '^0 ' | sed 's/^/  found: /' || true
  echo "== root's $what (the step planted in $where); what ran, as 'uid what':"
  echo "$ran" | sed 's/^/  /'
  expect "$what: it ends well" "[ $rc -eq 0 ]"
  expect "$what: the planted step ran as $owner and rewrote the scripts root runs" \
    "echo \"\$ran\" | grep -qx '$ouid planted step' &&
     [ \$(cd '$clone/scripts' && grep -lF '$marks/ran' as-tree-owner.sh run-suite.sh detach.pl | wc -l) -eq 3 ]"
  expect "$what: no rewritten script ran as root" \
    "! echo \"\$ran\" | grep -v ' test as_root\$' | grep -q '^0 '"
  IFS=, read -ra wanted <<<"$wanted"
  for w in "${wanted[@]}"; do
    expect "$what: ${w#*:} ran as ${w%%:*}" "echo \"\$ran\" | grep -qx '$(id -u "${w%%:*}") ${w#*:}'"
  done
  if [ "$says" != - ]; then
    expect "$what: it says \"$says\"" "grep -qF -- '$says' '$work/out.log'"
  fi
  expect "$what: the test labelled root ran as root only where asked for by name" \
    "[ $(echo "$ran" | grep -c ' test as_root$') -eq $([[ $envs == *KORVATH_ROOT_TESTS* ]] && echo 1 || echo 0) ] &&
     ! echo \"\$ran\" | grep ' test as_root\$' | grep -qv '^0 '"
  left=""
  for _ in $(seq 100); do
    left=$(comm -13 <(echo "$copies") <(ls -d /tmp/korvath-root.* 2>/dev/null || true))
    [ -n "$left" ] || break
    sleep 0.1
  done
  expect "$what: root's copy of the scripts is gone" "[ -z '$left' ]"
  [ "$failures" -eq "$failed_before" ] || { echo "its output:"; sed 's/^/  /' "$work/out.log"; }
done <<CASES
run.sh|verify-globs|QT_QPA_PLATFORM=offscreen|$owner:program|starting build/bin/korvath as $owner
test.sh|cache||$owner:test as_user|KORVATH_ROOT_TESTS=$owner
test.sh with KORVATH_ROOT_TESTS=$owner|cache|KORVATH_ROOT_TESTS=$owner|$owner:test as_user,root:test as_root|-
CASES

# Root's command killed with SIGKILL while the owner's build step or test
# holds: each case "what root runs | what holds".
while IFS='|' read -r what holds; do
  restore
  echo "$holds" >"$clone/hold"
  copies=$(ls -d /tmp/korvath-root.* 2>/dev/null || true)
  env -u KORVATH_ROOT_TESTS -u KORVATH_ROOT_COPY KORVATH_TEST_USER="$tester" QT_QPA_PLATFORM=offscreen JOBS=2 \
    bash "$clone/scripts/$what" </dev/null >"$work/out.log" 2>&1 &
  pid=$!
  held=""
  for _ in $(seq 600); do
    held=$(holding)
    [ -z "$held" ] || break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  expect "$what killed during the owner's $holds: the $holds got as far as holding" "[ -n '$held' ]"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    [ -n "$(holding)" ] || break
    sleep 0.1
  done
  alive=$(holding)
  expect "$what killed during the owner's $holds: the $holds ends with it (within 5 s)" "[ -z '$alive' ]"
  [ -z "$alive" ] || ps -o pid,user,args -p "$(echo $alive | tr ' ' ,)" | sed 's/^/  still running: /'
  left=""
  for _ in $(seq 50); do
    left=$(comm -13 <(echo "$copies") <(ls -d /tmp/korvath-root.* 2>/dev/null || true))
    [ -n "$left" ] || break
    sleep 0.1
  done
  expect "$what killed during the owner's $holds: root's copy of the scripts is gone (within 5 s)" "[ -z '$left' ]"
  [ -z "$alive" ] || kill -9 $alive
  [ -z "$left" ] || rm -rf $left
done <<CASES
run.sh|build
test.sh|test
CASES
# (test.sh's run of the tests as $owner runs the clone's rewritten
# with-cups.sh, which shows that the rewriting reached what was run later.)
if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
