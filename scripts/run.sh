#!/usr/bin/env bash
# Installs what is missing, builds the program and its data (not the tests:
# scripts/test.sh builds those), and starts The Korvath. JOBS sets the
# number of parallel build jobs. The build's output goes to
# build/run-build.log, and one line shows how far it is; its last lines
# are shown when it fails. A build refused before it starts says why
# itself, and no earlier build's log is shown for it.
#
# Run by root in a checkout that is another user's (a clone of theirs, or
# one of root's whose build/ or a folder above it is theirs), it builds as
# that user (scripts/build.sh) and starts the program as that user too, so
# that the database and log it writes beside itself in build/bin stay that
# user's;
# both run away from root's terminal and with a named set of root's
# environment variables alone (scripts/as-tree-owner.sh), and the end of a
# failed build's log is read as that user and shown as text. The program
# then gets only a display that is that user's own: an X display whose key
# (XAUTHORITY) is that user's file, as under sudo in the user's own
# session, or a Wayland socket of that user's. Root's own display is not
# handed over, as its key would let the user's programs see and type into
# root's windows for as long as the display runs: with no display of the
# user's, or no display at all (a text console, ssh without X), and no
# offscreen platform asked for, it says so and names the command the user
# runs instead.
# Root there runs these scripts from a copy of its own, made before
# anything runs as that user (scripts/root-reads-first.sh): nothing the
# user's build writes runs as root.
set -euo pipefail
. "$(dirname "$0")/root-reads-first.sh"
# Its messages show the checkout's path, which may be another user's
# naming, as text, as that user's output is shown (scripts/detach.pl).
say() { echo "run.sh: $*" | perl "$scripts/detach.pl" --filter; }
# The packages first, in the open: installing them may ask for a password.
bash "$scripts/deps.sh" run
log="$(pwd)/build/run-build.log"
say "building the program, its catalogues, record sheet pictures and sample database into build/" \
    "(the first build takes a few minutes; its output: $log)"
# The build empties the log as it starts: a log that is still the one it
# was is an earlier build's.
log_identity() { stat -c '%d:%i %y %s' "$log" 2>/dev/null || echo none; }
before=$(log_identity)
if ! bash "$scripts/build.sh" run --log "$log"; then
  if [ "$(log_identity)" = "$before" ]; then
    say "the build did not start (the reason is above)" >&2
  else
    say "the build failed; the end of $log:" >&2
    bash "$scripts/as-tree-owner.sh" --quiet tail -n 30 "$log" >&2
  fi
  exit 1
fi

# (Whose the checkout is, root's command decided as it started:
# scripts/root-reads-first.sh.)
owner=${tree_owner:-0}
if [ "$(id -u)" -ne 0 ] || [ "$owner" -eq 0 ]; then
  echo "run.sh: starting build/bin/korvath"
  exec build/bin/korvath "$@"
fi

# Root in a checkout of another user's: the program runs as that user
# (scripts/as-tree-owner.sh), with that user's display if there is one.
name=$(id -nu "$owner" 2>/dev/null || echo "user id $owner")
owned_by_owner() { [ -e "$1" ] && [ "$(stat -L -c %u "$1")" -eq "$owner" ]; }
whose() { if [ -e "$1" ]; then echo "$(stat -L -c %U "$1")'s"; else echo "missing"; fi; }
keep=()    # the names of what the program gets of root's environment
usable=""  # a display of the user's is among it
refused=() # the displays that are not the user's, each with why
if [ -n "${DISPLAY:-}" ]; then
  key=${XAUTHORITY:-${HOME:-}/.Xauthority}
  if owned_by_owner "$key"; then
    export XAUTHORITY="$key"
    keep+=(DISPLAY XAUTHORITY)
    usable=1
  else
    refused+=("the X display $DISPLAY (its key $key: $(whose "$key"))")
  fi
fi
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  socket=$WAYLAND_DISPLAY
  case $socket in /*) ;; *) socket=${XDG_RUNTIME_DIR:-/run/user/0}/$socket ;; esac
  if owned_by_owner "$socket"; then
    export WAYLAND_DISPLAY="$socket"
    keep+=(WAYLAND_DISPLAY)
    usable=1
  else
    refused+=("the Wayland display $socket ($(whose "$socket"))")
  fi
fi
# The user's own session folder (and its message bus) where root was given
# it, as sudo in the user's session may; root's settings folders never.
if [ -n "${XDG_RUNTIME_DIR:-}" ] && owned_by_owner "$XDG_RUNTIME_DIR"; then
  keep+=(XDG_RUNTIME_DIR)
  [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || keep+=(DBUS_SESSION_BUS_ADDRESS)
fi
offscreen=""
case ${QT_QPA_PLATFORM:-} in offscreen* | minimal*) offscreen=1 ;; esac
if [ -z "$usable" ] && [ -z "$offscreen" ]; then
  if [ ${#refused[@]} -gt 0 ]; then
    why="started as $name, it would need ${refused[0]}, and handing $name that would let $name's programs see and type into root's windows"
  else
    why="started as $name, it would find no display at all here (neither DISPLAY nor WAYLAND_DISPLAY is set, as on a text console or over ssh without X) and end at once"
  fi
  say "not starting build/bin/korvath: this checkout is $name's. Started as root, the program would make" \
      "its database and log in build/bin root's; $why. The build is done; $name starts" \
      "the program in $name's own session: cd $(pwd) && ./scripts/run.sh" >&2
  exit 1
fi
say "starting build/bin/korvath as $name, who owns this checkout, so that its database and log stay $name's"
# (Root's other display and session variables never reach it, and the
# values of these stand on no command line: see scripts/as-user.sh.)
pass=()
for name in "${keep[@]}"; do pass+=(--pass "$name"); done
exec bash "$scripts/as-tree-owner.sh" "${pass[@]}" build/bin/korvath "$@"
