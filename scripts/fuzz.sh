#!/usr/bin/env bash
# Runs every fuzz target for a while on a copy of its seed corpus.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [BUILD_DIR]
# The build folder is one configured with CC=clang CXX=clang++ -DMESHWRIGHT_FUZZ=ON.
# A finding stops the run; libFuzzer writes the input as crash-* or leak-* in the
# current folder (minimize it with -minimize_crash=1 and make it a test).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${2:-build-fuzz}
declare -A corpus=(
  [fuzz_strict_job]=stl [fuzz_salvage_job]=stl [fuzz_info]=stl [fuzz_precision]=precision
  [fuzz_settings]=settings [fuzz_langfile]=langfile [fuzz_format]=format
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${!corpus[@]}"; do
  program="$build/bin/$target"
  [ -x "$program" ] || { echo "missing $program" >&2; exit 1; }
  kind=${corpus[$target]}
  mkdir -p "$work/$target"
  cp -r "fuzz/corpus/$kind/." "$work/$target/"
  echo "== $target: ${seconds}s on fuzz/corpus/$kind"
  "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="fuzz/dict/$kind.dict" "$work/$target" 2>"$work/$target.log" || {
    tail -n 60 "$work/$target.log" >&2
    exit 1
  }
  grep -E '^stat::number_of_executed_units|^Done' "$work/$target.log" || true
done
echo "all fuzz targets ran ${seconds}s each without a finding"
