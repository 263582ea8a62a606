# Sourced by the benchmarks that run the built programs as a user would
# (bench/idle, bench/soak): reads `[--short] [N]` and checks the build.
#   programArgs SHORT_N FULL_N "$@"
# sets short (1 with --short, else 0), n (N, or the default of the mode) and
# build (the checkout's build/ folder, which must hold the launcher and the
# tray program it starts from its own folder, as installed). Run from the
# checkout's root.
programArgs() {
  local shortN=$1 fullN=$2
  shift 2
  short=0
  if [ "${1:-}" = --short ]; then short=1; shift; fi
  n=${1:-$([ $short = 1 ] && echo "$shortN" || echo "$fullN")}
  build=$(pwd)/build
  local p
  for p in tarnwick tarnwick-tray; do
    [ -x "$build/$p" ] || { echo "build first: cmake --build build --target tarnwick tarnwick-tray" >&2; exit 1; }
  done
}
