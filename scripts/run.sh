#!/usr/bin/env bash
# Installs what is missing, builds the program and its data (not the tests:
# scripts/test.sh builds those), and starts The Korvath. JOBS sets the
# number of parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh run
exec build/bin/korvath "$@"
