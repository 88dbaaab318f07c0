#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (windows offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The print tests talk to a private CUPS scheduler; run as root, the tests
# run as an unprivileged user (scripts/run-suite.sh).
bash scripts/run-suite.sh build --parallel "$(nproc)" --timeout 300
