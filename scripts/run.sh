#!/usr/bin/env bash
# Installs what is missing, builds the program and its data (not the tests:
# scripts/test.sh builds those), and starts The Korvath. JOBS sets the
# number of parallel build jobs. The build's output goes to
# build/run-build.log, and one line shows how far it is; its last lines
# are shown when it fails. Run by root in a checkout that another user
# owns, it builds as that user (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# The packages first, in the open: installing them may ask for a password.
bash scripts/deps.sh run
log="$(pwd)/build/run-build.log"
echo "run.sh: building the program, its catalogues, record sheet pictures and sample database into build/" \
     "(the first build takes a few minutes; its output: $log)"
if ! bash scripts/build.sh run --log "$log"; then
  echo "run.sh: the build failed; the end of $log:" >&2
  [ ! -f "$log" ] || tail -n 30 "$log" >&2
  exit 1
fi
echo "run.sh: starting build/bin/korvath"
exec build/bin/korvath "$@"
