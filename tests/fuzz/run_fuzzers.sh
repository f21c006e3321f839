#!/bin/sh
# The long fuzz run: every target of tests/fuzz in turn for SECONDS (3600 by default), from the
# seed corpus, after a build with the "fuzz" preset:
#   cmake --preset fuzz && cmake --build --preset fuzz && tests/fuzz/run_fuzzers.sh 3600
# New inputs go to build-fuzz/fuzz-corpus/<target>; a finding is written as
# build-fuzz/fuzz-findings-<kind>-<hash> and stops that target (replay it with the plain
# build: build/bin/fuzz_<target> FILE). Prints one summary line per target.
set -u
cd "$(dirname "$0")/../.."
seconds=${1:-3600}
build=${2:-build-fuzz}
status=0
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  target=${name#fuzz_}
  mkdir -p "$build/fuzz-corpus/$target"
  log="$build/fuzz-$target.log"
  "$build/bin/$name" "$build/fuzz-corpus/$target" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-findings-" >"$log" 2>&1 || status=1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "$target: ${runs:-?} inputs in ${seconds}s, $cov, exit $( [ $status = 0 ] && echo clean || echo FINDING, see $log)"
done
exit $status
