#!/usr/bin/env bash
# Runs a command in this checkout as the checkout's owner:
#   scripts/as-tree-owner.sh [--quiet] [--pass NAME]... COMMAND [ARGS...]
# Where root runs it in a checkout that is another user's (a clone that user
# made, and maybe built; or one of root's whose build/, or a folder above
# it, is that user's: whose it is, root's command decided as it started,
# scripts/root-reads-first.sh), the command runs as that user, with the user's
# groups, HOME, USER and LOGNAME, so that what it writes (build/ and all in
# it) is the owner's, as if the owner had run it: the tree never changes
# owner. It runs away from root's terminal, with a named set of root's
# environment variables and nothing else of root's (scripts/as-user.sh):
# the user's build and programs could otherwise type into root's shell or
# read what it holds. Anyone else, and root in a checkout of its own, runs
# the command as itself. --quiet leaves out the line that says as whom;
# --pass NAME passes the variable NAME of the caller's environment on to
# the user's command as well (scripts/as-user.sh: its value stands on no
# command line).
# A build/ that holds a file of someone else (left by a build as root
# before) is refused, with how to give it back, rather than failing half way.
set -euo pipefail
. "$(dirname "$0")/root-reads-first.sh"
quiet=""
pass=()
while true; do
  case ${1:-} in
    --quiet) quiet=1 ;;
    --pass) pass+=("$2"); shift ;;
    *) break ;;
  esac
  shift
done
owner=${tree_owner:-0}
if [ "$(id -u)" -ne 0 ] || [ "$owner" -eq 0 ]; then
  exec "$@"
fi
# Root's messages show the checkout's path, which its owner named, as text,
# as the owner's output is shown (scripts/detach.pl).
say() { echo "$(basename "$0"): $*" | perl "$scripts/detach.pl" --filter >&2; }
if ! name=$(id -nu "$owner" 2>/dev/null); then
  say "$(pwd) is user id $owner's, which has no name here; build it as that user."
  exit 1
fi
if [ -d build ]; then
  # Looked for as the owner: root reads nothing of the owner's tree.
  other=$(bash "$scripts/as-user.sh" "$name" -- find build ! -user "$owner" -print -quit 2>/dev/null || true)
  if [ -n "$other" ]; then
    say "$(pwd) is $name's, but $other in it is $(stat -c %U "$other")'s" \
        "(a build as another user left it). Give it back before building: chown -R $name: $(pwd)/build"
    exit 1
  fi
fi
[ -n "$quiet" ] || say "$(pwd) is $name's; running as $name, so that the tree stays $name's"
exec bash "$scripts/as-user.sh" "$name" "${pass[@]}" -- "$@"
