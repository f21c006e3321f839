#!/bin/bash
# The long fuzz run: targets of tests/fuzz for SECONDS each (3600 by default), from the seed corpus
# and what earlier runs found, two targets at a time, after a build with the "fuzz" preset:
#   cmake --preset fuzz && cmake --build --preset fuzz && tests/fuzz/run_fuzzers.sh 3600 [TARGET...]
# Without TARGET names every target runs. FUZZ_BUILD names another build folder (build-fuzz);
# FUZZ_UNIT_TIMEOUT the seconds after which one input counts as a hang (10).
# TMPDIR=/dev/shm keeps the files that fuzz_reading and fuzz_list_file write in memory.
# New inputs go to <build>/fuzz-corpus/<target>; a finding is written as
# <build>/fuzz-findings-<kind>-<hash> and stops that target (replay it with the plain build:
# build/bin/fuzz_<target> FILE). Prints one line per target with the processor time it had, which
# is below SECONDS when other work shared the cores; exits 1 when anything was found.
set -u
cd "$(dirname "$0")/../.."
seconds=${1:-3600}
shift $(($# > 0 ? 1 : 0))
build=${FUZZ_BUILD:-build-fuzz}
unit_timeout=${FUZZ_UNIT_TIMEOUT:-10}

run_one() {
  local target=$1 log="$build/fuzz-$1.log" outcome cpu runs cov
  mkdir -p "$build/fuzz-corpus/$target"
  local TIMEFORMAT='%U %S'
  cpu=$( { time "$build/bin/fuzz_$target" "$build/fuzz-corpus/$target" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout="$unit_timeout" -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings-" >"$log" 2>&1; echo "exit $?" >>"$log"; } 2>&1)
  if grep -q '^exit 0$' "$log"; then outcome=clean; else outcome="FINDING (see $log)"; fi
  cpu=$(echo "$cpu" | awk '{ printf "%d", $1 + $2 }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "$target: ${runs:-?} inputs, ${cpu} s of processor time (at most ${seconds} s), $cov, $outcome"
}

if [ $# -eq 0 ]; then
  set -- $(for source in tests/fuzz/fuzz_*.cpp; do basename "$source" .cpp | sed 's/^fuzz_//'; done)
fi
results=$(mktemp)
while [ $# -gt 0 ]; do
  run_one "$1" >>"$results" &
  if [ $# -gt 1 ]; then
    run_one "$2" >>"$results" &
    shift
  fi
  shift
  wait
done
cat "$results"
! grep -q FINDING "$results"
status=$?
rm -f "$results"
exit $status
