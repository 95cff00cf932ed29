#!/usr/bin/env bash
# Runs tests on a busy machine, as CI may meet one: several built trees' suites
# at once, each in random order with as many jobs as there are cores (through
# tools/random_order.sh), so that several times more test processes run than
# there are cores. Run it after changing a test that waits for a program, a
# window or a child process.
#
#   tools/busy_machine.sh suites [rounds] [tree...]
#       Every tree's suite at once, `rounds` times (default 3; the trees
#       default to build and build-sanitize). Passes when every run passed.
#   tools/busy_machine.sh repeat <runs> <tree> <test regex> [load tree...]
#       The tests of <tree> whose names match the regex, `runs` times in a
#       row, while the load trees' suites (default build and build-sanitize)
#       run again and again beside them. Passes when every run of the tests
#       and every load run that finished passed.
#
# Each suite needs a tree of its own: the end-to-end tests keep their
# artifacts in their tree, and two runs there would overwrite each other's.
# The repeated tests may come from a load tree when they keep nothing there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/test_env.sh"
logs=$(mktemp -d)
load_groups=()  # process groups of the load suites, stopped on the way out

usage() {
  sed -n '8,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# Full paths of built trees, one a line.
tree_paths() {  # tree...
  for tree in "$@"; do (cd "$tree" && pwd); done
}

# Ends the script unless every folder is a built tree and none is given twice:
# two suites in one tree would overwrite each other's artifacts.
check_trees() {  # tree...
  for tree in "$@"; do
    if [ ! -f "$tree/CMakeCache.txt" ]; then
      echo "not a built tree: $tree" >&2
      exit 2
    fi
  done
  local duplicate
  duplicate=$(tree_paths "$@" | sort | uniq -d)
  if [ -n "$duplicate" ]; then
    echo "each suite needs a tree of its own; given twice: $duplicate" >&2
    exit 2
  fi
}

suites() {  # rounds, tree...
  local rounds=$1
  shift
  [ $# -gt 0 ] || set -- build build-sanitize
  check_trees "$@"
  local trees
  mapfile -t trees < <(tree_paths "$@")
  local failed=0 runs=0
  for round in $(seq 1 "$rounds"); do
    local pids=() outputs=()
    for tree in "${trees[@]}"; do
      local out=$logs/round-$round-$(basename "$tree").txt
      "$root/tools/random_order.sh" 1 "$tree" >"$out" 2>&1 &
      pids+=("$!")
      outputs+=("$out")
    done
    for i in "${!trees[@]}"; do
      runs=$((runs + 1))
      local result=passed
      wait "${pids[$i]}" || { result=FAILED; failed=$((failed + 1)); }
      echo "round $round, $(basename "${trees[$i]}"): $result"
      sed -n 's/^/    /p' "${outputs[$i]}"
    done
  done
  echo "$((runs - failed)) of $runs suite runs passed; logs in $logs"
  [ "$failed" -eq 0 ]
}

# A load tree's suite again and again, in a process group of its own so that
# it can be stopped whole, X servers included.
start_load() {  # tree, output
  setsid bash -c 'while :; do "$0/tools/random_order.sh" 1 "$1"; done' "$root" "$1" >"$2" 2>&1 &
  echo $!
}

stop_load() {
  for group in "${load_groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
  load_groups=()
}

repeat() {  # runs, tree, regex, load tree...
  local runs=$1 tree=$2 regex=$3
  shift 3
  check_trees "$tree"
  tree=$(tree_paths "$tree")
  [ $# -gt 0 ] || set -- build build-sanitize
  check_trees "$@"
  local loads
  mapfile -t loads < <(tree_paths "$@")

  local loadOutputs=()
  trap stop_load EXIT
  for load in "${loads[@]}"; do
    local out=$logs/load-$(basename "$load").txt
    load_groups+=("$(start_load "$load" "$out")")
    loadOutputs+=("$out")
  done
  # Let the suites get going before the first run.
  sleep 20

  local failed=0
  for n in $(seq 1 "$runs"); do
    local log=$logs/repeat-$n.log start=$SECONDS
    if ctest_tree_under_xvfb "$tree" -R "$regex" --output-on-failure --timeout 300 >"$log" 2>&1; then
      echo "run $n: $(grep -E 'tests passed' "$log") in $((SECONDS - start)) s; load $(cut -d' ' -f1 /proc/loadavg)"
    else
      failed=$((failed + 1))
      echo "run $n: FAILED: $(grep -E 'tests passed' "$log" || echo 'no summary'); log $log"
    fi
  done
  stop_load

  # Load runs cut short by the stop printed nothing, so only finished ones count.
  local loadFailed=0
  for i in "${!loads[@]}"; do
    echo "load, $(basename "${loads[$i]}"):"
    grep -E '^(run [0-9]+:|\s+[0-9]+ - )' "${loadOutputs[$i]}" | sed 's/^/    /' || echo "    no run finished"
    loadFailed=$((loadFailed + $(grep -c 'FAILED' "${loadOutputs[$i]}" || true)))
  done
  echo "$((runs - failed)) of $runs runs passed; $loadFailed load runs failed; logs in $logs"
  [ "$failed" -eq 0 ] && [ "$loadFailed" -eq 0 ]
}

case "${1:-}" in
  suites) shift; suites "${1:-3}" "${@:2}" ;;
  repeat) [ $# -ge 4 ] || usage; shift; repeat "$@" ;;
  *) usage ;;
esac
