#!/usr/bin/env bash
# Builds every libFuzzer target (clang, ASan, UBSan) in build-fuzz/ and runs
# each one.
#   bench/fuzz/run.sh [SECONDS=60]   fuzz each target for SECONDS; new inputs
#                                    gather in build-fuzz/corpus/<target>/
#   bench/fuzz/run.sh --check [S=3]  what ./test.sh runs: each target over its
#                                    seed corpus, then S seconds of fuzzing
#                                    (--short is the same, as for the others)
# Prints executions and coverage per target. A crash stops that target; its
# input is saved as build-fuzz/crashes/<target>-crash-*, and the script exits 1
# after the others ran.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
check=0
if [ "${1:-}" = --check ] || [ "${1:-}" = --short ]; then
  check=1
  shift
fi
seconds=${1:-$([ $check = 1 ] && echo 3 || echo 60)}
out=${FUZZ_OUT:-$repo/build-fuzz}

if [ ! -f "$out/build.ninja" ]; then
  CXX=clang++ cmake -S "$repo" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON \
    -DTARNWICK_BUILD_TESTS=OFF -DTARNWICK_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$out" --target fuzz_targets -- -j2 >"$out/build.log" 2>&1 || { cat "$out/build.log" >&2; exit 1; }
targets=$(cd "$here/corpus" && ls)
mkdir -p "$out/crashes"

failed=()
printf '%-20s %12s %8s %s\n' target executions coverage result
for t in $targets; do
  exe=$(find "$out" -name "$t" -type f -perm -u+x | head -1)
  [ -n "$exe" ] || { echo "$t: not built" >&2; failed+=("$t"); continue; }
  work="$out/corpus/$t"
  mkdir -p "$work"
  log="$out/$t.log"
  args=(-max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$out/crashes/$t-")
  result=ok
  if [ $check = 1 ]; then
    # The seeds alone first: a regression on a known input shows by name.
    "$exe" "${args[@]}" -runs=0 "$here/corpus/$t" >"$log" 2>&1 || result="crash on a seed"
  fi
  if [ "$result" = ok ]; then
    "$exe" "${args[@]}" -max_total_time="$seconds" "$work" "$here/corpus/$t" >>"$log" 2>&1 || result=crash
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$({ grep -o 'cov: [0-9]*' "$log" || true; } | tail -1 | cut -d' ' -f2)
  if [ "$result" != ok ]; then
    result="$result: $({ ls -t "$out/crashes/$t-"* 2>/dev/null || true; } | head -1) (log $log)"
    failed+=("$t")
  fi
  printf '%-20s %12s %8s %s\n' "$t" "${runs:-?}" "${cov:-?}" "$result"
done
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }
