#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test (windows
# offscreen). JOBS sets the number of parallel build jobs and tests
# (default: the number of cores).
# Run by root in a checkout that another user owns, it builds as that user,
# runs these scripts from a copy of its own (scripts/root-reads-first.sh),
# and runs the tests labelled root, which that user's build made, only
# with KORVATH_ROOT_TESTS naming that user (scripts/run-suite.sh).
set -euo pipefail
. "$(dirname "$0")/root-reads-first.sh"
bash "$scripts/build.sh" test
export QT_QPA_PLATFORM=offscreen
# The print tests talk to a private CUPS scheduler; run as root, the tests
# run as an unprivileged user (scripts/run-suite.sh).
bash "$scripts/run-suite.sh" build --parallel "${JOBS:-$(nproc)}" --timeout 300
