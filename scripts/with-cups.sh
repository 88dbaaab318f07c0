#!/usr/bin/env bash
# Runs a command beside a private CUPS scheduler with two raw queues,
# KorvathA (the default) and KorvathB, that print into files:
#   scripts/with-cups.sh ctest --test-dir build ...
# The command sees CUPS_SERVER (the scheduler's socket), CUPS_SERVERROOT,
# HOME (an empty home for ~/.cups/lpoptions) and KORVATH_CUPS_DIR (the temp
# dir: out/A.prn and out/B.prn receive what the queues print). LPDEST and
# PRINTER are unset. The scheduler is stopped however the command ends.
# KORVATH_CUPS_PARENT names the folder the temp dir is made in (default
# /tmp): a caller that owns that folder and removes it also removes what a
# run killed with SIGKILL, whose cleanup never runs, leaves there.
# Root runs it only in a tree that only root can change
# (scripts/root-tree.sh); the command runs where it was started.
set -euo pipefail
here=$PWD
. "$(dirname "$0")/root-tree.sh"
cd "$here"
[ $# -ge 1 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }

# The scheduler and lpadmin live in /usr/sbin, which an ordinary user's PATH
# leaves out on Debian.
export PATH="$PATH:/usr/sbin:/sbin"
cupsd_bin=$(command -v cupsd || echo /usr/sbin/cupsd)
if [ ! -x "$cupsd_bin" ]; then
  echo "with-cups: cupsd not found (install cups, see scripts/deps.sh); running without a scheduler" >&2
  exec "$@"
fi

T=$(mktemp -d "${KORVATH_CUPS_PARENT:-/tmp}/korvath-cups.XXXXXX")
chmod 755 "$T"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$T"
}
trap cleanup EXIT

mkdir -p "$T/spool/tmp" "$T/cache" "$T/state" "$T/log" "$T/out" "$T/home" "$T/ppd"
chmod 1777 "$T/spool/tmp" "$T/out"
chmod 755 "$T/spool" "$T/cache" "$T/state" "$T/log" "$T/home" "$T/ppd"

# A free localhost port.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')

group=$(id -gn)
cat > "$T/cupsd.conf" <<CONF
Listen $T/cups.sock
Listen 127.0.0.1:$port
Browsing Off
LogLevel ${KORVATH_CUPS_LOGLEVEL:-warn}
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
cat > "$T/cups-files.conf" <<CONF
ServerRoot $T
RequestRoot $T/spool
TempDir $T/spool/tmp
StateDir $T/state
CacheDir $T/cache
AccessLog $T/log/access_log
ErrorLog $T/log/error_log
PageLog $T/log/page_log
FileDevice Yes
SystemGroup root $group
CONF

"$cupsd_bin" -f -c "$T/cupsd.conf" -s "$T/cups-files.conf" &
pid=$!

export CUPS_SERVER="$T/cups.sock" CUPS_SERVERROOT="$T"
unset LPDEST PRINTER
for _ in $(seq 1 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$pid" 2>/dev/null || { echo "with-cups: cupsd did not start:" >&2; cat "$T/log/error_log" >&2 || true; exit 1; }
  sleep 0.1
done
lpstat -r 2>/dev/null | grep -q "is running" || { echo "with-cups: cupsd does not answer" >&2; cat "$T/log/error_log" >&2 || true; exit 1; }

# Queues that copy each job into their file. (A raw queue runs no filter,
# and CUPS 2.4 writes nothing to a file: device without one, so the queues
# get a small PPD whose one filter passes PDF through unchanged.)
cat > "$T/korvath.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "KORVATH.PPD"
*Manufacturer: "Korvath"
*Product: "(Korvath Test Queue)"
*ModelName: "Korvath Test Queue"
*ShortNickName: "Korvath Test Queue"
*NickName: "Korvath Test Queue"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter: "application/pdf 0 gziptoany"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 18 594 774"
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
PPD
# lpadmin warns on every queue made with a PPD that printer drivers are
# deprecated; that line, expected each time, is left out (in the C locale,
# so that it is recognised whatever the user's language), and anything else
# lpadmin says is shown.
lpadmin_quiet() {
  local out rc=0
  out=$(LC_ALL=C lpadmin "$@" 2>&1) || rc=$?
  out=$(printf '%s\n' "$out" | grep -v -x -e 'lpadmin: Printer drivers are deprecated and will stop working in a future version of CUPS.' -e '') || true
  [ -z "$out" ] || printf '%s\n' "$out" >&2
  return $rc
}
lpadmin_quiet -p KorvathA -E -v "file://$T/out/A.prn" -P "$T/korvath.ppd"
lpadmin_quiet -p KorvathB -E -v "file://$T/out/B.prn" -P "$T/korvath.ppd"
# The default of the system's own list; the user's lpoptions stay empty.
lpadmin_quiet -d KorvathA

export HOME="$T/home" KORVATH_CUPS_DIR="$T"
set +e
"$@"
rc=$?
set -e
exit $rc
