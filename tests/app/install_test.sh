#!/usr/bin/env bash
# An installed copy in a read-only prefix, started by an unprivileged user
# on the offscreen platform: it finds its catalogues, pictures and sample
# database under share/korvath, shows its main window and opens the default
# database it made from the sample in the user's data folder, with its log
# in the user's state folder, no error logged and nothing written under the
# prefix. Where Xvfb and xwininfo are at hand, a second start is watched on
# a virtual display: one window, the main window, titled with that database.
# Run as root, the program runs as the user nobody, and the install runs
# as the build tree's owner: it writes its list of what it installed
# (install_manifest.txt) into the tree, which must stay its owner's (root
# runs this test in a clone of another user's too).
#
#   install_test.sh <cmake> <build dir>
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

prefix=$work/prefix
install_as=()
build_uid=$(stat -c %u "$build")
if [ "$(id -u)" -eq 0 ] && [ "$build_uid" -ne 0 ]; then
  build_gid=$(stat -c %g "$build")
  chmod 755 "$work"
  mkdir "$prefix"
  chown "$build_uid:$build_gid" "$prefix"
  install_as=(setpriv --reuid="$build_uid" --regid="$build_gid" --clear-groups -- env HOME="$prefix")
fi
(cd "$work" && "${install_as[@]}" "$cmake" --install "$build" --prefix "$prefix") >"$work/install.out" 2>&1 ||
  { cat "$work/install.out"; fail "the install failed"; }
[ -x "$prefix/bin/korvath" ] || fail "no bin/korvath"
for f in share/korvath/weapons.bin share/korvath/armorloc.bin share/korvath/intloc.bin share/korvath/convdata.bin \
         share/korvath/krp/ad002.krp share/korvath/sample/Korvath.KRD share/applications/korvath.desktop; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/share/korvath/Korvath.KRD" ] || fail "a default database was installed"
chmod -R a-w "$prefix"

home=$work/home
mkdir "$home"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$work"
  chown nobody "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
run_env=(env -i HOME="$home" TMPDIR="$home" PATH=/usr/bin:/bin LANG=C.UTF-8)
database=$home/.local/share/korvath/Korvath.KRD
log=$home/.local/state/korvath/Korvath.Log
touch "$work/stamp"
sleep 1

"${as_user[@]}" "${run_env[@]}" QT_QPA_PLATFORM=offscreen "$prefix/bin/korvath" >"$work/out" 2>&1 &
pid=$!
# The default database is made after the main window is shown, just before
# it is opened.
for _ in $(seq 600); do
  [ -f "$database" ] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/out"; fail "the program ended at start-up"; }
  sleep 0.1
done
[ -f "$database" ] || fail "no default database in the user's data folder after 60 s"
sleep 2
kill -0 "$pid" 2>/dev/null || { cat "$work/out"; fail "the program ended after start-up"; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

cmp "$prefix/share/korvath/sample/Korvath.KRD" "$database" || fail "the default database is not the sample"
[ -f "$log" ] || fail "no log in the user's state folder"
head -c 40 "$log" | grep -q "^Logging initialized for The Korvath v" || fail "the log has no header"
[ "$(wc -l <"$log")" -eq 1 ] || { cat "$log"; fail "something was logged at start-up"; }
written=$(find "$prefix" -newer "$work/stamp")
[ -z "$written" ] || fail "written under the prefix: $written"

if command -v xvfb-run >/dev/null && command -v xwininfo >/dev/null; then
  "${as_user[@]}" "${run_env[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
    "$1" & p=$!
    for i in $(seq 600); do
      xwininfo -root -children | grep -q "\"The Korvath 3.0 - " && break
      sleep 0.1
    done
    sleep 2
    xwininfo -root -children | grep -o "^ *0x[0-9a-f]* \"[^\"]*\"" | sed "s/^ *0x[0-9a-f]* //"
    kill $p' sh "$prefix/bin/korvath" >"$work/windows" 2>"$work/xerr" || true
  expected="\"The Korvath 3.0 - $database\""
  # Qt's own hidden windows ("korvath", "Qt Selection Owner for korvath")
  # aside.
  [ "$(grep -v -e '^"korvath"$' -e '^"Qt Selection Owner for korvath"$' "$work/windows")" = "$expected" ] ||
    { cat "$work/windows" "$work/xerr"; fail "the windows shown are not the main window alone, titled $expected"; }
fi
echo "install test: passed"
