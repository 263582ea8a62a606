#!/usr/bin/env bash
# Builds the INI fuzz target with clang (libFuzzer, ASan, UBSan) outside the
# main build and runs it for a bounded time.
#   bench/fuzz/run.sh [seconds=60]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
seconds=${1:-60}
out=${FUZZ_OUT:-$repo/build-fuzz}
mkdir -p "$out/corpus"
cp -n "$here"/seeds/* "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$repo" "$repo/settings/Ini.cpp" "$here/IniFuzz.cpp" -o "$out/ini_fuzz"
cd "$out"
./ini_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 corpus
