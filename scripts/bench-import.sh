#!/usr/bin/env bash
# The import of older text databases in the program itself: the program's
# own start-up, then File -> Open V2 Database with its own dialogs and
# progress windows, on files of the densest legal lines (bench/support/
# denselines.h, about 262 MB each). Prints, for each file, the processor
# time (user and system) of the command, of the whole run, and the run's
# peak resident size. The program runs offscreen unless QT_QPA_PLATFORM
# says otherwise (e.g. xcb under Xvfb).
#
#   scripts/bench-import.sh [BUILD_DIR] [SHAPE...]
# SHAPE: fighters-unplaced naval-unplaced fighters-placed naval-placed (all
# by default). KORVATH_BENCH_DIR holds the source files, written once and
# kept (default: a scratch folder removed at the end); RUNS runs of each
# (default 1). JOBS sets the number of parallel build jobs.
set -euo pipefail
build="${1:-build}"
korvath_also=("$build")
. "$(dirname "$0")/root-tree.sh"
shift || true
shapes=("$@")
[ ${#shapes[@]} -gt 0 ] || shapes=(fighters-unplaced naval-unplaced fighters-placed naval-placed)
runs="${RUNS:-1}"

bash scripts/configure.sh "$build" -DKORVATH_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target korvath_import_probe mkvdt korvath_data >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
files="${KORVATH_BENCH_DIR:-$work/files}"
mkdir -p "$files"
# The program directory: the probe beside the build's catalogues, conversion
# table, pictures and sample database.
prog="$work/program"
mkdir -p "$prog"
cp "$build/bench/app/korvath_import_probe" "$prog/"
find "$build/bin" -maxdepth 1 -type f -iname '*.bin' -exec cp {} "$prog/" \;
cp -r "$build/bin/krp" "$prog/"
[ ! -d "$build/bin/sample" ] || cp -r "$build/bin/sample" "$prog/"

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# Settings, the default database and runtime files stay in the scratch folder.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

printf '%-18s %8s %12s %12s %9s\n' shape source_MB command_s process_s peak_MB
for shape in "${shapes[@]}"; do
  source="$files/$shape.vdt"
  [ -s "$source" ] || "$build/bench/legacy/mkvdt" "$shape" "$source"
  for _ in $(seq "$runs"); do
    rm -f "$work/new.krd"
    if ! "$prog/korvath_import_probe" "$source" "$work/new.krd" >"$work/out.txt" 2>"$work/err.txt" \
      || [ ! -s "$work/new.krd" ]; then
      echo "$shape: the import did not write the new database; its output:" >&2
      cat "$work/out.txt" "$work/err.txt" >&2
      exit 1
    fi
    awk -v shape="$shape" -v mb="$(stat -c %s "$source")" '
      { v[$1] = $2 }
      END { printf "%-18s %8.1f %12.2f %12.2f %9.1f\n", shape, mb / 1e6, v["command_processor_s"],
            v["process_processor_s"], v["peak_MB"] }' "$work/out.txt"
  done
done
