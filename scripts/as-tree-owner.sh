#!/usr/bin/env bash
# Runs a command in this checkout as the checkout's owner:
#   scripts/as-tree-owner.sh [--quiet] COMMAND [ARGS...]
# Where root runs it in a checkout that another user owns (a clone that user
# made, and maybe built), the command runs as that user, with the user's
# groups, HOME, USER and LOGNAME, so that what it writes (build/ and all in
# it) is the owner's, as if the owner had run it: the tree never changes
# owner. It runs away from root's terminal, with a named set of root's
# environment variables and nothing else of root's (scripts/as-user.sh):
# the user's build and programs could otherwise type into root's shell or
# read what it holds. Anyone else, and root in a checkout of its own, runs
# the command as itself. --quiet leaves out the line that says as whom.
# A build/ that holds a file of someone else (left by a build as root
# before) is refused, with how to give it back, rather than failing half way.
set -euo pipefail
cd "$(dirname "$0")/.."
quiet=""
if [ "${1:-}" = --quiet ]; then
  quiet=1
  shift
fi
owner=$(stat -c %u .)
if [ "$(id -u)" -ne 0 ] || [ "$owner" -eq 0 ]; then
  exec "$@"
fi
if ! name=$(id -nu "$owner" 2>/dev/null); then
  echo "$(basename "$0"): $(pwd) belongs to user id $owner, which has no name here;" \
       "build it as that user, or make it root's (chown -R root: $(pwd))." >&2
  exit 1
fi
if [ -d build ]; then
  other=$(find build ! -user "$owner" -print -quit 2>/dev/null || true)
  if [ -n "$other" ]; then
    echo "$(basename "$0"): $(pwd) belongs to $name, but $other in it is $(stat -c %U "$other")'s" \
         "(a build as another user left it). Give it back before building: chown -R $name: $(pwd)/build" >&2
    exit 1
  fi
fi
[ -n "$quiet" ] || echo "$(basename "$0"): $(pwd) belongs to $name; running as $name, so that the tree stays $name's" >&2
exec bash scripts/as-user.sh "$name" -- "$@"
