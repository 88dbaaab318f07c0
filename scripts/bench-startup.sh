#!/usr/bin/env bash
# Start-up cost of The Korvath against an empty Qt Widgets window program:
# both are run offscreen from one program directory that holds the build's
# catalogues, pictures and default database, many times each, and the ratio
# of their median times is printed.
#
#   scripts/bench-startup.sh [RUNS] [BUILD_DIR]
# JOBS sets the number of parallel build jobs.
set -euo pipefail
runs="${1:-40}"
build="${2:-build}"
korvath_also=("$build")
. "$(dirname "$0")/root-tree.sh"

# The probes are built with the benchmarks (Google Benchmark).
bash scripts/deps.sh
bash scripts/configure.sh "$build" -DKORVATH_BUILD_BENCH=ON
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" \
  --target korvath_startup_probe empty_window_probe text_window_probe korvath_data korvath_sampledb >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$build/bench/app/korvath_startup_probe" "$build/bench/app/empty_window_probe" "$build/bench/app/text_window_probe" "$work/"
# The catalogues, pictures and sample database the build assembled.
find "$build/bin" -maxdepth 1 -type f \( -iname '*.bin' -o -iname '*.krd' \) -exec cp {} "$work/" \;
cp -r "$build/bin/krp" "$work/"
[ ! -d "$build/bin/sample" ] || cp -r "$build/bin/sample" "$work/"
data="the build's catalogues"

export QT_QPA_PLATFORM=offscreen
# Settings and runtime files of the runs stay in the scratch directory.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Warm the file cache once. The scratch directory goes when the script
# ends, so a failed start shows its output and its log here.
if ! "$work/korvath_startup_probe" >"$work/probe.out" 2>&1; then
  echo "start-up failed; its output:" >&2
  cat "$work/probe.out" >&2
  log=$(find "$work" -name Korvath.Log -print -quit)
  if [ -n "$log" ]; then
    echo "its log (Korvath.Log):" >&2
    cat "$log" >&2
  else
    echo "(it wrote no log)" >&2
  fi
  exit 1
fi
"$work/empty_window_probe" >/dev/null 2>&1

if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/h.json" \
    "$work/korvath_startup_probe" "$work/empty_window_probe" "$work/text_window_probe"
  python3 - "$work/h.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
k, e, t = r[0]["median"], r[1]["median"], r[2]["median"]
print(f"median start-up: korvath {k*1000:.1f} ms, empty window {e*1000:.1f} ms, ratio {k/e:.2f}")
print(f"window with one line of text {t*1000:.1f} ms, ratio {k/t:.2f}")
PY
  exit 0
fi

# One run's wall time in microseconds.
time_us() {
  local t0 t1
  t0=$(date +%s%N)
  "$1" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }

: >"$work/k.txt"
: >"$work/e.txt"
: >"$work/t.txt"
for _ in $(seq "$runs"); do
  # Interleaved, so both see the same machine load.
  time_us "$work/korvath_startup_probe" >>"$work/k.txt"
  time_us "$work/empty_window_probe" >>"$work/e.txt"
  time_us "$work/text_window_probe" >>"$work/t.txt"
done
k=$(median <"$work/k.txt")
e=$(median <"$work/e.txt")
t=$(median <"$work/t.txt")
awk -v k="$k" -v e="$e" -v t="$t" -v n="$runs" -v d="$data" 'BEGIN {
  printf "median start-up over %d runs (%s): korvath %.1f ms, empty window %.1f ms, ratio %.2f\n", n, d, k/1000, e/1000, k/e
  printf "window with one line of text %.1f ms, ratio %.2f\n", t/1000, k/t
}'
