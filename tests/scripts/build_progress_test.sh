#!/usr/bin/env bash
# scripts/log-progress.sh (the build's log and progress line) fed by a slow
# producer, as a build on a busy machine prints: each line must be in the
# log, and each step count on the progress line, before the producer
# writes the next, whatever the lines hold; at the end the log is what was
# printed, byte for byte, and the progress line is shown only when asked.
#   tests/scripts/build_progress_test.sh SOURCE_DIR
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-progress-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
# How long the producer waits for one line to come out (the filter is
# meant to pass it on at once; this only ends a test that would hang).
limit=${KORVATH_PROGRESS_WAIT:-30}
long=$(printf 'w%.0s' $(seq 10000))

# waits_for CHECK...: whether the check holds within the limit.
waits_for() {
  for _ in $(seq $((limit * 20))); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
# ends_with FILE TEXT: whether FILE's last bytes are TEXT.
ends_with() { [ "$(tail -c "${#2}" "$1" 2>/dev/null)" = "$2" ]; }

# Each case: "what | progress line (yes/no) | the lines printed, separated
# by ';' ('<long>' a line of 10,000 characters; a final '~' means the last
# line has no line end) | the steps the progress line shows, separated by
# ','".
failures=0
while IFS='|' read -r what progress lines steps; do
  printed="$work/printed"
  log="$work/log"
  : >"$printed"
  rm -f "$log" "$work/late"
  flag=()
  [ "$progress" = no ] || flag=(--progress)
  echo "an older build's line" >"$log"
  IFS=';' read -r -a items <<<"$lines"
  # The producer: one line, then it waits until the log is all it printed
  # (and the line's step ends the progress line) before the next.
  {
    for item in "${items[@]}"; do
      end=$'\n'
      case $item in *'~') item=${item%'~'}; end="" ;; esac
      item=${item//<long>/$long}
      printf '%s%s' "$item" "$end"
      printf '%s%s' "$item" "$end" >>"$printed"
      # A last line without its line end is whole only at the end of the
      # input, which comes once the producer ends.
      if [ -z "$end" ]; then
        :
      elif ! waits_for cmp -s "$printed" "$log"; then
        echo "not in the log before the next line: ${item:0:60}" >>"$work/late"
      elif [ "$progress" = yes ] && [[ $item =~ ^\[\ *[0-9]+(/[0-9]+|%)\] ]] &&
           ! waits_for ends_with "$work/progress" $'\r'"  ${BASH_REMATCH[0]}"; then
        echo "not on the progress line before the next line: ${BASH_REMATCH[0]}" >>"$work/late"
      fi
    done
  } | bash "$src/scripts/log-progress.sh" "$log" "${flag[@]}" 2>"$work/progress"
  expected=""
  IFS=',' read -r -a shown <<<"$steps"
  for s in "${shown[@]}"; do expected+=$'\r'"  $s"; done
  [ -z "$expected" ] || expected+=$'\n'
  problems=""
  [ ! -f "$work/late" ] || problems+="$(cat "$work/late"); "
  cmp -s "$printed" "$log" || problems+="the log is not what was printed; "
  [ "$(cat "$work/progress"; echo .)" = "$expected." ] ||
    problems+="the progress line showed '$(tr '\r' '^' <"$work/progress")', expected '$(printf '%s' "$expected" | tr '\r' '^')'; "
  if [ -z "$problems" ]; then
    echo "ok: $what"
  else
    echo "FAILED: $what: $problems"
    failures=$((failures + 1))
  fi
done <<'CASES'
ninja's steps with a warning between|yes|[1/3] Building CXX object a.o;a.cpp:3:1: warning: unused;[2/3] Building CXX object b.o;[3/3] Linking CXX executable k|[1/3],[2/3],[3/3]
make's percentages and lines without a step|yes|Scanning dependencies;[ 40%] Building CXX object a.o;[100%] Linking k;Done|[ 40%],[100%]
configure's output alone: no progress line|yes|-- The CXX compiler identification is GNU;-- Configuring done|
a line of 10,000 characters before a step|yes|<long>;[7/9] Linking k|[7/9]
an empty line and a last line without its line end|yes|[1/2] a;;FAILED: k~|[1/2]
a step as the last line without its line end|yes|x;[2/2] Linking k~|[2/2]
not on a terminal: the log alone|no|[1/2] Building a.o;[2/2] Linking k|
CASES
if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
