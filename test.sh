#!/usr/bin/env bash
# Set up, build and run every test (the X11 ones each on an Xvfb of their own).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup
tools/format --check
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
# The library graph must be the one docs/architecture.md draws.
tools/check-architecture build
cmake --build build
# Names as .clang-tidy says (after the build: it reads the generated headers).
tools/lint-names build
# No mutable global or static state in the product's libraries.
tools/check-globals build
(cd build && ctest --output-on-failure --timeout 600 -j2 "$@")
# Every benchmark script briefly, so that none stops running unnoticed;
# among them every fuzz target over its seeds, then a few seconds of fuzzing.
bench/run-short.sh build
