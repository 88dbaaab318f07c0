#!/usr/bin/env bash
# The README's install as root from a build another user made (that user
# configures and builds, root runs only the install lines of "Installing"),
# and then the README's removal, where the user has made the build's list
# of what it installed (install_manifest.txt) a symbolic link: to a file of
# the user's, to which the user adds a line naming a file of root's once
# the install is done, and to a file only root may read. The list the
# removal reads must be root's own, a file in root's folder that the user
# can neither change nor lead elsewhere; the install writes nothing
# through the user's link; the build folder keeps nothing of root's; the
# removal takes away every file installed and nothing else (root's files
# stay).
# A small project stands for the program: a few files (one with a blank in
# its name) installed into lib/korvath, a folder below it, and bin/.
#   tests/scripts/install_list_test.sh SOURCE_DIR    (as root)
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
if [ "$(id -u)" -ne 0 ]; then
  echo "needs root: root's install from another user's build; skipped"
  exit 77
fi
owner=${KORVATH_OWNER_USER:-daemon}
ogroup=$(id -gn "$owner")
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

failures=0
expect() {
  if eval "$2"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}
# Each case: "what the user's link leads to | where".
while IFS='|' read -r what target; do
  rm -rf "$work/build" "$work/project" "$prefix" "$work/root-only" "$work/users"
  mkdir -m 755 "$prefix" "$work/users"
  mkdir -m 700 "$work/root-only"
  echo "root's own" >"$work/root-only/secret"
  echo "root's own" >"$work/root-only/kept"
  chmod 600 "$work/root-only/secret" "$work/root-only/kept"
  : >"$work/users/list"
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
  chown -R "$owner:$ogroup" "$work/project" "$work/users"
  # The user's configure and build, and the user's link.
  runuser -u "$owner" -- cmake -S "$work/project" -B "$work/project/build-release" >"$work/setup.log" 2>&1 ||
    { cat "$work/setup.log"; echo "FAILED: the user's configure"; exit 1; }
  runuser -u "$owner" -- ln -s "$target" "$work/project/build-release/install_manifest.txt"
  secret_before=$(stat -c '%i %s %Y' "$work/root-only/secret")
  rc=0
  (cd "$work/project" && bash -c "$install_lines") >"$work/install.log" 2>&1 || rc=$?
  list="$prefix/lib/korvath/install_manifest.txt"
  # Once the install is done, the user adds to whatever the list may be.
  runuser -u "$owner" -- sh -c "echo '$work/root-only/kept' >>'$work/users/list'" 2>/dev/null || true
  runuser -u "$owner" -- sh -c "echo '$work/root-only/kept' >>'$list'" 2>/dev/null || true
  installed=$(find "$prefix" -type f ! -path "$list" | sort)
  expect "$what: the install ends well" "[ $rc -eq 0 ] && [ \$(echo '$installed' | wc -l) -eq 4 ]"
  expect "$what: the file only root may read is as it was" \
    "[ \"\$(stat -c '%i %s %Y' '$work/root-only/secret')\" = '$secret_before' ] && grep -qx \"root's own\" '$work/root-only/secret'"
  expect "$what: root's list is a file of root's, in root's folder, that no one else may write" \
    "[ -f '$list' ] && [ ! -L '$list' ] && [ \"\$(stat -c %u '$list')\" -eq 0 ] && [ \$((8#\$(stat -c %a '$list') & 022)) -eq 0 ]"
  expect "$what: root's list names every file installed, and nothing else" "[ \"\$(sort '$list')\" = '$installed' ]"
  expect "$what: the build folder keeps nothing of root's" \
    "[ -z \"\$(find '$work/project/build-release' ! -user '$owner' -print -quit)\" ]"
  rc=0
  bash -c "$removal_lines" >"$work/removal.log" 2>&1 || rc=$?
  expect "$what: the removal takes away every file installed" \
    "[ -z \"\$(find '$prefix' -mindepth 1 ! -path '$prefix/bin' ! -path '$prefix/lib' ! -path '$prefix/share')\" ]"
  expect "$what: the removal leaves root's files" "[ -f '$work/root-only/kept' ] && [ -f '$work/root-only/secret' ]"
  if [ "$failures" -ne 0 ]; then
    echo "the install's output, and the removal's:"
    sed 's/^/  /' "$work/install.log" "$work/removal.log"
  fi
done <<CASES
a file of the user's|$work/users/list
a file only root may read|$work/root-only/secret
CASES
if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "every check passed"
