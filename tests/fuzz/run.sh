#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a working copy of its seed corpus:
#   run.sh TARGET_BINARY SEED_CORPUS WORK_DIR SECONDS [extra libFuzzer flags]
# A finding leaves its input in WORK_DIR (crash-*, timeout-*, oom-*) and fails the run; copy it
# into the seed corpus as a regression case.
set -euo pipefail
target=$(realpath "$1") seeds=$(realpath "$2") work="$3" seconds="$4"
shift 4
mkdir -p "$work/corpus"
cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
# Paths are made absolute first: the run happens inside WORK_DIR.
dict="$(cd "$(dirname "$0")" && pwd)/$(basename "$seeds").dict"
dictArg=()
[ -f "$dict" ] && dictArg=(-dict="$dict")
cd "$work"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dictArg[@]}" "$@" corpus
