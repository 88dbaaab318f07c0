#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test (windows
# offscreen). JOBS sets the number of parallel build jobs and tests
# (default: the number of cores). Run by root, only in a tree that only
# root can change (scripts/root-tree.sh), the tests run as the user nobody
# and those labelled root as root (scripts/run-suite.sh).
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
bash scripts/build.sh test
export QT_QPA_PLATFORM=offscreen
bash scripts/run-suite.sh build --parallel "${JOBS:-$(nproc)}" --timeout 300
