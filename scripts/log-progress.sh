#!/usr/bin/env bash
# Copies what a build prints to its log, each line as it comes:
#   COMMAND 2>&1 | scripts/log-progress.sh LOG [--progress]
# LOG is emptied first, so that it holds this build's output alone, byte
# for byte. With --progress (build.sh gives it on a terminal), the last
# step count (ninja's "[12/345]", make's "[ 40%]") is written over itself
# on one line of standard error, also as each line comes.
# Bash reads a pipe without a buffer of its own, so no line waits for the
# ones after it (an awk such as Debian's mawk fills a buffer of several
# KiB from a pipe before it looks at the first line).
# Root runs it only in a tree that only root can change
# (scripts/root-tree.sh); LOG is named from where it was started.
set -uo pipefail
here=$PWD
. "$(dirname "$0")/root-tree.sh" || exit 1
cd "$here" || exit 1
[ $# -ge 1 ] && [ $# -le 2 ] && { [ $# -eq 1 ] || [ "$2" = --progress ]; } ||
  { echo "usage: $0 LOG [--progress]" >&2; exit 2; }
log=$1
progress=${2:-}
exec 3>"$log" || exit 1
shown=""
step='^\[ *[0-9]+(/[0-9]+|%)\]'
while true; do
  nl=$'\n'
  if ! IFS= read -r line; then
    [ -n "$line" ] || break
    nl="" # the last line had no line end
  fi
  printf '%s%s' "$line" "$nl" >&3 || { echo "log-progress: cannot write $log" >&2; exit 1; }
  if [ -n "$progress" ] && [[ $line =~ $step ]]; then
    printf '\r  %s' "${BASH_REMATCH[0]}" >&2
    shown=1
  fi
  [ -n "$nl" ] || break
done
[ -z "$shown" ] || printf '\n' >&2
