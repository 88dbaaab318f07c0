#!/usr/bin/env bash
# The README's install as root, word for word (the block between its marker
# lines, with this test's prefix in place of /usr/local), from a build of root's
# own, under root's strict umask (077), and then the README's removal:
# - where it can install: it ends with status 0; root's list of what it
#   installed is root's file, that no one else may write, naming every file
#   installed and nothing else; every folder and file it made is readable
#   by every user; the removal takes away every file installed and its
#   folders, and leaves a file of root's put in lib/korvath, with its
#   folder;
# - where a file stands where a folder of the install must go (bin/, which
#   it makes after lib/korvath): its status is not 0, it says why, what it
#   made (lib/korvath, its folder and files) is readable by every user, and
#   it copies no list, though the build folder keeps the earlier install's.
# A small project stands for the program: a few files (one with a blank in
# its name) installed into lib/korvath, a folder below it, and bin/.
#   tests/scripts/install_list_test.sh SOURCE_DIR    (as root)
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root: root's install; skipped"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-install-list.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"

# The README's lines: root's install (the block between the marker lines
# <!-- install-as-root --> and <!-- /install-as-root -->) and the removal
# (the first block under its heading), with this test's prefix in place of
# /usr/local.
prefix="$work/prefix"
readme_block() {
  awk -v want="$1" '/^##+ / || /^<!-- \/?install-as-root -->$/ { inside = ($0 == want) }
    inside && /^```/ { if (open) exit; open = 1; next }
    inside && open' "$src/README.md" | sed "s|/usr/local|$prefix|g"
}
install_lines=$(readme_block '<!-- install-as-root -->')
removal_lines=$(readme_block '### Removing it')
if [ -z "$install_lines" ] || [ -z "$removal_lines" ]; then
  echo "FAILED: README.md: no install or removal lines"
  exit 1
fi

mkdir -p "$work/project"
echo a >"$work/project/a.txt"
echo b >"$work/project/with blank.txt"
echo c >"$work/project/c.txt"
printf '#!/bin/sh\n' >"$work/project/korvath"
cat >"$work/project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(installlist NONE)
install(FILES a.txt "with blank.txt" DESTINATION lib/korvath)
install(FILES c.txt DESTINATION lib/korvath/inside)
install(PROGRAMS korvath DESTINATION bin)
EOF
cmake -S "$work/project" -B "$work/project/build-release" >"$work/setup.log" 2>&1 ||
  { cat "$work/setup.log"; echo "FAILED: the configure"; exit 1; }

failures=0
expect() {
  if eval "$2"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}
# What under the prefix some user may not read (a folder they may not
# enter and list, a file they may not read).
closed() { find "$prefix" \( \( -type d ! -perm -a=rx \) -o \( -type f ! -perm -a=r \) \) -printf '%m %p\n'; }
list="$prefix/lib/korvath/install_manifest.txt"
install_as_root() {
  rc=0
  (cd "$work/project" && umask 077 && bash -c "$install_lines") >"$work/install.log" 2>&1 || rc=$?
}

# Where it can install.
mkdir -m 755 "$prefix"
install_as_root
installed=$(find "$prefix" -type f ! -path "$list" | sort)
expect "the install ends with status 0" "[ $rc -eq 0 ] && [ \$(echo '$installed' | wc -l) -eq 4 ]"
expect "root's list is a file of root's that no one else may write" \
  "[ -f '$list' ] && [ ! -L '$list' ] && [ \"\$(stat -c %u '$list')\" -eq 0 ] && [ \$((8#\$(stat -c %a '$list') & 022)) -eq 0 ]"
expect "root's list names every file installed, and nothing else" "[ \"\$(sort '$list')\" = '$installed' ]"
expect "under umask 077, every folder and file it made is readable by every user" "[ -z \"\$(closed)\" ]"
echo "root's own" >"$prefix/lib/korvath/parm.txt"
rc=0
bash -c "$removal_lines" >"$work/removal.log" 2>&1 || rc=$?
expect "the removal takes away every file installed, and its folders" \
  "[ $rc -eq 0 ] && [ -z \"\$(find '$prefix' -mindepth 1 ! -path '$prefix/bin' ! -path '$prefix/lib' \
     ! -path '$prefix/lib/korvath' ! -path '$prefix/lib/korvath/parm.txt')\" ]"
expect "the removal leaves a file of root's in lib/korvath, with its folder" "[ -f '$prefix/lib/korvath/parm.txt' ]"
[ "$failures" -eq 0 ] || sed 's/^/  /' "$work/install.log" "$work/removal.log"

# Where a file stands where bin/ must go (made after lib/korvath), and the
# build folder keeps the list of the install above.
rm -rf "$prefix"
mkdir -m 755 "$prefix"
echo "a file of root's" >"$prefix/bin"
install_as_root
expect "an install that fails: its status is not 0" "[ $rc -ne 0 ]"
expect "an install that fails: it says why" "grep -q 'CMake Error' '$work/install.log' && grep -qF '$prefix/bin' '$work/install.log'"
expect "an install that fails: what it made is readable by every user" \
  "[ -z \"\$(closed)\" ] && [ -f '$prefix/lib/korvath/inside/c.txt' ]"
expect "an install that fails: it copies no list, not even the earlier install's" \
  "[ ! -e '$list' ] && grep -qx \"a file of root's\" '$prefix/bin'"
echo "the failed install's output:"
sed 's/^/  /' "$work/install.log"
if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
