# Sourced first by each script that root may start in a checkout, in place
# of a cd to the checkout:
#   . "$(dirname "$0")/root-reads-first.sh"
# It leaves the shell in the checkout, with $scripts naming the folder of
# the scripts this one runs as root (the checkout's scripts/, or root's
# copy of it below). What runs as another user runs the checkout's own
# scripts/, by its path there.
#
# Root in a checkout of another user's runs only what it read before any
# command of that user's ran. That user's build and program may write
# anything of the checkout, and what git ignores shows in no git status
# (a line added to build/CMakeFiles/VerifyGlobs.cmake, which every build
# runs, can rewrite scripts/ halfway through root's command). So, before
# anything else runs, every file of scripts/ is copied into a folder that
# root alone may write or read (made by mktemp in /tmp, whose sticky bit
# keeps others from moving it), and the script starts again from its copy
# there, with the checkout as its working folder; the copies call each
# other, and stay in that folder (no path of the user's is followed again).
# The script goes on from its copy under scripts/detach.pl --whole, which
# stays the process root started: whatever ends it (Ctrl-C, a kill, a
# SIGKILL) ends every process the command started, root's and the user's,
# at once (a process namespace whose first process the kernel ends with
# it). A process of root's removes the copy once the command has ended,
# however it ended: it waits for the end of a pipe that only root's side of
# the command holds (scripts/detach.pl closes it for whatever runs as the
# user). (A script the shell sources is read whole before it runs; one it
# runs is read as it goes, which is why the copy is made here.)
if [ -n "${KORVATH_ROOT_COPY:-}" ] && [ "$(cd "$(dirname "$0")" && pwd -P)" = "$KORVATH_ROOT_COPY/scripts" ]; then
  # Root's copy: the working folder is the checkout, as its caller left it.
  scripts=$KORVATH_ROOT_COPY/scripts
else
  cd "$(dirname "$0")/.."
  scripts=$(pwd)/scripts
  if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u .)" -ne 0 ]; then
    KORVATH_ROOT_COPY=$(mktemp -d /tmp/korvath-root.XXXXXX) || exit 1
    KORVATH_ROOT_COPY=$(cd "$KORVATH_ROOT_COPY" && pwd -P)
    export KORVATH_ROOT_COPY
    exec {root_copy_held}> >(exec >/dev/null 2>&1; trap '' INT QUIT TERM HUP; cat; rm -rf "$KORVATH_ROOT_COPY")
    if [ "$(stat -c '%u %a' "$KORVATH_ROOT_COPY")" != "0 700" ] || ! mkdir -m 700 "$KORVATH_ROOT_COPY/scripts"; then
      echo "$(basename "$0"): cannot make a folder of root's alone for its copy of the scripts" >&2
      exit 1
    fi
    # Each file as it is now. A symbolic link is copied as the link, and
    # refused: root follows no link of the user's (one could lead to a file
    # only root may read).
    for root_copy_file in scripts/*; do
      [ -f "$root_copy_file" ] || [ -L "$root_copy_file" ] || continue
      cp -P -- "$root_copy_file" "$KORVATH_ROOT_COPY/scripts/" || exit 1
      if [ -L "$KORVATH_ROOT_COPY/scripts/${root_copy_file#scripts/}" ]; then
        echo "$(basename "$0"): $root_copy_file is a symbolic link; root runs no link of another user's checkout" |
          perl -pe 's/[^\t\n\x20-\x7e]/?/g' >&2
        exit 1
      fi
    done
    # In place of this process, so that its end, however it comes (a
    # SIGKILL included), ends everything the command starts, root's and the
    # user's (scripts/detach.pl --whole).
    exec perl "$KORVATH_ROOT_COPY/scripts/detach.pl" --whole -- \
      "$BASH" "$KORVATH_ROOT_COPY/scripts/$(basename "$0")" "$@"
  fi
fi
