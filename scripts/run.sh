#!/usr/bin/env bash
# Installs what is missing, builds the program and its data (not the tests:
# scripts/test.sh builds those), and starts The Korvath. JOBS sets the
# number of parallel build jobs. The build's output goes to
# build/run-build.log, and one line shows how far it is; its last lines
# are shown when it fails. A build refused before it starts says why
# itself, and no earlier build's log is shown for it.
# Root runs it only in a tree that only root can change
# (scripts/root-tree.sh).
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
# The packages first, in the open: installing them may ask for a password.
bash scripts/deps.sh run
log="$(pwd)/build/run-build.log"
echo "run.sh: building the program, its catalogues, record sheet pictures and sample database into build/" \
  "(a first build takes about 50 minutes on a busy machine, a few minutes on a quiet one of 8 cores;" \
  "its output: $log)"
# The build empties the log as it starts: a log that is still the one it
# was is an earlier build's.
log_identity() { stat -c '%d:%i %y %s' "$log" 2>/dev/null || echo none; }
before=$(log_identity)
if ! bash scripts/build.sh run --log "$log"; then
  if [ "$(log_identity)" = "$before" ]; then
    echo "run.sh: the build did not start (the reason is above)" >&2
  else
    echo "run.sh: the build failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
  fi
  exit 1
fi
echo "run.sh: starting build/bin/korvath"
exec build/bin/korvath "$@"
