#!/usr/bin/env bash
# Runs every fuzzer for a bounded time, starting from its committed seeds
# and regression cases; fails on any finding.
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS_EACH
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
for harness in to_number ratio convert run check; do
  echo "== fuzz_$harness for ${seconds}s"
  scratch=$(mktemp -d)
  regressions="$here/regressions/$harness"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    "$build/fuzz/fuzz_$harness" "$regressions"/*
  fi
  if ! "$build/fuzz/fuzz_$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch" "$here/corpus/$harness" > "$scratch/log" 2>&1; then
    tail -n 40 "$scratch/log" >&2
    echo "fuzz_$harness found a fault; keep its input in fuzz/regressions/$harness:" >&2
    ls "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-* 2>/dev/null >&2 || true
    exit 1
  fi
  grep -E "^Done|number_of_executed_units" "$scratch/log" || true
  rm -rf "$scratch"
done
