#!/usr/bin/env bash
# Runs one fuzzer for a fixed time on a fresh copy of its seeds: run.sh FUZZER SEEDS WORK SECONDS.
# Exits non-zero on any finding; the input that found it is left in WORK.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")/.." && pwd)/.ci/lsan.supp:print_suppressions=0}
rm -rf "$work"
mkdir -p "$work/corpus"
cp -r "$seeds"/. "$work/corpus/"
cd "$work"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 corpus
