#!/usr/bin/env bash
# Times `tarnwick history --limit 50` (and with --json) as whole processes on
# a history of 10,000 captures, against `tarnwick --version` (the process
# alone) and the sqlite3 shell reading the same 50 rows; and opening the
# History window on it, on an X server of its own: to the list's first paint,
# and to the previews of the rows on screen (made from 1920x1080 JPEG files
# off the GUI thread). Prints medians.
#   bench/history/list.sh [--short] [BUILD_DIR] [RUNS]
# --short (what ./test.sh runs): 500 rows, 3 runs, failing when a listing
# fails or lists the wrong number of rows, or the window reads more than its
# first pages.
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
mkdir "$work/pictures"
"$build/bench/history/tw_bench_history_fill" "$work/history.sqlite3" "$rows" "$work/pictures"
# The newest captures' files, enough for the rows on screen.
convert -size 1920x1080 plasma:fractal -quality 80 "$work/pictures/$((rows - 1)).jpg"
for ((i = rows - 2; i >= rows - 12; i--)); do cp "$work/pictures/$((rows - 1)).jpg" "$work/pictures/$i.jpg"; done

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
read -r shown painted previews < <(XDG_RUNTIME_DIR=$work "$root/tests/x11/with-xvfb" --wm -- \
  "$build/bench/history/tw_bench_history_window" "$work/history.sqlite3" "$runs")
# Paged: a page or two of 100 rows, never the whole history.
((shown >= 100 && shown < rows)) || { echo "the window read $shown of $rows rows, not its first pages" >&2; exit 1; }

echo "history of $rows rows, medians of $runs runs (ms)"
printf '%-44s %8s\n' "tarnwick --version" "$version" \
  "tarnwick history --limit 50" "$list" \
  "tarnwick history --limit 50 --json" "$listjson" \
  "sqlite3 shell, the same 50 rows" "$sql" \
  "History window, created to first paint" "$painted" \
  "... to the previews of the rows on screen" "$previews"
