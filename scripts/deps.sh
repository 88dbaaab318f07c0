#!/usr/bin/env bash
# Installs the Debian packages that are missing, and only those. Runs as
# root or through sudo; where neither is at hand it names the packages
# missing and the command that installs them as root, and fails.
#   scripts/deps.sh [run|test] [more packages...]
#     run    what building and starting the program needs
#     test   that, and what the tests, the benchmarks and the private print
#            scheduler need (the default; losetup and mkfs.ext2 for the
#            writer's test on a failing disk, run as root; bindfs for the
#            writer's test of a refusal behind another user's FUSE mount,
#            run as root; the X test extension's headers and openbox for the
#            window tests on a virtual X server; acl (setfacl, getfacl) for root's tests of
#            checkouts that an access list lets others write)
# Packages named after the profile are added (the screenshot scripts add
# the screen grabber, the sanitizer build clang). Root runs it only in a
# tree that only root can change (scripts/root-tree.sh), as the first step
# of a build there.
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
profile=test
case "${1:-}" in
  run|test) profile=$1; shift ;;
esac
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libcups2-dev
  fonts-dejavu-core fonts-liberation2
)
if [ "$profile" = test ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev
    poppler-utils xvfb xauth python3 libxcb-xtest0-dev openbox
    cups cups-client
    mount e2fsprogs bindfs acl
  )
fi
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "deps.sh: these packages are missing: ${missing[*]}" >&2
    echo "deps.sh: there is no sudo here to install them; as root (su -, for example), run:" >&2
    echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "deps.sh: then run this again." >&2
    exit 1
  fi
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
