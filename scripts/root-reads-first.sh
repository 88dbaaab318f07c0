# Sourced first by each script that root may start in a checkout, in place
# of a cd to the checkout:
#   . "$(dirname "$0")/root-reads-first.sh"
# It leaves the shell in the checkout, with $scripts naming the folder of
# the scripts this one runs as root (the checkout's scripts/, or root's
# copy of it below), and, for root, $tree_owner: whose the checkout is,
# decided once, at the start of root's command (0: root's alone; else the
# user id of the one other user whose it is). What runs as another user
# runs the checkout's own scripts/, by its path there. (run-suite.sh sets
# root_reads_also to the build folder it was given before it sources this,
# so that the folder is part of the decision.)
#
# Whose the checkout is, is told by everything another user could change:
# the owners of the checkout, of its scripts/ and what is in it, of its
# build folder (build/, and the one run-suite.sh was given), and of every
# folder on the way to them from /, and who else may write those folders.
# A folder that users other than its owner may write without the sticky
# bit that keeps them from moving what they do not own (as /tmp has), a
# group's other than root's or everyone's, is refused: anyone of them could
# put another checkout in its place. So are folders of two users (the
# checkout one's, the build another's). A checkout of root's that lies in
# a folder of another user's (/home/alice/korvath made by root), or whose
# build/ is another user's (a shared clone in /srv whose build a user was
# given), is that user's as much as a clone of theirs: that user can swap
# it, or its build, while root's command runs. It builds, tests and runs as
# that user, and is refused where that user may not write its build/ (a
# build of root's, or none yet).
#
# Root in a checkout of another user's runs only what it read before any
# command of that user's ran. That user's build and program may write
# anything of the checkout, and what git ignores shows in no git status
# (a line added to build/CMakeFiles/VerifyGlobs.cmake, which every build
# runs, can rewrite scripts/ halfway through root's command). So, before
# anything else runs, every file of scripts/ is copied into a folder that
# root alone may write or read (made by mktemp in root's TMPDIR where only
# root may change that folder and the folders on the way to it, else in
# /tmp, whose sticky bit keeps others from moving it), and the script
# starts again from its copy there, with the checkout as its working
# folder; the copies call each other, and stay in that folder (no path of
# the user's is followed again). The decision is kept in that folder too,
# and the copies read it from there rather than asking again (what the
# user changes meanwhile changes nothing of it; in a checkout of root's
# alone, which no one else can change, no copy is made, and each script
# decides again, by the same rule, with the same answer). scripts/ itself
# being a symbolic link, or anything in it that is neither a regular file
# nor a folder (a symbolic link, which could lead to a file only root may
# read; a FIFO, on which a read would wait for the user), is refused,
# saying which. The script goes on from its copy under scripts/detach.pl --whole,
# which stays the process root started: whatever ends it (Ctrl-C, a kill,
# a SIGKILL) ends every process the command started, root's and the
# user's, at once (a process namespace whose first process the kernel ends
# with it). A process of root's removes the copy once the command has
# ended, however it ended: it waits for the end of a pipe that only root's
# side of the command holds (scripts/detach.pl closes it for whatever runs
# as the user). (A script the shell sources is read whole before it runs;
# one it runs is read as it goes, which is why the copy is made here.)
# Root's refusals here name paths the user named: they are shown as
# printable ASCII alone, by tr, as no file of the checkout runs for them.

# Root's message $* on standard error, each byte that is not printable
# ASCII (a control character, an escape sequence) shown as "?".
root_refuses() { printf '%s\n' "$(basename "$0"): $*" | LC_ALL=C tr -c '\n -~' '?' >&2; }

# For each folder from / down to the folder $1 (its real path, symbolic
# links followed) that someone other than root could change: "UID FOLDER"
# where user UID owns it, "- FOLDER" where users other than its owner may
# write it without the sticky bit. "? $1" where it cannot be told.
korvath_changers() {
  local real at part uid gid mode parts
  real=$(cd "$1" 2>/dev/null && pwd -P) || { echo "? $1"; return; }
  IFS=/ read -ra parts <<<"$real"
  at=/
  for part in "" "${parts[@]}"; do
    [ -z "$part" ] || at=${at%/}/$part
    [ -n "$part" ] || [ "$at" = / ] || continue
    read -r uid gid mode < <(stat -c '%u %g %a' "$at" 2>/dev/null) || { echo "? $at"; return; }
    mode=$((8#$mode))
    [ "$uid" -eq 0 ] || echo "$uid $at"
    if [ $((mode & 01000)) -eq 0 ] && { [ $((mode & 02)) -ne 0 ] || { [ $((mode & 020)) -ne 0 ] && [ "$gid" -ne 0 ]; }; }; then
      echo "- $at"
    fi
  done
}

# Root's folder for scratch folders: $TMPDIR where nobody but root could
# change it or a folder on the way to it, and everyone may pass them (the
# tests' users reach their folders in the scratch folder), else /tmp.
korvath_root_tmp() {
  local tmp=${TMPDIR:-/tmp} at
  case $tmp in /*) ;; *) tmp=/tmp ;; esac
  if [ -d "$tmp" ] && [ -z "$(korvath_changers "$tmp")" ]; then
    at=$(cd "$tmp" && pwd -P)
    tmp=$at
    while [ $((8#$(stat -c %a "$at") & 01)) -ne 0 ]; do
      [ "$at" != / ] || { echo "$tmp"; return; }
      at=$(dirname "$at")
    done
  fi
  echo /tmp
}

# Whose the checkout (the working folder) and the folders "$@" are: sets
# tree_owner, or says why root runs nothing there and fails.
korvath_decide() {
  local found uid at line users names name folder
  found=$(
    korvath_changers .
    for folder in build "$@"; do
      [ -e "$folder" ] || [ -L "$folder" ] || continue
      korvath_changers "$folder"
    done
    if [ -d scripts ] && [ ! -L scripts ]; then
      find scripts -maxdepth 1 ! -uid 0 -printf '%U %p\n' 2>/dev/null || echo "? scripts"
    fi
  )
  if [ -L scripts ]; then
    root_refuses "$(pwd)/scripts is a symbolic link; root runs no scripts of a checkout through a link."
    return 1
  fi
  line=$(echo "$found" | grep -m 1 '^[-?] ' || true)
  if [ -n "$line" ]; then
    at=${line#* }
    if [ "${line%% *}" = "?" ]; then
      root_refuses "cannot tell who may change $at; root runs nothing of $(pwd) as root."
    else
      root_refuses "$at: a folder on the way to $(pwd) or its build that others than its owner may write (its group" \
        "or everyone, without the sticky bit): any of them could put another checkout or build in its place," \
        "so root runs nothing there. Let only its owner write it (chmod go-w), or give it the sticky bit" \
        "(chmod +t) as /tmp has."
    fi
    return 1
  fi
  users=$(echo "$found" | awk 'NF { print $1 }' | awk '!seen[$0]++')
  if [ -z "$users" ]; then
    tree_owner=0
    return 0
  fi
  if [ "$(echo "$users" | wc -l)" -gt 1 ]; then
    names=$(for uid in $users; do
              name=$(id -nu "$uid" 2>/dev/null || echo "user id $uid")
              echo "$name ($(echo "$found" | awk -v u="$uid" '$1 == u { sub(/^[^ ]* /, ""); print; exit }'))"
            done | paste -sd';' | sed 's/;/ and /g')
    root_refuses "$(pwd) and its build belong to $names; run it as one of them."
    return 1
  fi
  tree_owner=$users
  # A checkout of root's that is another user's through a folder above it
  # or its build: that user builds it, and so must be able to write build/.
  if [ "$(stat -c %u .)" -ne "$tree_owner" ] &&
     { [ ! -d build ] || [ "$(stat -L -c %u build)" -ne "$tree_owner" ]; }; then
    name=$(id -nu "$tree_owner" 2>/dev/null || echo "user id $tree_owner")
    root_refuses "$(pwd) is root's, but $(echo "$found" | awk 'NF { sub(/^[^ ]* /, ""); print; exit }') is $name's," \
      "who could put another checkout or build in its place while root's command runs: root runs nothing there" \
      "as root, and the build would run as $name, who may not write $(pwd)/build ($([ -d build ] && echo "root's" || echo "there is none yet"))." \
      "Move the checkout into a folder of root's, or let $name clone and build it."
    return 1
  fi
  return 0
}

if [ -n "${KORVATH_ROOT_COPY:-}" ] && [ "$(cd "$(dirname "$0")" && pwd -P)" = "$KORVATH_ROOT_COPY/scripts" ]; then
  # Root's copy: the working folder is the checkout, as its caller left it,
  # and whose it is was decided as the copy was made.
  scripts=$KORVATH_ROOT_COPY/scripts
  read -r tree_owner <"$KORVATH_ROOT_COPY/whose" || exit 1
else
  # (A folder named relative to the caller's working folder.)
  if [ -n "${root_reads_also:-}" ]; then
    root_reads_also=$(cd "$root_reads_also" 2>/dev/null && pwd -P || echo "$root_reads_also")
  fi
  cd "$(dirname "$0")/.."
  scripts=$(pwd)/scripts
  tree_owner=""
  if [ "$(id -u)" -eq 0 ]; then
    korvath_decide ${root_reads_also:+"$root_reads_also"} || exit 1
  fi
  if [ -n "$tree_owner" ] && [ "$tree_owner" -ne 0 ]; then
    KORVATH_ROOT_COPY=$(mktemp -d "$(korvath_root_tmp)/korvath-root.XXXXXX") || exit 1
    KORVATH_ROOT_COPY=$(cd "$KORVATH_ROOT_COPY" && pwd -P)
    export KORVATH_ROOT_COPY
    exec {root_copy_held}> >(exec >/dev/null 2>&1; trap '' INT QUIT TERM HUP; cat; rm -rf "$KORVATH_ROOT_COPY")
    if [ "$(stat -c '%u %a' "$KORVATH_ROOT_COPY")" != "0 700" ] || ! mkdir -m 700 "$KORVATH_ROOT_COPY/scripts"; then
      echo "$(basename "$0"): cannot make a folder of root's alone for its copy of the scripts" >&2
      exit 1
    fi
    echo "$tree_owner" >"$KORVATH_ROOT_COPY/whose"
    # Each file as it is now, read from the folder itself (entered once,
    # so that no link put in place of scripts/ meanwhile is followed). A
    # special file or a symbolic link is copied as what it is (cp -R -P
    # reads neither), and refused: root follows no link of the user's, and
    # reads no FIFO of theirs. Folders are left out.
    root_copy_from=$(stat -c %d:%i scripts)
    cd scripts
    [ "$(stat -c %d:%i .)" = "$root_copy_from" ] || { root_refuses "scripts/ changed as root entered it"; exit 1; }
    for root_copy_file in *; do
      [ -e "$root_copy_file" ] || [ -L "$root_copy_file" ] || continue
      [ -L "$root_copy_file" ] || [ ! -d "$root_copy_file" ] || continue
      cp -R -P -- "$root_copy_file" "$KORVATH_ROOT_COPY/scripts/" || exit 1
      root_copy_type=$(stat -c %F "$KORVATH_ROOT_COPY/scripts/$root_copy_file")
      if [ "$root_copy_type" != "regular file" ] && [ "$root_copy_type" != "regular empty file" ]; then
        root_refuses "scripts/$root_copy_file is a $root_copy_type, not a regular file;" \
          "root runs no scripts of a checkout that holds one (a link could lead to a file only root may read)."
        exit 1
      fi
    done
    cd ..
    # In place of this process, so that its end, however it comes (a
    # SIGKILL included), ends everything the command starts, root's and the
    # user's (scripts/detach.pl --whole).
    exec perl "$KORVATH_ROOT_COPY/scripts/detach.pl" --whole -- \
      "$BASH" "$KORVATH_ROOT_COPY/scripts/$(basename "$0")" "$@"
  fi
fi
