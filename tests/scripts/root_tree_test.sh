#!/usr/bin/env bash
# Every command of scripts/ and .ci/run works for root only in a checkout
# that only root can change (scripts/root-tree.sh), and anywhere else is
# refused before anything else of the checkout runs.
# A small checkout stands for the project: this checkout's scripts/ and
# .ci/run (deps.sh and CI's later steps cut after the rule), and a project
# whose build makes build/bin/korvath, with a test and a test labelled
# root. Into each script a line is planted that leaves a mark "UID NAME"
# wherever it runs (at the top of each, and of detach.pl; at the end of
# root-tree.sh, after its decision), and so do the build, the program and
# the tests.
# In root's own checkout (with a link to a missing name in a folder of
# root's, and an entry whose write the mask takes away) every command does
# its work as ever (the build and program as root, the tests as nobody and
# the test labelled root as root, CI's steps), and run.sh where the build
# fails shows the end of this build's log, not an earlier one's; a user's
# own run in a clone of theirs goes on as that user. Then one row for each
# input of the rule (see the table), with KORVATH_ROOT_TREE set as a user's
# "su" leaves it: each is refused, saying what someone else may change and
# how and what to run instead, in printable ASCII alone; nothing of the
# checkout ran but the line at the top of the command root started. In the
# checkout of another user's, every script of scripts/ is tried. Last, the
# user's line and the clone line a refusal prints run as printed, in a
# folder named with "$(...)".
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
  # (They apply the rule, and end there.)
  for f in deps.sh check-run-suite.sh ci-print-one-process.sh ci-odr.sh ci-sanitize.sh fuzz.sh; do
    sed '/root-tree.sh"/q' "$src/scripts/$f" >"$dir/scripts/$f"
    echo 'exit 0' >>"$dir/scripts/$f"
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
file(WRITE \${CMAKE_BINARY_DIR}/bin/korvath "#!/bin/sh\nexec sh '\${CMAKE_SOURCE_DIR}/mark.sh' program\n")
file(CHMOD \${CMAKE_BINARY_DIR}/bin/korvath PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_custom_target(korvath ALL
  COMMAND test ! -e \${CMAKE_SOURCE_DIR}/fail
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
# A link that leads nowhere, to a name in a folder only root can change,
# and an access-list entry whose write the mask takes away.
ln -s "$work/own/later" "$own/scripts/later.sh"
setfacl -m "u:$other:rwx,m::r-x" "$own/scripts/deps.sh"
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

# Each input of the rule: "layout | how (\$co is the checkout; \$at is
# where root starts it, the checkout unless how says otherwise) | what the
# refusal names | the user it says to run as, or '-' where it says no user
# but root may run it there | the commands root tries ('all': run.sh,
# build.sh run, test.sh, .ci/run)". The checkout lies in $work/LAYOUT (made
# root's, 755), built once by root while it was root's alone, unless the
# layout makes it otherwise. Every command runs with KORVATH_ROOT_TREE set
# to the checkout, as a user's "su" without "-" would leave it (an earlier
# version skipped its walk for it).
odd=$'theirs\e]0;pwned\a'
dollar='w$(touch pwned)x'
fuse=""
if ! command -v bindfs >/dev/null || [ ! -c /dev/fuse ]; then
  echo "skipped: the FUSE layouts: no bindfs or no /dev/fuse here"
else
  fuse=1
fi
noaccount=4242
while getent passwd "$noaccount" >/dev/null; do noaccount=$((noaccount + 1)); done
# Many links, past the system's limit of one command line (of 2 MiB), in a
# folder of a long name, each to a file of the checkout.
many_links() {
  local at="$1/build/$(printf 'm%.0s' {1..120})"
  mkdir -p "$at"
  perl -e 'for my $i (1 .. 14000) { symlink($ARGV[0], "$ARGV[1]/l$i") or die "$!\n" }' "$1/CMakeLists.txt" "$at"
}
while IFS='|' read -r layout how says who commands; do
  case $layout in fuse*) [ -n "$fuse" ] || continue ;; esac
  rm -rf "${work:?}/$layout"
  mkdir -p "$work/$layout"
  co="$work/$layout/co"
  make_checkout "$co"
  mkdir "$co/build"
  at=""
  row_env=()
  if ! eval "$how"; then
    echo "FAILED: $layout: could not make it"
    failures=$((failures + 1))
    continue
  fi
  at=${at:-$co}
  # (@q:PATH@ stands for the path quoted as the refusal quotes it.)
  says=${says//@co@/$co}
  while [[ $says =~ @q:([^@]*)@ ]]; do says=${says/"${BASH_REMATCH[0]}"/$(LC_ALL=C printf %q "${BASH_REMATCH[1]}")}; done
  if [ "$commands" = every ]; then
    list=(.ci/run "scripts/build.sh run" "scripts/with-cups.sh true" scripts/detach.pl)
    for f in "$co"/scripts/*.sh; do
      case ${f##*/} in
        root-tree.sh | sanitizer-env.sh | build.sh | with-cups.sh) ;;
        probe-multiprint-stop.sh) list+=("scripts/${f##*/} $co/build $co/none.KRD case") ;;
        *) list+=("scripts/${f##*/}") ;;
      esac
    done
  else
    IFS=, read -ra list <<<"$commands"
  fi
  for command in "${list[@]}"; do
    rm -f "$marks"/*
    read -ra words <<<"$command"
    rc=0
    # (Bounded: a refusal that waited for something would hang the test.)
    case ${words[0]} in *.pl) run_with=perl ;; *) run_with=bash ;; esac
    (cd "$work" && timeout -k 10 300 "${root_runs[@]}" KORVATH_ROOT_TREE="$(readlink -f "$co")" ${row_env[@]+"${row_env[@]}"} \
      "$run_with" "$at/${words[0]}" "${words[@]:1}") </dev/null >"$work/out.log" 2>&1 || rc=$?
    failed_before=$failures
    expect "$layout, root's $command: refused" "[ $rc -eq 1 ]"
    expect "$layout, root's $command: it says \"$says\"" "grep -qF -- \"\$says\" '$work/out.log'"
    if [ "$who" != - ]; then
      expect "$layout, root's $command: it names the command as $who" \
        "grep -qF -- 'runuser -u $who -- ./$command' '$work/out.log'"
    else
      expect "$layout, root's $command: it says no user but root may run it there" \
        "grep -qF -- 'no user but root may run it there' '$work/out.log' && ! grep -q runuser '$work/out.log'"
    fi
    expect "$layout, root's $command: it names a clone of root's own, and never that nothing ran" \
      "grep -qF -- 'in a clone of root'\"'\"'s own, in a folder that only root can' '$work/out.log' && ! grep -q 'runs nothing' '$work/out.log'"
    expect "$layout, root's $command: its output is printable text alone" \
      "! LC_ALL=C grep -q '[^[:print:]]' '$work/out.log'"
    expect "$layout, root's $command: nothing of the checkout ran but the top of $(basename "${words[0]}")" \
      "[ \"\$(ran)\" = '0 $(basename "${words[0]}")' ]"
    [ "$failures" -eq "$failed_before" ] || { echo "its output:"; sed 's/^/  /' "$work/out.log"; echo "what ran:"; ran | sed 's/^/  /'; }
  done
  if [ -n "$mounted" ]; then
    umount "$mounted"
    mounted=""
  fi
done <<CASES
acl-above|setfacl -m "u:$other:rwx" "$work/acl-above"|@q:$work/acl-above@: its access list lets user $other write it (user:$other:rwx)|-|scripts/test.sh
acl-script|setfacl -m "u:$other:rw" "\$co/scripts/with-cups.sh"|@q:@co@/scripts/with-cups.sh@: its access list lets user $other write it (user:$other:rw-)|-|scripts/test.sh
group-script|chmod g+w "\$co/scripts/as-user.sh"|@q:@co@/scripts/as-user.sh@: its group root may write it (mode 775)|-|scripts/test.sh
everyone-script|chmod o+w "\$co/scripts/run-suite.sh"|@q:@co@/scripts/run-suite.sh@: everyone may write it (mode 757)|-|scripts/test.sh
acl-default|setfacl -d -m "u:$other:rwx" "\$co/build"|@q:@co@/build@: its access list lets user $other write the files made in it (default:user:$other:rwx)|-|scripts/test.sh
build-theirs|chown -R "$other:$ogroup" "\$co/build"|@q:@co@/build@ is $other's|-|scripts/test.sh
theirs|chown -R "$other:$ogroup" "\$co"|@q:@co@@ is $other's|$other|every
no-account|chown -R "$noaccount:$noaccount" "\$co"|@q:@co@@ is ${noaccount}'s|-|scripts/test.sh
in-theirs|mkdir "$work/in-theirs/\$odd" && mv "\$co" "$work/in-theirs/\$odd/co" && chown "$other:$ogroup" "$work/in-theirs/\$odd" && co="$work/in-theirs/\$odd/co"|@q:$work/in-theirs/$odd@ is $other's|-|scripts/test.sh
link-theirs|install -o "$other" -m 644 /dev/null "$work/link-theirs/theirs.sh" && ln -s "$work/link-theirs/theirs.sh" "\$co/scripts/extra.sh"|@q:$work/link-theirs/theirs.sh@ is $other's|-|scripts/test.sh
typed-link|ln -s co "$work/typed-link/via" && chown -h "$other:$ogroup" "$work/typed-link/via" && at="$work/typed-link/via"|@q:$work/typed-link/via@ is $other's|-|scripts/test.sh
dangling-sticky|ln -s "$marks/later.sh" "\$co/scripts/later.sh"|@q:$marks@: everyone may write it (mode 1777), and @q:$marks/later.sh@ does not exist|-|scripts/test.sh
past-arg-limit|many_links "\$co" && mkdir -m 777 "$work/past-arg-limit/open" && ln -s "$work/past-arg-limit/open" "\$co/build/open"|@q:$work/past-arg-limit/open@: everyone may write it (mode 777)|-|scripts/test.sh
getfacl-fails|mkdir "$work/getfacl-fails/bin" && printf '#!/bin/sh\\nexit 1\\n' >"$work/getfacl-fails/bin/getfacl" && chmod 755 "$work/getfacl-fails/bin/getfacl" && row_env=(PATH="$work/getfacl-fails/bin:\$PATH")|getfacl cannot read the access lists of|-|scripts/test.sh
fuse-mirror|mv "\$co" "$work/fuse-mirror/theirs" && chown -R "$other:$ogroup" "$work/fuse-mirror/theirs" && mkdir "\$co" && bindfs -u root -g root "$work/fuse-mirror/theirs" "\$co" && mounted="\$co"|@q:$work/fuse-mirror/co@: a FUSE file system|-|scripts/test.sh
fuse-above|mkdir "$work/fuse-above/src" "$work/fuse-above/m" && mv "\$co" "$work/fuse-above/src/co" && bindfs "$work/fuse-above/src" "$work/fuse-above/m" && mounted="$work/fuse-above/m" && co="$work/fuse-above/m/co"|@q:$work/fuse-above/m@: a FUSE file system|-|scripts/test.sh
fuse-escaped|mkdir "$work/fuse-escaped/src" "$work/fuse-escaped/m m" && mv "\$co" "$work/fuse-escaped/src/co" && bindfs "$work/fuse-escaped/src" "$work/fuse-escaped/m m" && mounted="$work/fuse-escaped/m m" && co="$work/fuse-escaped/m m/co"|@q:$work/fuse-escaped/m m@: a FUSE file system|-|scripts/test.sh
CASES

# The commands a refusal prints run as printed: a checkout of another
# user's, in their folder named with "\$(...)", cloned from a repository
# of root's (named so too). The user's line runs the command as that user;
# the clone line, run where /srv is a fresh folder of root's (a private
# mount), clones into it and runs the command as root, the tests as nobody;
# neither runs what the names hold.
mkdir -p "$work/printed/$dollar" "$work/printed/in"
co="$work/printed/$dollar/co"
make_checkout "$co"
origin="$work/printed/$dollar/origin.git"
git_as_root=(env GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t git)
"${git_as_root[@]}" init -q "$co" && "${git_as_root[@]}" -C "$co" add -A && "${git_as_root[@]}" -C "$co" commit -qm checkout &&
  "${git_as_root[@]}" clone -q --bare --no-local "$co" "$origin" && "${git_as_root[@]}" -C "$co" remote add origin "$origin"
chown -R "$other:$ogroup" "$work/printed/$dollar" "$co"
chown -R root:root "$origin"
rc=0
(cd "$work/printed/in" && "${root_runs[@]}" bash "$co/scripts/deps.sh" test) </dev/null >"$work/out.log" 2>&1 || rc=$?
user_line=$(sed -n "s/^  run the same command as $other: //p" "$work/out.log")
(cd "$work/printed/in" && "${root_runs[@]}" bash "$co/scripts/test.sh") </dev/null >>"$work/out.log" 2>&1 || rc=$((rc + $?))
clone_line=$(sed -n 's/^    \((umask 022 && git clone .*test\.sh\)$/\1/p' "$work/out.log")
expect "a checkout in a folder named with \$(...): refused, naming the user's line and the clone line" \
  "[ $rc -eq 2 ] && [ -n \"\$user_line\" ] && [ -n \"\$clone_line\" ]"
[ "$failures" -eq 0 ] || sed 's/^/  /' "$work/out.log"
rm -f "$marks"/*
rc=0
(cd "$work/printed/in" && bash -c "$user_line") </dev/null >"$work/user.log" 2>&1 || rc=$?
expect "the user's line as printed: deps.sh test ran as $other, and nothing the names hold" \
  "[ $rc -eq 0 ] && ran | grep -qx '$ouid deps.sh' && ! ran | grep -q '^0 ' &&
   [ -z \"\$(find '$work' -name pwned)\" ]"
[ "$failures" -eq 0 ] || { sed 's/^/  /' "$work/user.log"; ran | sed 's/^/  /'; }
rm -f "$marks"/*
rc=0
(cd "$work/printed/in" && unshare -m --propagation private -- \
  bash -c 'mount -t tmpfs -o mode=755 korvath-srv /srv && env -u KORVATH_ROOT_TREE JOBS=2 KORVATH_TEST_USER=nobody bash -c "$1"' - "$clone_line") \
  </dev/null >"$work/clone.log" 2>&1 || rc=$?
expect "the clone line as printed: test.sh ran as root in the clone, the tests as nobody, and nothing the names hold" \
  "[ $rc -eq 0 ] && ran | grep -qx '0 build' && ran | grep -qx '$nuid test as_user' && ran | grep -qx '0 test as_root' &&
   [ -z \"\$(find '$work' -name pwned)\" ]"
[ "$failures" -eq 0 ] || { sed 's/^/  /' "$work/clone.log"; ran | sed 's/^/  /'; }

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
