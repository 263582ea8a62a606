#!/usr/bin/env bash
# Times Tarnwick's capture-to-file against scrot and maim on the same X
# display showing the same picture, at 1920x1080 and 3840x2160, and prints
# the ratios. Also runs the Google Benchmark of the capture path for the
# grab-plus-encode floor.
#   bench/capture/compare.sh [--short] [BUILD_DIR] [RUNS]
# --short (what ./test.sh runs): one small screen, 2 runs, a glance of the
# Google Benchmark.
# BUILD_DIR must hold bench/capture/capture_bench and capture_loop
# (default: build). scrot and maim are whole processes per capture;
# Tarnwick is timed in-process, request after request, as the resident
# program captures.
set -euo pipefail
export TW_BENCH_SHORT=${TW_BENCH_SHORT:-0}
if [ "${1:-}" = --short ]; then TW_BENCH_SHORT=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-$([ "$TW_BENCH_SHORT" = 1 ] && echo 2 || echo 20)}

if [ "${TW_COMPARE_INNER:-}" = 1 ]; then
  size=$3
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  display -window root "$4" >/dev/null 2>&1 || true  # returns 1 even when the root is painted
  # Milliseconds per run of a command, averaged over $runs whole processes.
  per_run() {
    local start end
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v n="$runs" 'BEGIN { printf "%.1f", ns / n / 1e6 }'
  }
  "$build/bench/capture/capture_loop" jpeg 2 "$work" >/dev/null  # warm the caches
  tw_jpg=$("$build/bench/capture/capture_loop" jpeg "$runs" "$work")
  tw_bmp=$("$build/bench/capture/capture_loop" bmp "$runs" "$work")
  scrot_jpg=$(per_run scrot -o -q 80 "$work/s.jpg")
  scrot_bmp=$(per_run scrot -o "$work/s.bmp")
  maim_jpg=$(per_run maim -f jpg -m 8 "$work/m.jpg")
  maim_bmp=$(per_run maim -f bmp "$work/m.bmp")
  min_time=$([ "$TW_BENCH_SHORT" = 1 ] && echo 0.01 || echo 1)
  TW_BENCH_DIR=$work "$build/bench/capture/capture_bench" --benchmark_format=csv --benchmark_min_time="$min_time" \
    2>"$work/bench.err" >"$work/bench.csv" || { cat "$work/bench.err" >&2; exit 1; }
  bench() { awk -F, -v n="\"$1\"" '$1 == n { printf "%.2f", $3 }' "$work/bench.csv"; }
  cpu() { awk -F, -v n="\"$1\"" '$1 == n { printf "%.2f", $4 }' "$work/bench.csv"; }
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
  echo "== $size, $runs runs, milliseconds per capture (median for Tarnwick, mean for the others)"
  printf '%-6s %10s %8s %8s %14s %14s\n' format tarnwick scrot maim scrot/tarnwick maim/tarnwick
  printf '%-6s %10s %8s %8s %14s %14s\n' jpeg "$tw_jpg" "$scrot_jpg" "$maim_jpg" \
    "$(ratio "$scrot_jpg" "$tw_jpg")" "$(ratio "$maim_jpg" "$tw_jpg")"
  printf '%-6s %10s %8s %8s %14s %14s\n' bmp "$tw_bmp" "$scrot_bmp" "$maim_bmp" \
    "$(ratio "$scrot_bmp" "$tw_bmp")" "$(ratio "$maim_bmp" "$tw_bmp")"
  # A benchmark that failed (SkipWithError) leaves its row without times.
  for b in captureJpegToFile grabEncodeJpegFloor captureBmpToFile grabBmpFloor grabBmpWriteFloor; do
    [ -n "$(bench $b)" ] || { echo "capture_bench: $b gave no time" >&2; cat "$work/bench.csv" >&2; exit 1; }
  done
  echo "-- Google Benchmark (wall ms / CPU ms)"
  for b in captureJpegToFile grabEncodeJpegFloor captureBmpToFile grabBmpFloor grabBmpWriteFloor; do
    printf '%-22s %8s %8s\n' "$b" "$(bench $b)" "$(cpu $b)"
  done
  echo "capture_loop jpeg / grabEncodeJpegFloor: $(ratio "$tw_jpg" "$(bench grabEncodeJpegFloor)")"
  echo "captureJpegToFile / grabEncodeJpegFloor: $(ratio "$(bench captureJpegToFile)" "$(bench grabEncodeJpegFloor)")"
  echo "capture_loop bmp / grabBmpWriteFloor:    $(ratio "$tw_bmp" "$(bench grabBmpWriteFloor)")"
  echo "captureBmpToFile / grabBmpWriteFloor:    $(ratio "$(bench captureBmpToFile)" "$(bench grabBmpWriteFloor)")"
  echo "captureBmpToFile / grabBmpFloor:         $(ratio "$(bench captureBmpToFile)" "$(bench grabBmpFloor)")"
  exit 0
fi

sizes=(1920x1080 3840x2160)
[ "$TW_BENCH_SHORT" = 1 ] && sizes=(640x480)
for size in "${sizes[@]}"; do
  pic=$("$here/../picture.sh" "$size")
  TW_COMPARE_INNER=1 "$root/tests/x11/with-xvfb" --size "$size" -- "$0" "$build" "$runs" "$size" "$pic"
done
