#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test (windows
# offscreen). JOBS sets the number of parallel build jobs and tests
# (default: the number of cores).
set -euo pipefail
. "$(dirname "$0")/root-reads-first.sh"
bash "$scripts/build.sh" test
export QT_QPA_PLATFORM=offscreen
# The print tests talk to a private CUPS scheduler; run as root, the tests
# run as an unprivileged user (scripts/run-suite.sh).
bash "$scripts/run-suite.sh" build --parallel "${JOBS:-$(nproc)}" --timeout 300
