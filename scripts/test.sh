#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (windows offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The print tests talk to a private CUPS scheduler (scripts/with-cups.sh).
bash scripts/with-cups.sh ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300
