#!/usr/bin/env bash
# Runs every benchmark script in bench/ in its short mode (a few iterations,
# no targets), one after another, so that a benchmark which no longer runs
# fails ./test.sh. Each script's output goes to build/bench-short/<name>.log
# and is shown when it fails; the run fails, naming every script that did.
# A script in bench/*/ missing from the list below fails too, so none is
# forgotten; one that hangs is stopped after 10 minutes (the fuzz run, whose
# first run builds every target with clang, after an hour).
#   bench/run-short.sh [BUILD_DIR]    (after the build: ./test.sh runs it)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)

scripts=(capture/compare.sh oneshot/compare.sh latency/run.sh region/ring-cpu.sh region/region-latency.sh idle/idle.sh soak/soak.sh
  upload/run.sh receiver/slow-uploaders.sh wayland/compare.sh history/list.sh s3/compare.sh fuzz/run.sh)
# The arguments each takes after --short (soak and idle always use build/).
args_of() {
  case $1 in
    upload/run.sh) args=("$build/bench/upload") ;;
    idle/idle.sh | soak/soak.sh | receiver/slow-uploaders.sh | fuzz/run.sh) args=() ;;
    *) args=("$build") ;;
  esac
}

logs=$build/bench-short
mkdir -p "$logs"
failed=()
listed=" ${scripts[*]} "
for s in "$here"/*/*.sh; do
  s=${s#"$here"/}
  [[ "$listed" == *" $s "* ]] || { echo "bench/$s: not run by bench/run-short.sh" >&2; failed+=("bench/$s"); }
done

total=$SECONDS
for script in "${scripts[@]}"; do
  args_of "$script"
  log=$logs/${script//\//-}.log
  limit=600
  [ "$script" = fuzz/run.sh ] && limit=3600
  start=$SECONDS
  if timeout -k 10 "$limit" "$here/$script" --short "${args[@]}" </dev/null >"$log" 2>&1; then
    printf '%-34s ok      %3d s\n' "bench/$script" $((SECONDS - start))
  else
    printf '%-34s FAILED  %3d s (log %s)\n' "bench/$script" $((SECONDS - start)) "$log"
    sed 's/^/    /' "$log" | tail -n 40
    failed+=("bench/$script")
  fi
done
echo "short benchmark runs: $((SECONDS - total)) s"
[ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }
