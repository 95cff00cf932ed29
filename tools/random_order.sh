#!/usr/bin/env bash
# Runs a built tree's tests again and again in random order, under one X
# server and with the options of build.sh's test step, so that a test that
# passes only in CTest's default order, or only away from certain others,
# shows up. CI keeps the default order; run this after changing tests.
# Usage: tools/random_order.sh [runs, default 10] [build folder, default build]
# A tree built with SPOTWEN_SANITIZE runs with the sanitizer options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/test_env.sh"
runs=${1:-10}
tree=$(cd "${2:-build}" && pwd)
logs=$(mktemp -d)

failed=0
for n in $(seq 1 "$runs"); do
  log=$logs/run-$n.log
  start=$SECONDS
  if ctest_tree_under_xvfb "$tree" -j "$(nproc)" --schedule-random --output-on-failure --timeout 300 >"$log" 2>&1; then
    echo "run $n: $(grep -E 'tests passed' "$log") in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    echo "run $n: FAILED: $(grep -E 'tests passed' "$log" || echo 'no summary')"
    grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' "$log" || true
  fi
done
echo "$((runs - failed)) of $runs runs passed; logs in $logs"
[ "$failed" -eq 0 ]
