#!/usr/bin/env bash
# Root's run.sh, build.sh, test.sh and .ci/run work only in a checkout that
# only root can change (scripts/root-tree.sh), and anywhere else are
# refused before anything else of the checkout runs.
# A small checkout stands for the project: this checkout's scripts/ and
# .ci/run, deps.sh and CI's later steps stand-ins that do nothing, and a
# project whose build makes build/bin/korvath, with a test and a test
# labelled root. Into each script a line is planted that leaves a mark
# "UID NAME" wherever it runs (at the top of each, and of detach.pl; at the
# end of root-tree.sh, after its decision), and so do the build, the
# program and the tests.
# In root's own checkout every command does its work as ever (the build and
# program as root, the tests as nobody and the test labelled root as root,
# CI's steps), and run.sh where the build fails shows the end of this
# build's log, not an earlier one's; a user's own run in a clone of theirs
# goes on as that user. Then each way someone else may change the checkout,
# each with root's four commands: a folder above it that gives another user
# write through an access list; a file of scripts/ with such an entry; one
# its group may write (the group root); a default entry on build/ for the
# files made there; build/ another user's; the checkout another user's;
# the checkout in another user's folder (named with escape sequences); a
# FUSE mirror of another user's checkout that shows root as owner (where
# bindfs and /dev/fuse are at hand). Each is refused, saying what someone
# else may change and how and what to run instead, in printable ASCII
# alone; nothing of the checkout ran but the line at the top of the command
# root started.
#   tests/scripts/root_tree_test.sh SOURCE_DIR    (as root)
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root: root's commands in checkouts others may change; skipped"
  exit 77
fi
umask 022
other=${KORVATH_OWNER_USER:-daemon}
ogroup=$(id -gn "$other")
ouid=$(id -u "$other")
nuid=$(id -u nobody)

work=$(mktemp -d /tmp/korvath-root-tree.XXXXXX)
mounted=""
cleanup() {
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
marks="$work/marks"
mkdir -m 1777 "$marks"

# make_checkout DIR: the small checkout in DIR (made, all of it root's).
make_checkout() {
  local dir=$1 f
  mkdir -p "$dir/scripts" "$dir/.ci"
  cp "$src"/scripts/* "$dir/scripts/"
  cp "$src/.ci/run" "$dir/.ci/run"
  for f in deps.sh check-run-suite.sh ci-print-one-process.sh ci-odr.sh ci-sanitize.sh fuzz.sh; do
    printf '#!/usr/bin/env bash\nexit 0\n' >"$dir/scripts/$f"
  done
  for f in "$dir"/scripts/*.sh "$dir/.ci/run"; do
    [ "$f" != "$dir/scripts/root-tree.sh" ] || continue
    sed -i "1a echo \"\$(id -u) \$(basename \"\$0\")\" >\"\$(mktemp \"$marks/ran.XXXXXX\")\"" "$f"
  done
  [ ! -f "$dir/scripts/root-tree.sh" ] ||
    echo "echo \"\$(id -u) root-tree.sh passed\" >\"\$(mktemp \"$marks/ran.XXXXXX\")\"" >>"$dir/scripts/root-tree.sh"
  sed -i "1a if (open(my \$mark, '>', '$marks/ran.detach.'.\$\$)) { print \$mark \"\$< detach.pl\\\\n\"; }" \
    "$dir/scripts/detach.pl"
  cat >"$dir/mark.sh" <<EOF
#!/bin/sh
echo "\$(id -u) \$1" >"\$(mktemp "$marks/ran.XXXXXX")"
EOF
  # Its build fails where a file "fail" lies beside it.
  cat >"$dir/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.20)
project(roottree NONE)
enable_testing()
file(WRITE \${CMAKE_BINARY_DIR}/bin/korvath "#!/bin/sh\nexec sh \${CMAKE_SOURCE_DIR}/mark.sh program\n")
file(CHMOD \${CMAKE_BINARY_DIR}/bin/korvath PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_custom_target(korvath ALL
  COMMAND sh -c "test ! -e \${CMAKE_SOURCE_DIR}/fail"
  COMMAND sh \${CMAKE_SOURCE_DIR}/mark.sh build)
foreach(target korvath_data korvath_sampledb)
  add_custom_target(\${target} ALL)
endforeach()
add_test(NAME as_user COMMAND sh \${CMAKE_SOURCE_DIR}/mark.sh "test as_user")
add_test(NAME as_root COMMAND sh \${CMAKE_SOURCE_DIR}/mark.sh "test as_root")
set_tests_properties(as_root PROPERTIES LABELS root)
EOF
  chown -R root:root "$dir"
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
ran() { { cat "$marks"/ran.* 2>/dev/null || true; } | sort -u; }
# Root's command, with nothing of an outer command's decision.
root_runs=(env -u KORVATH_ROOT_TREE JOBS=2 KORVATH_TEST_USER=nobody)

# Root's own checkout: each case "what root runs | the marks it must leave,
# 'UID WHAT' separated by ','".
own="$work/own/co"
mkdir -p "$work/own"
make_checkout "$own"
while IFS='|' read -r command wanted; do
  rm -f "$marks"/*
  read -ra words <<<"$command"
  rc=0
  "${root_runs[@]}" bash "$own/${words[0]}" "${words[@]:1}" </dev/null >"$work/out.log" 2>&1 || rc=$?
  failed_before=$failures
  expect "root's own checkout, $command: it ends well" "[ $rc -eq 0 ]"
  IFS=, read -ra wanted <<<"$wanted"
  for w in "${wanted[@]}"; do
    expect "root's own checkout, $command: ${w#* } ran as uid ${w%% *}" "ran | grep -qx '$w'"
  done
  [ "$failures" -eq "$failed_before" ] || { echo "its output:"; sed 's/^/  /' "$work/out.log"; echo "what ran:"; ran | sed 's/^/  /'; }
done <<CASES
scripts/run.sh|0 root-tree.sh passed,0 deps.sh,0 build,0 program
scripts/build.sh run|0 build
scripts/test.sh|0 build,$nuid test as_user,0 test as_root
.ci/run|0 test.sh,0 build,$nuid test as_user,0 test as_root,0 check-run-suite.sh,0 fuzz.sh
CASES

# run.sh where the build fails: the end of this build's log, never an
# earlier build's.
echo "an earlier build's line" >"$own/build/run-build.log"
touch "$own/fail"
rc=0
"${root_runs[@]}" bash "$own/scripts/run.sh" </dev/null >"$work/out.log" 2>&1 || rc=$?
rm -f "$own/fail"
expect "root's own checkout, run.sh where the build fails: says so and shows this build's log alone" \
  "[ $rc -ne 0 ] && grep -qF 'run.sh: the build failed; the end of $own/build/run-build.log:' '$work/out.log' &&
   ! grep -q \"an earlier build's line\" '$work/out.log'"

# A user's own clone: the user's own run.sh goes on as ever.
mkdir -p "$work/users"
make_checkout "$work/users/co"
chown -R "$other:$ogroup" "$work/users/co"
rm -f "$marks"/*
rc=0
(cd "$work/users/co" && runuser -u "$other" -- env JOBS=2 bash scripts/run.sh) </dev/null >"$work/out.log" 2>&1 || rc=$?
expect "$other's run.sh in a clone of $other's: built and started as $other" \
  "[ $rc -eq 0 ] && ran | grep -qx '$ouid build' && ran | grep -qx '$ouid program'"

# Each way someone else may change the checkout: "layout | how (\$co is
# the checkout) | what the refusal names | the user it says to run as, or
# '-'". The checkout lies in $work/LAYOUT (made root's, 755), built once by
# root while it was root's alone, unless the layout makes it otherwise.
odd=$'theirs\e]0;pwned\a'
fuse=""
if ! command -v bindfs >/dev/null || [ ! -c /dev/fuse ]; then
  echo "skipped: a FUSE mirror of another user's checkout: no bindfs or no /dev/fuse here"
else
  fuse=1
fi
while IFS='|' read -r layout how says who; do
  if [ "$layout" = fuse ] && [ -z "$fuse" ]; then continue; fi
  rm -rf "${work:?}/$layout"
  mkdir -p "$work/$layout"
  co="$work/$layout/co"
  make_checkout "$co"
  "${root_runs[@]}" bash "$co/scripts/build.sh" run </dev/null >/dev/null 2>&1 ||
    { echo "FAILED: root's build of the checkout for $layout"; failures=$((failures + 1)); }
  if ! eval "$how"; then
    if [ "$layout" = fuse ]; then
      echo "skipped: a FUSE mirror of another user's checkout: bindfs could not mount it here"
      continue
    fi
    echo "FAILED: $layout: could not make it"
    failures=$((failures + 1))
    continue
  fi
  says=${says//@co@/$co}
  for command in scripts/run.sh "scripts/build.sh run" scripts/test.sh .ci/run; do
    rm -f "$marks"/*
    read -ra words <<<"$command"
    rc=0
    # (Bounded: a refusal that waited for something would hang the test.)
    timeout -k 10 300 "${root_runs[@]}" bash "$co/${words[0]}" "${words[@]:1}" </dev/null >"$work/out.log" 2>&1 || rc=$?
    failed_before=$failures
    expect "$layout, root's $command: refused" "[ $rc -eq 1 ]"
    expect "$layout, root's $command: it says \"$says\"" "grep -qF -- \"\$says\" '$work/out.log'"
    if [ "$who" != - ]; then
      expect "$layout, root's $command: it names the command as $who" \
        "grep -qF -- 'runuser -u $who -- ./$command' '$work/out.log'"
    fi
    expect "$layout, root's $command: it names a clone of root's own" \
      "grep -qF -- 'in a clone of root'\"'\"'s own, in a folder only root can change' '$work/out.log'"
    expect "$layout, root's $command: its output is printable text alone" \
      "! LC_ALL=C grep -q '[^[:print:]]' '$work/out.log'"
    expect "$layout, root's $command: nothing of the checkout ran but the top of $(basename "${words[0]}")" \
      "[ \"\$(ran)\" = '0 $(basename "${words[0]}")' ]"
    [ "$failures" -eq "$failed_before" ] || { echo "its output:"; sed 's/^/  /' "$work/out.log"; echo "what ran:"; ran | sed 's/^/  /'; }
  done
  if [ "$layout" = fuse ]; then
    umount "$mounted"
    mounted=""
  fi
done <<CASES
acl-above|setfacl -m "u:$other:rwx" "$work/acl-above"|$work/acl-above: its access list lets user $other write it (user:$other:rwx)|-
acl-script|setfacl -m "u:$other:rw" "\$co/scripts/with-cups.sh"|@co@/scripts/with-cups.sh: its access list lets user $other write it (user:$other:rw-)|-
group-script|chmod g+w "\$co/scripts/as-user.sh"|@co@/scripts/as-user.sh: its group root may write it (mode 775)|-
acl-default|setfacl -d -m "u:$other:rwx" "\$co/build"|@co@/build: its access list lets user $other write the files made in it (default:user:$other:rwx)|-
build-theirs|chown -R "$other:$ogroup" "\$co/build"|@co@/build is $other's|$other
theirs|chown -R "$other:$ogroup" "\$co"|@co@ is $other's|$other
in-theirs|mkdir "$work/in-theirs/\$odd" && mv "\$co" "$work/in-theirs/\$odd/co" && chown "$other:$ogroup" "$work/in-theirs/\$odd" && co="$work/in-theirs/\$odd/co"|$work/in-theirs/theirs?]0;pwned? is $other's|$other
fuse|mv "\$co" "$work/fuse/theirs" && chown -R "$other:$ogroup" "$work/fuse/theirs" && mkdir "\$co" && bindfs -u root -g root "$work/fuse/theirs" "\$co" && mounted="\$co"|$work/fuse/co: a FUSE file system|-
CASES

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
