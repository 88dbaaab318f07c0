#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those. Runs as
# root or through sudo.
#   scripts/deps.sh [run|test] [more packages...]
#     run    what building and starting the program needs
#     test   that, and what the tests, the benchmarks and the private print
#            scheduler need (the default)
# Packages named after the profile are added (the screenshot scripts add
# the screen grabber, the sanitizer build clang).
set -euo pipefail
profile=test
case "${1:-}" in
  run|test) profile=$1; shift ;;
esac
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libcups2-dev
  fonts-dejavu-core fonts-liberation2
)
if [ "$profile" = test ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    poppler-utils xvfb xauth python3
    cups cups-client
  )
fi
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
