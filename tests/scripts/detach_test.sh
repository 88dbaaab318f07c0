#!/usr/bin/env bash
# scripts/detach.pl, which runs what root's commands start as another user
# away from root's terminal: on a terminal of its own (as a login shell
# runs a command), a program run through it that pushes a command into its
# terminal (tests/scripts/root_terminal.py) pushes nothing, and has no
# controlling terminal, no descriptor of the terminal and a session of its
# own; its output comes through as text, control characters and bytes that
# are no characters shown as "?"; its exit status, or the signal that ended
# it, is detach.pl's; it gets no input and no descriptor of its caller's
# but standard output and error; and detach.pl killed takes the command's
# whole session with it.
#   tests/scripts/detach_test.sh SOURCE_DIR
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
detach="$src/scripts/detach.pl"
probe="$src/tests/scripts/root_terminal.py"
work=$(mktemp -d "${TMPDIR:-/tmp}/korvath-detach-test.XXXXXX")
left=""
trap '[ -z "$left" ] || kill -9 $left 2>/dev/null || true; rm -rf "$work"' EXIT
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

# The probe on a terminal, through detach.pl: nothing pushed, no terminal.
python3 -c 'import json, os; print(json.dumps(dict(os.environ)))' >"$work/env.json"
python3 "$probe" run "$work/term.json" 2 perl "$detach" -- python3 "$probe" probe "$work/probe" \
  </dev/null >"$work/term.log" 2>&1
for _ in $(seq 300); do [ -n "$(find "$work" -name 'probe.later.*')" ] && break; sleep 0.1; done
python3 "$probe" judge "$work/term.json" "$work/env.json" "$(id -u)" "" "" "$work"/probe.* >"$work/judged" 2>&1 ||
  echo "FOUND: the judge failed" >>"$work/judged"
check "a program that pushes a command into its terminal, run through detach.pl on a terminal: nothing arrives" \
  "! grep -q '^FOUND' '$work/judged'" "$work/judged" "$work/term.log"

# Its output as text (in UTF-8; ASCII alone where root's locale is not).
text=$'plain \xe2\x80\x98quoted\xe2\x80\x99 \xf0\x9f\x98\x80\tTAB\r[1/2]\n'
controls=$'\x1b]0;title\x07 \x1b[6n \xc2\x9b \x9b \xff \x08 \x7f \xe2\x80\n'
shown=$'?]0;title? ?[6n ?? ? ? ? ? ??\n'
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
printf '\x1b[31mred\x1b[0m\n' | LC_ALL=C.UTF-8 perl "$detach" --filter >"$work/out"
check "--filter shows its input the same way" "[ \"\$(cat '$work/out')\" = '?[31mred?[0m' ]" "$work/out"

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

# Killed, it takes the command's session with it.
perl "$detach" sh -c 'sleep 60 & echo $! >'"$work/left"'; sleep 60' >/dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [ -s "$work/left" ] && break; sleep 0.1; done
left=$(cat "$work/left")
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
for _ in $(seq 100); do
  case $(sed 's/.*) //' "/proc/$left/stat" 2>/dev/null) in '' | Z*) break ;; esac
  sleep 0.1
done
check "killed, detach.pl takes what the command left running with it" \
  "case \$(sed 's/.*) //' '/proc/$left/stat' 2>/dev/null) in '' | Z*) true ;; *) false ;; esac"

[ "$failures" -eq 0 ] || { echo "$failures checks failed"; exit 1; }
echo "every check passed"
