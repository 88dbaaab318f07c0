#!/usr/bin/env bash
# scripts/detach.pl, which runs what root's commands start as another user
# away from root's terminal: on a terminal of its own (as a login shell
# runs a command), a program run through it that pushes a command into its
# terminal (tests/scripts/root_terminal.py) pushes nothing, and has no
# controlling terminal, no descriptor of the terminal and a session of its
# own; its output comes through as text, control characters, bidirectional
# controls and bytes that are no characters shown as "?"; its exit status,
# or the signal that ended it, is detach.pl's; it gets no input, no
# descriptor of its caller's but standard output and error, and of the
# caller's environment only the variables named; and detach.pl, ended by
# itself, by an interrupt (sent by another process) or killed, takes what
# the command left running with it: a child that closed its output and
# ignores the signals, and, where the user may make a process namespace
# (root), one that made a session of its own (elsewhere detach.pl falls
# back to its session, and the test says that the second one outlived
# it); interrupted, a shell that waits for a step ends with the step
# rather than going on.
#   tests/scripts/detach_test.sh SOURCE_DIR [leftovers]
# "leftovers" checks the last alone, as root (it skips itself, with status
# 77, for anyone else).
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
only=${2:-}
detach="$src/scripts/detach.pl"
probe="$src/tests/scripts/root_terminal.py"
if [ "$only" = leftovers ] && [ "$(id -u)" -ne 0 ]; then
  echo "skipped: what a detached command leaves running is checked as root here, which may make a process namespace"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-detach-test.XXXXXX")
# What the commands leave running is told by the lock each holds on a file
# of this run's (held until it ends, whatever namespace it runs in), and,
# to end it when this test ends, by its command line, "sleep <a number of
# this run's>" (one scan of /proc).
tag=$((RANDOM % 9000 + 1000))$$
tagged() {
  grep -lsxz -e "${1//./[.]}" /proc/[0-9]*/cmdline | sed 's|^/proc/\([0-9]*\)/cmdline$|\1|' || true
}
trap 'kill -9 $(tagged "1$tag.1") $(tagged "1$tag.2") $(tagged "1$tag.3") 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
check() {
  local what=$1 condition=$2
  if eval "$condition"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    shift 2
    [ $# -eq 0 ] || cat "$@"
    failures=$((failures + 1))
  fi
}
# ended LOCK [TRIES]: whether no process holds LOCK, waiting for it as long
# as TRIES (default 600) tenths of a second allow (a minute and more on a
# loaded machine); with 0, not waiting.
ended() {
  if [ "${2:-600}" -eq 0 ]; then
    flock -n "$1" true
  else
    flock -w "$(( ${2:-600} / 10 ))" "$1" true
  fi
}

# What the command leaves running, ended each way: a child that closed its
# output and ignores the signals passed on, and one in a session of its
# own, each up (and holding its lock) before the command goes on to a step
# that runs until it is ended (a shell waiting for it, as root's scripts
# wait for a build step: bash, which ends at an interrupt only once the
# step it waits for has ended by it) and a last one that must not be
# reached. Each case "what | how the command ends". The interrupt comes
# from this process, as from another shell.
namespace=""
unshare --pid --fork --kill-child --mount-proc --propagation slave true 2>/dev/null && namespace=1
leftovers() {
  local what how pid gone
  while IFS='|' read -r what how; do
    rm -f "$work"/up.* "$work/ready" "$work/went-on"
    : >"$work/lock.1"
    : >"$work/lock.2"
    perl "$detach" bash -c '
      (trap "" INT TERM HUP; exec </dev/null >/dev/null 2>&1 9<"$1/lock.1"; flock 9; : >"$1/up.1"; exec sleep "1$2.1") &
      setsid bash -c "exec </dev/null >/dev/null 2>&1 9<\"\$1/lock.2\"; flock 9; : >\"\$1/up.2\"; exec sleep 1\$2.2" _ "$1" "$2" &
      until [ -e "$1/up.1" ] && [ -e "$1/up.2" ]; do sleep 0.05; done
      : >"$1/ready"
      [ "$3" = itself ] && exit 0
      sleep "1$2.3"
      : >"$1/went-on"' _ "$work" "$tag" "$how" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 600); do [ -e "$work/ready" ] && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    case $how in interrupted) kill -INT "$pid" ;; killed) kill -9 "$pid" ;; esac
    gone=""
    for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || { gone=1; break; }; sleep 0.1; done
    [ -n "$gone" ] || kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    check "$what: it ends, without going on past the step it waited for" \
      "[ -e '$work/ready' ] && [ -n '$gone' ] && [ ! -e '$work/went-on' ]"
    check "$what: the child that closed its output and ignores the signals ends with it" "ended '$work/lock.1'"
    if [ -n "$namespace" ]; then
      check "$what: the child that made a session of its own ends with it" "ended '$work/lock.2'"
    elif ! ended "$work/lock.2" 0; then
      echo "note: $what: the child that made a session of its own outlived it (no process namespace for $(id -un) here)"
    fi
    # (What outlived it goes before the next case.)
    kill -9 $(tagged "1$tag.1") $(tagged "1$tag.2") $(tagged "1$tag.3") 2>/dev/null || true
  done <<'CASES'
detach.pl whose command ended by itself|itself
detach.pl interrupted|interrupted
detach.pl killed with SIGKILL|killed
CASES
}
if [ "$only" = leftovers ]; then
  leftovers
  [ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
  echo "every check passed"
  exit 0
fi

# The probe on a terminal, through detach.pl: nothing pushed, no terminal.
python3 -c 'import json, os; print(json.dumps(dict(os.environ)))' >"$work/env.json"
python3 "$probe" run "$work/term.json" 2 perl "$detach" -- python3 "$probe" probe "$work/probe" \
  </dev/null >"$work/term.log" 2>&1
python3 "$probe" judge "$work/term.json" "$work/env.json" "$(id -u)" "" "" "$work"/probe.* >"$work/judged" 2>&1 ||
  echo "FOUND: the judge failed" >>"$work/judged"
check "a program that pushes a command into its terminal, run through detach.pl on a terminal: nothing arrives" \
  "! grep -q '^FOUND' '$work/judged'" "$work/judged" "$work/term.log"

# Its output as text (in UTF-8; ASCII alone where root's locale is not).
text=$'plain \xe2\x80\x98quoted\xe2\x80\x99 \xf0\x9f\x98\x80\tTAB\r[1/2]\n'
controls=$'\x1b]0;title\x07 \x1b[6n \xc2\x9b \x9b \xff \x08 \x7f \xe2\x80\n'
shown=$'?]0;title? ?[6n ?? ? ? ? ? ??\n'
# The bidirectional controls, each one "?", between letters with accents
# and a character of three bytes.
controls+=$'b\xc3\xa9\xe2\x80\xaee \xe2\x80\xad \xe2\x80\xaa \xe2\x80\xab \xe2\x80\xac \xe2\x80\x8e \xe2\x80\x8f \xe2\x81\xa6 \xe2\x81\xa7 \xe2\x81\xa8 \xe2\x81\xa9 \xd8\x9c \xe2\x80\x98x\xe2\x80\x99\n'
shown+=$'b\xc3\xa9?e ? ? ? ? ? ? ? ? ? ? ? \xe2\x80\x98x\xe2\x80\x99\n'
printf '%s' "$text$controls" >"$work/written"
for case in "stdout|" "stderr|>&2"; do
  IFS='|' read -r stream redirect <<<"$case"
  LC_ALL=C.UTF-8 perl "$detach" sh -c "cat '$work/written' $redirect" >"$work/out" 2>"$work/err" </dev/null
  printf '%s' "$text$shown" >"$work/expected"
  check "its $stream in UTF-8: text and tab, line feed and carriage return as they are, all else '?'" \
    "cmp -s '$work/expected' '$work/$( [ "$stream" = stdout ] && echo out || echo err)'" "$work/out" "$work/err"
done
LC_ALL=C perl "$detach" cat "$work/written" >"$work/out" </dev/null
check "its output in ASCII: every byte past it '?'" \
  "[ \"\$(tr -d '\\t\\r\\n -~?' <'$work/out' | wc -c)\" -eq 0 ] && grep -q '^plain ???quoted??? ????' '$work/out'" "$work/out"
# A character cut between two pieces of output comes through whole.
LC_ALL=C.UTF-8 perl "$detach" sh -c "printf '\\342\\200'; sleep 0.3; printf '\\230x\\n'" >"$work/out" </dev/null
check "a character written in two pieces comes through whole" "[ \"\$(cat '$work/out')\" = $'\\xe2\\x80\\x98x' ]" "$work/out"

# Its status, the signal that ended it, its input, the descriptors it has.
while IFS='|' read -r what command expected; do
  rc=0
  perl "$detach" sh -c "$command" </dev/null >"$work/out" 2>&1 || rc=$?
  check "$what: status $expected" "[ $rc -eq $expected ]" "$work/out"
done <<'CASES'
an exit status|exit 3|3
the signal that ended it|kill -TERM $$|143
a command that cannot run|exec /nonexistent/program|127
CASES
echo "the caller's input" >"$work/input"
perl "$detach" sh -c 'cat; ls /proc/self/fd' <"$work/input" 3<"$work/input" >"$work/out" 2>&1
check "no input and no descriptor of its caller's but its output and error" \
  "! grep -q \"the caller's input\" '$work/out' && [ \"\$(grep -cx '[0-9]*' '$work/out')\" -le 4 ]" "$work/out"
perl "$detach" sh -c 'trap "echo passed on; exit 5" INT; : >'"$work/ready"'; sleep 60 & wait' >"$work/out" 2>&1 &
pid=$!
for _ in $(seq 300); do [ -e "$work/ready" ] && break; sleep 0.1; done
kill -INT "$pid"
rc=0
wait "$pid" || rc=$?
check "an interrupt is passed on to the command" "[ $rc -eq 5 ] && grep -q 'passed on' '$work/out'" "$work/out"

# Of the caller's environment, only the variables named.
KORVATH_NAMED=passed KORVATH_UNNAMED=kept perl "$detach" --env KORVATH_NAMED,KORVATH_ABSENT,PATH -- env </dev/null \
  >"$work/out" 2>&1 || true
check "--env: the variables named alone, with their values" \
  "[ \"\$(sort '$work/out')\" = \"\$(printf 'KORVATH_NAMED=passed\nPATH=%s\n' \"\$PATH\")\" ]" "$work/out"

# What the command leaves running ends with detach.pl, however it ends.
leftovers

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "every check passed"
