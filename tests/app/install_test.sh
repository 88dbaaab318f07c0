#!/usr/bin/env bash
# The installed copy, in one of two cases:
#
# read-only-prefix: an installed copy in a read-only prefix, started by an
# unprivileged user on the offscreen platform: it finds its catalogues,
# pictures and sample database under lib/korvath, shows its main window
# and opens the default database it made from the sample in the user's
# data folder, with its log in the user's state folder, no error logged
# and nothing written under the prefix. Where Xvfb and xwininfo are at
# hand, a second start is watched on a virtual display: one window, the
# main window, titled with that database. Run as root, the program runs as
# the user nobody.
#
# users-own: a user's own install into ~/.local, the folder that holds the
# user's own data and state folders, by the README's install lines for a
# user's own install; the program started once (offscreen),
# which makes the default database and the log there; then the README's
# removal, run as written with ~/.local in place of /usr/local: the
# default database and the log are still there, and no file the install
# put is left, nor any of its folders under lib/korvath.
#
# earlier-install: an install into ~/.local by an earlier version, which
# put the files it reads under ~/.local/share/korvath (the folder of the
# user's default database, which lies there), its list moved there as its
# README said; then the README's install of this version into ~/.local,
# which writes its own list there; then the README's removal of the
# earlier install: the user's database and log are as
# they were, no file of the earlier install is left, and every file this
# version's install put (bin/korvath and the desktop entry among them,
# which the earlier list names too) is still there.
#
# strict-umask: the read-only-prefix case with the install made under
# umask 077 (root's, say): every folder and file it puts is readable by
# everyone all the same, and the program starts for another user. Run as
# root, the folder lib/korvath is then made root's alone (0700), as an
# install that did not see to it left it, and the program, started as
# nobody, logs that it may not read that folder, naming it.
#
#   install_test.sh <cmake> <build dir> <source dir> read-only-prefix|users-own|earlier-install|strict-umask
set -euo pipefail
cmake=$1
build=$2
source=$3
case=$4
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

# Starts the program and ends it once it has made the default database $2
# and has run on for a while; $1... the command that starts it.
start_once() {
  local database=$1
  shift
  "$@" >"$work/out" 2>&1 &
  pid=$!
  # The default database is made after the main window is shown, just
  # before it is opened.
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
}

if [ "$case" = users-own ] || [ "$case" = earlier-install ]; then
  home=$work/home
  mkdir "$home"
  # The README's lines, from the section on installing: the user's own
  # install into ~/.local and the removal, each the first block under its
  # heading, with ~/.local in place of /usr/local, run from a folder where
  # build-release is this build.
  readme_block() {
    awk -v want="$1" '/^##+ / { inside = ($0 == want) }
      inside && /^```/ { if (open) exit; open = 1; next }
      inside && open' "$source/README.md" | sed 's|/usr/local|~/.local|g'
  }
  install_lines=$(readme_block '### For yourself, into ~/.local')
  removal_lines=$(readme_block '### Removing it')
  { [ -n "$install_lines" ] && [ -n "$removal_lines" ]; } || fail "README.md: no install or removal lines"
  ln -s "$build" "$work/build-release"
  user_env=(env -i HOME="$home" TMPDIR="$home" PATH="$(dirname "$cmake"):/usr/bin:/bin" LANG=C.UTF-8)
  run_lines() { (cd "$work" && "${user_env[@]}" bash -c "$1" "$work"); }
  database=$home/.local/share/korvath/Korvath.KRD
  log=$home/.local/state/korvath/Korvath.Log
  if [ "$case" = earlier-install ]; then
    earlier_lines=$(readme_block "### After an earlier version's install")
    [ -n "$earlier_lines" ] || fail "README.md: no removal of an earlier install"
    # The earlier version's install: the same files, those it reads under
    # share/korvath, with its list; the user's database and log, made by
    # that version, beside them.
    run_lines "$install_lines" >"$work/install.out" 2>&1 || { cat "$work/install.out"; fail "the install failed"; }
    run_lines 'set -e
      mkdir -p ~/.local/share ~/.local/state/korvath
      mv ~/.local/lib/korvath ~/.local/share/korvath
      rmdir ~/.local/lib
      sed -i "s|^$HOME/.local/lib/korvath/|$HOME/.local/share/korvath/|" ~/.local/share/korvath/install_manifest.txt
      cp ~/.local/share/korvath/sample/Korvath.KRD ~/.local/share/korvath/Korvath.KRD
      echo "the earlier version'"'"'s log" >~/.local/state/korvath/Korvath.Log' >"$work/earlier.out" 2>&1 ||
      { cat "$work/earlier.out"; fail "the earlier install could not be made"; }
    cp "$database" "$work/database.kept"
    cp "$log" "$work/log.kept"
    earlier_files=$(grep "/share/korvath/" "$home/.local/share/korvath/install_manifest.txt"; echo;
                    echo "$home/.local/share/korvath/install_manifest.txt")
    # This version's install, as the README says, and then its removal of
    # the earlier one.
    run_lines "$install_lines" >"$work/install.out" 2>&1 ||
      { cat "$work/install.out"; fail "the README's install into ~/.local failed: $install_lines"; }
    installed=$home/.local/lib/korvath/install_manifest.txt
    [ -f "$installed" ] || fail "the README's install left no list at $installed"
    cp "$installed" "$work/installed"
    run_lines "$earlier_lines" >"$work/removal.out" 2>&1 ||
      { cat "$work/removal.out"; fail "the README's removal of an earlier install failed: $earlier_lines"; }
    echo "install test: the files left in HOME after an earlier install, this version's and the earlier one's removal:"
    (cd "$home" && find . -type f ! -path './.local/lib/korvath/*' | sort | sed 's/^/  /')
    cmp -s "$work/database.kept" "$database" || fail "the user's default database $database is gone or changed"
    cmp -s "$work/log.kept" "$log" || fail "the user's log $log is gone or changed"
    # (The list ends without a line feed.)
    missing=$( (cat "$work/installed"; echo; echo "$installed") | while IFS= read -r f; do [ -z "$f" ] || [ -e "$f" ] || echo "$f"; done)
    [ -z "$missing" ] || fail "the removal of the earlier install took files of this version's: $missing"
    left=$(echo "$earlier_files" | while IFS= read -r f; do [ -z "$f" ] || [ ! -e "$f" ] || echo "$f"; done)
    [ -z "$left" ] || fail "files of the earlier install are left: $left"
    others=$(find "$home/.local/share/korvath" ! -path "$database" ! -path "$home/.local/share/korvath")
    [ -z "$others" ] || fail "more than the user's database is left in its folder: $others"
    echo "install test: passed"
    exit 0
  fi
  run_lines "$install_lines" >"$work/install.out" 2>&1 ||
    { cat "$work/install.out"; fail "the README's install into ~/.local failed: $install_lines"; }
  [ -x "$home/.local/bin/korvath" ] || fail "no ~/.local/bin/korvath"
  start_once "$database" "${user_env[@]}" QT_QPA_PLATFORM=offscreen "$home/.local/bin/korvath"
  [ -f "$log" ] || fail "no log in the user's state folder"
  cp "$database" "$work/database.kept"
  manifest=$(find "$home/.local" -name install_manifest.txt)
  [ -n "$manifest" ] || fail "the README's install left no list of what it installed under ~/.local"
  cp "$manifest" "$work/installed"
  grep -qx "$home/.local/bin/korvath" "$work/installed" || fail "the list names no bin/korvath: $(cat "$work/installed")"

  run_lines "$removal_lines" >"$work/removal.out" 2>&1 ||
    { cat "$work/removal.out"; fail "the README's removal from ~/.local failed: $removal_lines"; }
  echo "install test: the files left in HOME after the README's install into ~/.local, a start and its removal:"
  (cd "$home" && find . -type f | sort | sed 's/^/  /')
  [ -f "$database" ] || fail "the README's removal deleted the user's default database $database"
  cmp -s "$work/database.kept" "$database" || fail "the README's removal changed the user's default database"
  [ -f "$log" ] || fail "the README's removal deleted the user's log $log"
  # (The list ends without a line feed.)
  left=$( (cat "$work/installed"; echo; echo "$manifest") | while IFS= read -r f; do [ -z "$f" ] || [ ! -e "$f" ] || echo "$f"; done)
  [ -z "$left" ] || fail "the README's removal left installed files: $left"
  others=$(find "$home" -type f ! -path "$database" ! -path "$log")
  [ -z "$others" ] || fail "files other than the user's database and log are left: $others"
  [ ! -e "$home/.local/lib/korvath" ] || fail "the README's removal left the install's folder ~/.local/lib/korvath"
  echo "install test: passed"
  exit 0
fi
[ "$case" = read-only-prefix ] || [ "$case" = strict-umask ] || fail "no such case: $case"

prefix=$work/prefix
mkdir "$prefix"
install_umask=$(umask)
[ "$case" = read-only-prefix ] || install_umask=077
(cd "$work" && umask "$install_umask" && env HOME="$prefix" "$cmake" --install "$build" --prefix "$prefix") >"$work/install.out" 2>&1 ||
  { cat "$work/install.out"; fail "the install failed"; }
if [ "$case" = strict-umask ]; then
  closed=$(cd "$prefix" && find . \( \( -type d ! -perm -a=rx \) -o \( -type f ! -perm -a=r \) \) -printf '  %m %p\n')
  [ -z "$closed" ] || fail "installed under umask 077, not readable by everyone:
$closed"
fi
[ -x "$prefix/bin/korvath" ] || fail "no bin/korvath"
for f in lib/korvath/weapons.bin lib/korvath/armorloc.bin lib/korvath/intloc.bin lib/korvath/convdata.bin \
         lib/korvath/krp/ad002.krp lib/korvath/sample/Korvath.KRD share/applications/korvath.desktop; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/lib/korvath/Korvath.KRD" ] || fail "a default database was installed"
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

start_once "$database" "${as_user[@]}" "${run_env[@]}" QT_QPA_PLATFORM=offscreen "$prefix/bin/korvath"

cmp "$prefix/lib/korvath/sample/Korvath.KRD" "$database" || fail "the default database is not the sample"
[ -f "$log" ] || fail "no log in the user's state folder"
head -c 40 "$log" | grep -q "^Logging initialized for The Korvath v" || fail "the log has no header"
[ "$(wc -l <"$log")" -eq 1 ] || { cat "$log"; fail "something was logged at start-up"; }
written=$(find "$prefix" -newer "$work/stamp")
[ -z "$written" ] || fail "written under the prefix: $written"

if [ "$case" = strict-umask ] && [ "$(id -u)" -eq 0 ]; then
  # lib/korvath as an install under umask 077 left it before: nobody's
  # start says which folder it may not read.
  chmod 700 "$prefix/lib/korvath"
  told="'$prefix/lib/korvath' cannot be read: you may not read it."
  "${as_user[@]}" "${run_env[@]}" QT_QPA_PLATFORM=offscreen "$prefix/bin/korvath" >"$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    grep -qF "$told" "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  chmod 755 "$prefix/lib/korvath"
  grep -qF "$told" "$log" || { cat "$log" "$work/out"; fail "a start as nobody did not log: $told"; }
  echo "install test: logged: $(grep -F "$told" "$log")"
fi

if command -v Xvfb >/dev/null && command -v xauth >/dev/null && command -v xwininfo >/dev/null; then
  # A display that Xvfb picks itself (-displayfd: the first number free on
  # this machine, taken at once, where a number chosen beforehand may be
  # taken by another server meanwhile), with a key of its own.
  "${as_user[@]}" "${run_env[@]}" sh -c '
    key="$HOME/xkey"
    : >"$key"
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d " \n")
    xauth -q -f "$key" add :0 . "$cookie"
    Xvfb -displayfd 3 -nolisten tcp -auth "$key" -screen 0 1280x1024x24 3>"$HOME/xdisplay" 2>"$HOME/xvfb.log" &
    x=$!
    for i in $(seq 300); do [ -s "$HOME/xdisplay" ] && break; sleep 0.1; done
    [ -s "$HOME/xdisplay" ] || { cat "$HOME/xvfb.log" >&2; kill $x; exit 1; }
    export DISPLAY=:$(head -n 1 "$HOME/xdisplay") XAUTHORITY="$key"
    xauth -q add "$DISPLAY" . "$cookie"
    "$1" & p=$!
    for i in $(seq 600); do
      xwininfo -root -children | grep -q "\"The Korvath 3.0 - " && break
      sleep 0.1
    done
    sleep 2
    xwininfo -root -children | grep -o "^ *0x[0-9a-f]* \"[^\"]*\"" | sed "s/^ *0x[0-9a-f]* //"
    kill $p $x' sh "$prefix/bin/korvath" >"$work/windows" 2>"$work/xerr" || true
  expected="\"The Korvath 3.0 - $database\""
  # Qt's own hidden windows ("korvath", "Qt Selection Owner for korvath")
  # aside.
  [ "$(grep -v -e '^"korvath"$' -e '^"Qt Selection Owner for korvath"$' "$work/windows")" = "$expected" ] ||
    { cat "$work/windows" "$work/xerr"; fail "the windows shown are not the main window alone, titled $expected"; }
fi
echo "install test: passed"
