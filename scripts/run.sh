#!/usr/bin/env bash
# Installs what is missing, builds the program and its data (not the tests:
# scripts/test.sh builds those), and starts The Korvath. JOBS sets the
# number of parallel build jobs. The build's output goes to
# build/run-build.log; its last lines are shown when it fails.
set -euo pipefail
cd "$(dirname "$0")/.."
# The packages first, in the open: installing them may ask for a password.
bash scripts/deps.sh run
mkdir -p build
log="$(pwd)/build/run-build.log"
echo "run.sh: building the program, its catalogues, record sheet pictures and sample database into build/" \
     "(the first build takes a few minutes; its output: $log)"
if ! bash scripts/build.sh run >"$log" 2>&1; then
  echo "run.sh: the build failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
echo "run.sh: starting build/bin/korvath"
exec build/bin/korvath "$@"
