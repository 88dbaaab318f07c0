#!/usr/bin/env bash
# Measures by hand how fast the real program stops a Multi-Print of many
# vehicles into a PDF file, under Xvfb with the openbox window manager,
# driven by real input events (xdotool): the close box, Alt+F4, File ->
# Exit clicked with the mouse, or the progress window's Cancel, DELAY
# seconds after Print. Prints the time from the click to the program's end
# (for Cancel: to the closing message) and the sheets saved at the click
# and at the end.
#
#   scripts/probe-multiprint-stop.sh PROGRAM_DIR DATABASE CASE [DELAY]
#     PROGRAM_DIR  a folder with korvath and its catalogues (build/bin)
#     DATABASE     e.g. made by build/bench/database/korvath_make_database 16000 0 v.krd
#     CASE         closebox | altf4 | menu | cancel
# CAP (default 180) is how long to wait before giving up. Needs openbox,
# xdotool, x11-utils and bc (scripts/deps.sh test openbox xdotool x11-utils bc).
set -uo pipefail
bin=$(cd "$1" && pwd); db=$(realpath "$2"); case=$3; delay=${4:-2}; cap=${CAP:-180}
# (Root runs the program only from a folder only root can change.)
korvath_also=("$bin")
. "$(dirname "$0")/root-tree.sh" || exit 1
D=${DISPLAY_NUMBER:-:61}
W=$(mktemp -d)
mkdir -p "$W/home" "$W/config/Drennick" "$W/data" "$W/state" "$W/cache" "$W/runtime" "$W/out"
chmod 700 "$W/runtime"
export HOME=$W/home XDG_CONFIG_HOME=$W/config XDG_DATA_HOME=$W/data XDG_STATE_HOME=$W/state \
  XDG_CACHE_HOME=$W/cache XDG_RUNTIME_DIR=$W/runtime
cp -a "$bin" "$W/prog"
Xvfb "$D" -screen 0 1280x1024x24 -nolisten tcp >"$W/xvfb.log" 2>&1 & xp=$!
sleep 0.5
DISPLAY=$D openbox >"$W/openbox.log" 2>&1 & op=$!
sleep 0.5
export DISPLAY=$D QT_QPA_PLATFORM=xcb
kp=
cleanup() { [ -z "$kp" ] || kill -9 "$kp" 2>/dev/null; kill "$op" "$xp" 2>/dev/null; rm -rf "$W"; }
trap cleanup EXIT
now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }
waitwin() { # name pattern, seconds
  for _ in $(seq $(( ${2:-10} * 20 ))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }; sleep 0.05
  done; return 1; }
geom() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print x, y, w, h}'; }
sheets() { find "$HOME" -maxdepth 1 -name 'print*.pdf' -size +0 | wc -l; }

printf '[%%General]\nOpenLast=1\nLastDB=%s\n' "$db" >"$XDG_CONFIG_HOME/Drennick/Korvath 3.0.conf"
( cd "$W/out" && exec "$W/prog/korvath" ) >"$W/korvath.out" 2>&1 & kp=$!
main=$(waitwin "^The Korvath" 30) || { echo "no main window"; exit 1; }
# Vehicle -> Multi-Print, every row, Print; the system print dialog's
# Print into its PDF file ($HOME/print.pdf).
xdotool windowactivate --sync "$main" 2>/dev/null; sleep 0.3
xdotool key alt+v; sleep 0.4; xdotool key Up; sleep 0.2; xdotool key Return
waitwin "^Multi-Print$" 30 >/dev/null || { echo "no list"; exit 1; }
sleep 0.5; xdotool key ctrl+a; sleep 0.3; xdotool key Return
waitwin "^Print$" 20 >/dev/null || { echo "no print dialog"; exit 1; }
sleep 1; xdotool key Return
t0=$(now)
waitwin "^Printing " 20 >/dev/null || { echo "no progress window"; exit 1; }
sleep "$delay"
read -r X Y WD _ < <(geom "$main")
s0=$(sheets); note=
case $case in
  closebox) tc=$(now); xdotool mousemove $((X + WD - 10)) $((Y - 11)) click 1 ;;
  altf4) xdotool windowactivate "$main" 2>/dev/null; tc=$(now); xdotool key alt+F4 ;;
  menu)
    tf=$(now); xdotool mousemove $((X + 20)) $((Y + 9)) click 1
    popup=
    for _ in $(seq 40); do
      for w in $(xdotool search --onlyvisible --classname korvath 2>/dev/null); do
        [ "$w" = "$main" ] && continue
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = korvath ] || continue
        read -r px py pw ph < <(geom "$w")
        [ "$ph" -gt 80 ] && [ "$pw" -gt 150 ] && [ "$pw" -lt 400 ] && popup=$w
      done
      [ -n "$popup" ] && break; sleep 0.05
    done
    sleep 0.3
    if [ -z "$popup" ] || ! xwininfo -id "$popup" 2>/dev/null | grep -q IsViewable; then
      tc=$tf; note="the File menu did not stay open"
    else
      s0=$(sheets); tc=$(now); xdotool mousemove $((px + 50)) $((py + ph - 12)) click 1
      note="File menu still open $(echo "$tc - $tf" | bc | cut -c1-4) s after the click on File; times from the click on Exit"
    fi ;;
  cancel)
    px=; while [ -z "$px" ]; do
      read -r px py _ _ < <(geom "$(xdotool search --onlyvisible --name '^Printing ' | head -1)" 2>/dev/null)
    done
    tc=$(now); xdotool mousemove $((px + 204)) $((py + 84)) click 1 ;;
  *) echo "unknown case $case"; exit 2 ;;
esac
end=; message=
while :; do
  el=$(since "$tc")
  if ! kill -0 "$kp" 2>/dev/null; then end=$el; kp=; break; fi
  if [ -z "$message" ] && m=$(xdotool search --onlyvisible --name "^Multi-Print$" 2>/dev/null | head -1) && [ -n "$m" ]; then
    message=$el; xdotool key --window "$m" Return 2>/dev/null
    [ "$case" = cancel ] && { end=$el; break; }
  fi
  [ "$(echo "$el > $cap" | bc)" = 1 ] && { end=">$cap (still running)"; break; }
  sleep 0.1
done
echo "case=$case click=$(echo "$tc - $t0" | bc | cut -c1-4)s_after_Print sheets_at_click=$s0 end=${end}s" \
  "closing_message=${message:-none}${message:+s} sheets_at_end=$(sheets) $note"
