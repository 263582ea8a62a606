#!/usr/bin/env bash
# Times `tarnwick history --limit 50` (and with --json) as whole processes on
# a history of 10,000 captures, against `tarnwick --version` (the process
# alone) and the sqlite3 shell reading the same 50 rows, and prints medians.
#   bench/history/list.sh [--short] [BUILD_DIR] [RUNS]
# --short (what ./test.sh runs): 500 rows, 3 runs, failing when a listing
# fails or lists the wrong number of rows.
set -euo pipefail
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rows=$([ $short = 1 ] && echo 500 || echo 10000)
runs=${2:-$([ $short = 1 ] && echo 3 || echo 30)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A portable copy: config.ini beside it, so the history is in $work.
cp "$build/tarnwick" "$build/tarnwick-tray" "$work/"
printf '[settings]\nstartwindows=0\n' >"$work/config.ini"
"$build/bench/history/tw_bench_history_fill" "$work/history.sqlite3" "$rows"

# The listing must be right before it is timed.
lines=$("$work/tarnwick" history --limit 50 | wc -l)
json=$("$work/tarnwick" history --limit 50 --json | wc -l)
[ "$lines" = 50 ] && [ "$json" = 50 ] || { echo "listed $lines lines and $json JSON lines, not 50" >&2; exit 1; }

median() {
  local times=() start end
  for ((i = 0; i < runs; i++)); do
    start=${EPOCHREALTIME/./}
    "$@" >/dev/null
    end=${EPOCHREALTIME/./}
    times+=($((10#$end - 10#$start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END {
    m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'
}

version=$(median "$work/tarnwick" --version)
list=$(median "$work/tarnwick" history --limit 50)
listjson=$(median "$work/tarnwick" history --limit 50 --json)
sql=-
if command -v sqlite3 >/dev/null; then
  sql=$(median sqlite3 "$work/history.sqlite3" "SELECT * FROM captures ORDER BY id DESC LIMIT 50")
fi
echo "history of $rows rows, medians of $runs whole processes (ms)"
printf '%-44s %8s\n' "tarnwick --version" "$version" \
  "tarnwick history --limit 50" "$list" \
  "tarnwick history --limit 50 --json" "$listjson" \
  "sqlite3 shell, the same 50 rows" "$sql"
