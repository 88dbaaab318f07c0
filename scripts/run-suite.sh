#!/usr/bin/env bash
# Runs the tests of one build directory beside the private CUPS scheduler
# (scripts/with-cups.sh):
#   scripts/run-suite.sh BUILD_DIR [ctest options...]
#
# A user runs the tests as themselves. Run as root (as CI does) in a
# checkout and build of root's own, the suite runs as the unprivileged user
# nobody instead: root passes every permission check and keeps its printer
# options elsewhere than a user does, so a suite run as root never takes
# the branches real users take. Tests labelled "root" need root on purpose;
# they alone run as root, in a second run after the first. Either run is
# away from root's terminal (a session of its own without one, output shown
# as text: scripts/detach.pl), and the unprivileged one gets a named set of
# root's environment variables alone (scripts/as-user.sh).
#
# The build tree is never handed over: the unprivileged run only reads it
# (it must be readable by everyone, as a umask of 022 makes it), and it
# writes only into a private HOME, TMPDIR and copy of CTest's test lists in
# a scratch folder that is thrown away. The tree changes owner at no point,
# and a run that is killed, or two at once, leave it as it was. ctest writes
# its Testing/ folder beside the test lists it reads, which is why it reads
# copies of them: the tests they name are the build tree's own.
#
# Root never runs a file the unprivileged user could have changed: a
# checkout, build or source tree holding a file that user owns or may
# write, or lying in a folder where it could put another one in its place,
# is refused before anything runs (see below), and the tests labelled root
# run only if that still holds after the unprivileged run.
#
# In a checkout or build of another user's, root uses its own rights for
# nothing of that user's: the tests run as that user, in that user's build,
# as that user's own run would, and root reads and copies nothing of it.
# The tests labelled root are that user's programs, scripts and CTest's
# lists of them (which may run any command): they run as root only with
# KORVATH_ROOT_TESTS naming that user, and are skipped otherwise, saying
# so. (These scripts themselves root runs from a copy of its own:
# scripts/root-reads-first.sh.)
#
# KORVATH_TEST_USER names another unprivileged user; KORVATH_TEST_USER=root
# runs everything as root (refused in a checkout or build of another
# user's).
set -euo pipefail
# (The build folder is part of root's decision of whose the checkout is.)
root_reads_also=${1:-}
. "$(dirname "$0")/root-reads-first.sh"
[ $# -ge 1 ] || { echo "usage: $0 build-dir [ctest options...]" >&2; exit 2; }
build=$(cd "$1" && pwd)
shift

user=${KORVATH_TEST_USER:-nobody}
# The users other than root who own one of the folders given (each named
# once, by number where it has no name): whoever built there.
builders() {
  local dir uid
  for dir in "$@"; do
    [ -e "$dir" ] || continue
    uid=$(stat -L -c %u "$dir")
    [ "$uid" -eq 0 ] || id -nu "$uid" 2>/dev/null || echo "$uid"
  done | awk '!seen[$0]++'
}
# Nothing where root may run what the users named, one a line, built (none
# is named, or root named the one in KORVATH_ROOT_TESTS); else why not.
not_asked_of() {
  local who=$1
  [ -n "$who" ] && [ "${KORVATH_ROOT_TESTS:-}" != "$who" ] || return 0
  echo "this build is $(echo "$who" | paste -sd' ' | sed "s/ /'s and /g")'s, and so are the test programs it made and" \
    "CTest's lists of them (which may run any command); root runs them only when asked for by name:" \
    "KORVATH_ROOT_TESTS=$(echo "$who" | head -n 1)"
}
# The same for what was built in the folders given.
not_asked() { not_asked_of "$(builders "$@")"; }
if [ "$(id -u)" -ne 0 ]; then
  exec bash "$scripts/with-cups.sh" ctest --test-dir "$build" --output-on-failure "$@"
fi
# Root's messages show the paths others named (the checkout's, and what the
# test user could change in it) as text, as what the tests write is shown.
shown() { perl "$scripts/detach.pl" --filter; }

# Root in a checkout or build of another user's uses its own rights for
# nothing of that user's: whose they are, root's command decided as it
# started, from the owners of the checkout, the build and every folder
# above them (scripts/root-reads-first.sh; two users' are refused there),
# and from then on everything of them is read and run as that user. The
# tests run as that user, in that user's build, as that user's own run
# would; root copies nothing of it (a file of the build may
# be a symbolic link to a file only root may read). The tests labelled root
# are that user's programs and lists too: they run as root only where root
# named that user, and then root's copy of CTest's lists is read as that
# user, file by file.
if [ "${tree_owner:-0}" -ne 0 ]; then
  owner=$(id -nu "$tree_owner" 2>/dev/null) || {
    echo "run-suite: $(pwd) is user id $tree_owner's, which has no name here; run the tests as that user." | shown >&2
    exit 1
  }
  if [ "$user" = root ]; then
    echo "run-suite: KORVATH_TEST_USER=root would run every test of $owner's build as root; the tests run as" \
      "$owner, and KORVATH_ROOT_TESTS=$owner runs those labelled root as root." | shown >&2
    exit 1
  fi
  uid=$(id -u "$owner")
  gid=$(id -g "$owner")
  echo "run-suite: $(pwd) is $owner's: the tests run as $owner" | shown
  rc=0
  # (The scratch folders a run of root's gives its tests are not the
  # owner's: the owner's run makes its own, as it does alone.)
  env -u KORVATH_CUPS_PARENT -u KORVATH_TEST_OUTPUT_DIR bash "$scripts/as-user.sh" "$owner" -- \
    bash scripts/with-cups.sh ctest --test-dir "$build" --output-on-failure "$@" -LE '^root$' || rc=$?
  roots=$(bash "$scripts/as-user.sh" "$owner" -- ctest --test-dir "$build" -N "$@" -L '^root$' 2>/dev/null |
    grep -c "Test *#" || true)
  [ "$roots" -gt 0 ] || exit $rc
  if why=$(not_asked_of "$owner") && [ -n "$why" ]; then
    echo "run-suite: the tests labelled root ($roots) are skipped: $why" | shown >&2
    exit $rc
  fi
  # Asked for by name: root's copy of CTest's lists (CTest writes beside the
  # lists it reads), in a folder of root's alone, each list read as
  # $owner. (The print scheduler's folder beside it is open to all: its
  # programs run as their own users.)
  scratch=$(mktemp -d "$(korvath_root_tmp)/korvath-tests.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  chmod 755 "$scratch"
  mkdir -m 700 "$scratch/root"
  mkdir "$scratch/root/ctest" "$scratch/root/output"
  mkdir -m 755 "$scratch/cups"
  while IFS= read -r list; do
    # Only names a build gives its lists: no "..", nothing but plain
    # characters.
    [[ $list =~ ^(\./)?([A-Za-z0-9_.+-]+/)*CTestTestfile\.cmake$ ]] && [[ $list != *..* ]] || continue
    mkdir -p "$scratch/root/ctest/$(dirname "$list")"
    # A session of its own, with no terminal and nothing of root's
    # environment: the reading process is $owner's.
    setsid env -i setpriv --reuid="$uid" --regid="$gid" --init-groups -- cat -- "$build/$list" \
      </dev/null >"$scratch/root/ctest/$list" 2>/dev/null || rm -f "$scratch/root/ctest/$list"
  done < <(bash "$scripts/as-user.sh" "$owner" -- find "$build" -name CTestTestfile.cmake -type f -printf '%P\n')
  echo "run-suite: tests labelled root run as root ($owner's build, asked for by KORVATH_ROOT_TESTS=$owner)" | shown
  KORVATH_TEST_OUTPUT_DIR="$scratch/root/output" KORVATH_CUPS_PARENT="$scratch/cups" perl "$scripts/detach.pl" -- \
    bash "$scripts/with-cups.sh" ctest --test-dir "$scratch/root/ctest" --output-on-failure "$@" -L '^root$' || rc=$?
  exit $rc
fi

# Root's own checkout and build.
if [ "$user" = root ]; then
  exec bash "$scripts/with-cups.sh" ctest --test-dir "$build" --output-on-failure "$@"
fi

group=$(id -gn "$user")
# The user must reach the sources (fixtures, scripts) and the build.
# Where it cannot (a checkout of root's in a folder others may not enter),
# the suite still runs, with a warning, rather than not at all: as root.
# (Asked as that user away from root's terminal and environment, as every
# process of its is.)
if ! bash "$scripts/as-user.sh" --clear-groups "$user" -- test -r CMakeLists.txt -a -x "$build" 2>/dev/null; then
  echo "run-suite: WARNING: $user cannot read $(pwd) or $build; the tests run as root instead." \
       "Let $user search the parent folders (chmod o+x) to run them unprivileged." | shown >&2
  exec bash "$scripts/with-cups.sh" ctest --test-dir "$build" --output-on-failure "$@"
fi

# Root runs nothing the test user could change: no file of the folders root
# runs from (this checkout with its scripts, the build, and the source and
# build folders CMake recorded in the build, whose absolute paths the test
# lists name) that the user owns or may write through its group or as
# anyone, and no folder on the way to them (symbolic links followed) in
# which the user could move one of them aside and put another in its place:
# a folder it owns, or may write without a sticky bit that keeps it from
# moving what it does not own (as /tmp has). Checked before anything runs,
# and again before root runs its tests, when each of those folders must
# still be the one checked before.
uid=$(id -u "$user")
gid=$(id -g "$user")
checkout=$(pwd -P)
runs_from=("$checkout" "$build")
if [ -f "$build/CMakeCache.txt" ] && [ ! -L "$build/CMakeCache.txt" ] && [ "$(stat -c %u "$build/CMakeCache.txt")" -eq 0 ]; then
  for key in CMAKE_HOME_DIRECTORY CMAKE_CACHEFILE_DIR; do
    dir=$(sed -n "s/^$key:INTERNAL=//p" "$build/CMakeCache.txt" | head -n 1)
    [ -z "$dir" ] || runs_from+=("$dir")
  done
fi

# The folders on the way to $1 in which the user could put something else
# in its place, each with the reason.
replaceable_on_the_way() {
  local rest=$1 dir=/ name next links=0 dmode duid dgid euid
  while [ -n "$rest" ]; do
    name=${rest%%/*}
    if [ "$name" = "$rest" ]; then rest=""; else rest=${rest#*/}; fi
    case $name in
      '' | .) continue ;;
      ..) dir=$(dirname "$dir"); continue ;;
    esac
    next=${dir%/}/$name
    read -r duid dgid dmode < <(stat -c '%u %g %a' "$dir")
    dmode=$((8#$dmode))
    if [ "$duid" -eq "$uid" ]; then
      echo "$dir: a folder on the way, owned by $user"
      return
    fi
    if [ $((dmode & 02)) -ne 0 ] || { [ "$dgid" -eq "$gid" ] && [ $((dmode & 020)) -ne 0 ]; }; then
      if [ ! -e "$next" ] && [ ! -L "$next" ]; then
        echo "$dir: a folder on the way, writable by $user, who may make the missing $next"
        return
      fi
      euid=$(stat -c %u "$next")
      if [ $((dmode & 01000)) -eq 0 ]; then
        echo "$dir: a folder on the way, writable by $user (and no sticky bit)"
        return
      elif [ "$euid" -eq "$uid" ]; then
        echo "$dir: a folder on the way, writable by $user, who owns $next in it"
        return
      fi
    fi
    [ -e "$next" ] || [ -L "$next" ] || return 0
    if [ -L "$next" ]; then
      links=$((links + 1))
      [ "$links" -le 40 ] || { echo "$1: too many symbolic links on the way"; return; }
      name=$(readlink "$next")
      case $name in /*) dir=/ ;; esac
      rest=$name${rest:+/$rest}
    else
      dir=$next
    fi
  done
}

# What the user could change, in the folders root runs from and on the way
# to them (at most a few lines of it).
changeable() {
  local dir seen=() s inside
  for dir in "${runs_from[@]}"; do
    replaceable_on_the_way "$dir"
  done
  for dir in "${runs_from[@]}"; do
    [ -d "$dir" ] || continue
    dir=$(cd "$dir" && pwd -P)
    inside=""
    for s in "${seen[@]}"; do
      case $dir/ in "$s"/*) inside=1 ;; esac
    done
    [ -z "$inside" ] || continue
    seen+=("$dir")
    find "$dir" ! -type l \( -uid "$uid" -printf "%p: owned by $user\n" \
      -o -perm -0002 -printf '%p: writable by everyone\n' \
      -o -gid "$gid" -perm -0020 -printf "%p: writable by its group $group\n" \) 2>/dev/null || true
  done
}
# The identity of each of those folders: where its path leads, and the
# folder found there.
identities() {
  local dir
  for dir in "${runs_from[@]}"; do
    if [ -d "$dir" ]; then
      echo "$dir -> $(cd "$dir" && pwd -P) $(stat -L -c '%d:%i' "$dir")"
    else
      echo "$dir -> missing"
    fi
  done
}
refuse_changeable() {
  local out found
  # Fails closed: a check that could not finish refuses as well.
  out=$(changeable 2>&1; echo "run-suite: checked") || true
  found=$(echo "$out" | grep -v -x "run-suite: checked" | awk '!seen[$0]++' | head -n 8) || true
  if [ "$(echo "$out" | tail -n 1)" != "run-suite: checked" ]; then
    found="${found:+$found$'\n'}(the check could not finish)"
  fi
  [ -n "$found" ] || return 0
  echo "run-suite: $user could change what the tests labelled root run (and maybe more):" >&2
  echo "$found" | sed 's/^/  /' | shown >&2
  echo "run-suite: let only root (or their owner, if not $user) write these (chown root; chmod go-w)," \
       "give a folder that everyone must write its sticky bit (chmod +t), as /tmp has, or move the" \
       "checkout and its build into a folder only root can write." >&2
  exit 1
}
refuse_changeable
checked=$(identities)
# Whether another user built what the tests labelled root would run, and
# root did not name that user (why not, then): decided before anything runs.
why=$(not_asked "${runs_from[@]}")

scratch=$(mktemp -d "$(korvath_root_tmp)/korvath-tests.XXXXXX")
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

# Root's own copy of the test lists, made before the user runs anything.
r="$scratch/root"
mkdir -m 700 "$r"
test_lists "$r/ctest"

# The user's folders lie straight in the scratch folder (root's, which the
# user cannot change), so that its paths are no longer than they need be.
# The print scheduler's folders are made in the scratch folder too, so that
# whoever removes it (this script, or the caller of a run killed with
# SIGKILL) removes them.
u="$scratch"
mkdir -p "$u/home" "$u/tmp" "$u/runtime" "$u/output" "$u/cups"
mkdir -m 755 "$scratch/root-cups"
test_lists "$u/ctest"
chmod 700 "$u/runtime"
chown -R "$user:$group" "$u/home" "$u/tmp" "$u/runtime" "$u/output" "$u/ctest" "$u/cups"

rc=0
echo "run-suite: tests run as $user"
# Away from root's terminal, and with a named set of root's environment
# variables alone (scripts/as-user.sh): what the tests run may be another
# user's build, and the test user's processes are open to others of its.
HOME="$u/home" TMPDIR="$u/tmp" XDG_RUNTIME_DIR="$u/runtime" KORVATH_TEST_OUTPUT_DIR="$u/output" \
  KORVATH_CUPS_PARENT="$u/cups" bash "$scripts/as-user.sh" --clear-groups "$user" \
  HOME TMPDIR XDG_RUNTIME_DIR KORVATH_TEST_OUTPUT_DIR KORVATH_CUPS_PARENT -- \
  bash scripts/with-cups.sh ctest --test-dir "$u/ctest" --output-on-failure "$@" -LE '^root$' || rc=$?

# The tests that need root, if any were built, and only where root asked
# for them by name if another user built them (counted then as the test
# user: even CTest's lists are that user's).
if [ -n "$why" ]; then
  roots=$(bash "$scripts/as-user.sh" --clear-groups "$user" -- ctest --test-dir "$u/ctest" -N "$@" -L '^root$' 2>/dev/null |
    grep -c "Test *#" || true)
  if [ "$roots" -gt 0 ]; then
    echo "run-suite: the tests labelled root ($roots) are skipped: $why" | shown >&2
  fi
  exit $rc
fi
# What the user ran may have moved things, so they run only if every folder
# root runs from is still the one checked before and the user still can
# change nothing of it.
roots=$(ctest --test-dir "$r/ctest" -N "$@" -L '^root$' | grep -c "Test *#" || true)
if [ "$roots" -gt 0 ]; then
  if [ "$(identities)" != "$checked" ]; then
    echo "run-suite: what the tests labelled root would run from changed while the tests ran as $user:" >&2
    diff <(echo "$checked") <(identities) | sed -n 's/^> /  now: /p' | shown >&2 || true
    echo "run-suite: the tests labelled root do not run." >&2
    exit 1
  fi
  refuse_changeable
  echo "run-suite: tests labelled root run as root"
  mkdir -p "$r/output"
  # Away from root's terminal too, as they start programs as other users.
  KORVATH_TEST_OUTPUT_DIR="$r/output" KORVATH_CUPS_PARENT="$scratch/root-cups" perl "$scripts/detach.pl" -- \
    bash "$scripts/with-cups.sh" ctest --test-dir "$r/ctest" --output-on-failure "$@" -L '^root$' || rc=$?
fi
exit $rc
