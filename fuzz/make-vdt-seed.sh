#!/usr/bin/env bash
# Writes the large seed of the import's fuzz target, the same bytes every
# time: fuzz/corpus/vdt_import/large.vdt (or the file given). Its 3,000
# short vehicle lines convert to more than 1 MiB of records, and its 900
# fighter lines of 100 tons of ammunition (100 entries each) to more than
# 1 MiB again, so that both counts the writer writes back into the file
# (the vehicles' at its start, the fighters' after the vehicles) are
# written into the file itself, past the 1 MiB it holds before it writes.
# A few lines of each kind give items at locations their units have and
# lack.
#
#   fuzz/make-vdt-seed.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-fuzz/corpus/vdt_import/large.vdt}"
# A kind's lines: count of them, the first of every fifty as the format
# $2, the second as $3, the others as $4, each given the unit's number.
lines() {
  for ((i = 0; i < $1; ++i)); do
    case $((i % 50)) in
    0) printf "$2" "$i" ;;
    1) printf "$3" "$i" ;;
    *) printf "$4" "$i" ;;
    esac
  done
}
{
  printf 'Korvath Database, Certified\r\n'
  lines 3000 'Vhl,0,0,3,Rotor %d,25,9,1,2,8,8,6,2,0,0,Machine Gun;0;Machine Gun ammo (200);5;SRM 2;9;\r\n' \
    'Vhl,0,1,2,"Skiff, %d",30,8,1,4,26,14,10,0,0,1,SRM 6;1;SRM 6 ammo (15);5;\r\n' \
    'Vhl,0,0,0,V%d,20,4,1,1,4,4,4,4,0,0,\r\n'
  lines 900 'Fighter,0,0,1,Wing %d,20,4,0,2,8,6,6,3,3,0,2,0,0,0,Machine Gun;1-0;Machine Gun ammo (100);5-1;\r\n' \
    'Fighter,0,1,0,"Dart ""%d""",50,5,1,8,30,24,57,10,8,1,6,12,0,0,Ferro Aluminum;0-0;SRM 6;2-3;\r\n' \
    'Fighter,0,0,0,F%d,100,6,1,5,20,15,25,10,5,0,5,10,0,0,AC/20 ammo (500);1-1;\r\n'
} >"$out"
