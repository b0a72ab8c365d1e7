#!/usr/bin/env bash
# Runs each fuzz target from its seed corpus; fails on the first finding.
# Usage: fuzz.sh BUILD_DIR LIMIT_FLAG TARGET...
set -euo pipefail
build=$1 limit=$2
shift 2
for t in "$@"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/findings"
  echo "== $t ($limit)"
  "$build/$t" "$limit" -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
    "$corpus" "tests/fuzz/corpus/${t#fuzz_}" 2>"$build/$t.log" || {
      tail -n 60 "$build/$t.log"
      echo "fuzz: $t found a fault; the input is in $build/findings/"
      exit 1
    }
  grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$build/$t.log" | tail -n 2
done
