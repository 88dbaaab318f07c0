#!/usr/bin/env bash
# Runs every libFuzzer target in fuzz/ for a while on its corpus.
#
# Usage: scripts/fuzz.sh [seconds per target, default 30] [targets...]
#   FUZZ_JOBS   targets run at the same time (default 3, or JOBS when
#               that is less)
#   BUILD_JOBS  compile jobs (default: JOBS, else the number of cores)
#
# Builds in build-asan/ (clang, -fsanitize=fuzzer,address,undefined; see
# configure-asan.sh). Each target starts from the committed seeds in
# fuzz/corpus/<target>/ and keeps what it learns in build-fuzz/corpus/<target>/;
# an input that crashes a target is kept in build-fuzz/findings/<target>/ and
# fails the run. build-fuzz/summary.txt lists executions and findings.
set -euo pipefail
. "$(dirname "$0")/root-tree.sh"
mkdir -p build-fuzz/findings
seconds="${1:-30}"
shift || true
cores=${JOBS:-$(nproc)}
fuzz_jobs="${FUZZ_JOBS:-$(( cores < 3 ? cores : 3 ))}"
build_jobs="${BUILD_JOBS:-$cores}"
source scripts/sanitizer-env.sh
bash scripts/configure-asan.sh
mapfile -t all < build-asan/fuzz/targets.txt
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
cmake --build build-asan --parallel "$build_jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

run_one() {
  local t="$1"
  local work="build-fuzz/corpus/$t" found="build-fuzz/findings/$t"
  rm -rf "$found"
  mkdir -p "$work" "$found" "fuzz/corpus/$t"
  # A target's own options: the import's inputs grow to 256 KiB, so that
  # what it writes passes the writer's 1 MiB buffer (its large seed is
  # 187 KiB); every other target takes inputs as large as its largest seed
  # or 4 KiB.
  local own=()
  case "$t" in
  vdt_import) own=(-max_len=262144) ;;
  esac
  local status=0
  "build-asan/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 "${own[@]}" \
    -print_final_stats=1 -artifact_prefix="$found/" "$work" "fuzz/corpus/$t" \
    >"build-fuzz/findings/$t.log" 2>&1 || status=$?
  local execs
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/findings/$t.log" | grep -o '[0-9]*$' || echo 0)
  local crashes
  crashes=$(find "$found" -type f | wc -l)
  printf '%-24s %6ss %12s executions  %s findings  exit %s\n' "$t" "$seconds" "${execs:-0}" "$crashes" "$status"
  [ "$status" -eq 0 ] && [ "$crashes" -eq 0 ]
}
export -f run_one
export seconds

printf '%s\n' "${targets[@]}" | xargs -P "$fuzz_jobs" -I{} bash -c 'run_one "$@"' _ {} | tee build-fuzz/summary.txt
# xargs answers non-zero when any target failed.
