#!/usr/bin/env bash
# Runs a command as an unprivileged user, for root (scripts/run-suite.sh
# runs the tests so):
#   scripts/as-user.sh USER [NAME...] -- COMMAND [ARGS...]
# The command runs as USER with USER's group and no supplementary groups,
# away from root's terminal (scripts/detach.pl): in a session of its own
# with no controlling terminal, standard input /dev/null, and its output
# shown as text through root's side, so that nothing that reaches USER's
# processes (any other program that runs as USER) can type into root's
# session or read from it.
#
# Of root's environment it gets only the variables named below, where root
# has them; HOME (USER's home), USER and LOGNAME are USER's; and the
# variables NAME... of the caller's environment, with the caller's values
# (a HOME named so replaces USER's). No value stands on a command line,
# where every user could read it: scripts/detach.pl takes them from its
# own environment. Never root's terminal (TERM: it has none), display,
# session bus, settings folders (XDG_*), temporary folder, or anything
# else of root's. The variables it passes:
#   PATH, TZ, and the locale (LANG, LANGUAGE, LC_*)
#   JOBS, CI, and this project's own settings (KORVATH_*)
#   the build's: CC, CXX, CFLAGS, CXXFLAGS, CPPFLAGS, LDFLAGS,
#     CMAKE_GENERATOR, CMAKE_BUILD_PARALLEL_LEVEL, and the compiler cache's
#     (CCACHE_*), but for its remote storage (CCACHE_REMOTE_STORAGE, and
#     CCACHE_SECONDARY_STORAGE as it was called before), whose addresses
#     may hold root's password
#   the tests': CTEST_OUTPUT_ON_FAILURE, CTEST_PARALLEL_LEVEL, and the
#     sanitizers' options (ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS)
#   Qt's: QT_QPA_PLATFORM (offscreen, say), QT_SCALE_FACTOR,
#     QT_SCREEN_SCALE_FACTORS, QT_ENABLE_HIGHDPI_SCALING, QT_FONT_DPI,
#     QT_LOGGING_RULES, QT_DEBUG_PLUGINS
set -euo pipefail
# (Where the caller is, the command runs.)
here=$PWD
. "$(dirname "$0")/root-tree.sh"
cd "$here"
usage() {
  echo "usage: $0 USER [NAME...] -- COMMAND [ARGS...]" >&2
  exit 2
}
[ $# -ge 3 ] || usage
user=$1
shift
names=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  [[ $1 =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || usage
  names+=("$1")
  shift
done
[ $# -ge 2 ] || usage
shift
[ "$(id -u)" -eq 0 ] || { echo "$(basename "$0"): only root runs commands as another user" >&2; exit 1; }
uid=$(id -u "$user")
gid=$(id -g "$user")
home=$(getent passwd "$user" | cut -d: -f6)
passed=()
while IFS= read -r name; do
  case $name in
    CCACHE_REMOTE_STORAGE | CCACHE_SECONDARY_STORAGE) ;;
    PATH | TZ | LANG | LANGUAGE | LC_* | JOBS | CI | KORVATH_* | \
      CC | CXX | CFLAGS | CXXFLAGS | CPPFLAGS | LDFLAGS | CMAKE_GENERATOR | CMAKE_BUILD_PARALLEL_LEVEL | CCACHE_* | \
      CTEST_OUTPUT_ON_FAILURE | CTEST_PARALLEL_LEVEL | ASAN_OPTIONS | UBSAN_OPTIONS | LSAN_OPTIONS | \
      QT_QPA_PLATFORM | QT_SCALE_FACTOR | QT_SCREEN_SCALE_FACTORS | QT_ENABLE_HIGHDPI_SCALING | QT_FONT_DPI | \
      QT_LOGGING_RULES | QT_DEBUG_PLUGINS)
      passed+=("$name") ;;
  esac
done < <(compgen -e)
for name in HOME USER LOGNAME; do
  [[ " ${names[*]} " == *" $name "* ]] && continue
  case $name in
    HOME) export HOME="${home:-/}" ;;
    *) export "$name=$user" ;;
  esac
  passed+=("$name")
done
passed+=("${names[@]}")
# The command's environment is made before setpriv takes the user's
# identity, so that no process of the user's ever holds root's.
exec perl "$(dirname "$0")/detach.pl" --env "$(IFS=,; echo "${passed[*]}")" -- \
  "$(command -v setpriv)" --reuid="$uid" --regid="$gid" --clear-groups -- "$@"
