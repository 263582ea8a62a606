#!/usr/bin/env bash
# Times opening the history window on a history of 10,000 captures, on an
# X server of its own: from its creation to the list's first paint, and to
# the previews of the rows on screen (made from 1920x1080 JPEG files off the
# GUI thread) being in. Prints the medians.
#   bench/history/window.sh [--short] [BUILD_DIR] [RUNS]
# --short (what ./test.sh runs): 500 rows, 3 runs, failing when the window
# reads more than its first pages (or less than one).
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
mkdir "$work/pictures"
"$build/bench/history/tw_bench_history_fill" "$work/history.sqlite3" "$rows" "$work/pictures"
# The newest captures' files, enough for the rows on screen.
convert -size 1920x1080 plasma:fractal -quality 80 "$work/pictures/$((rows - 1)).jpg"
for ((i = rows - 2; i >= rows - 12; i--)); do cp "$work/pictures/$((rows - 1)).jpg" "$work/pictures/$i.jpg"; done
read -r shown ms previews < <(XDG_RUNTIME_DIR=$work "$root/tests/x11/with-xvfb" --wm -- "$build/bench/history/tw_bench_history_window" \
  "$work/history.sqlite3" "$runs")
# Paged: a page or two of 100 rows, never the whole history.
((shown >= 100 && shown < rows)) || { echo "the window showed $shown of $rows rows, not its first pages" >&2; exit 1; }
echo "history of $rows rows, median of $runs openings (ms)"
printf '%-44s %8s\n' "history window, created to first paint" "$ms" \
  "... to the previews of the rows on screen" "$previews"
