#!/usr/bin/env bash
# A long fuzzing campaign: bench/fuzz_campaign.sh BUILD SECONDS [TARGET...]
# BUILD is a folder configured with CC=clang CXX=clang++ -DDEMOPLAYER_FUZZ=ON; each target runs
# SECONDS on a corpus kept in BUILD/fuzz/campaign-TARGET between campaigns, and prints its stats.
set -uo pipefail
build=$(cd "$1" && pwd) seconds=$2
shift 2
targets=("${@:-picture model script archive}")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# Leaks of third-party libraries are not findings; the suite reads the same list.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$source_dir/.ci/lsan.supp:print_suppressions=0}
cmake --build "$build" -j2 --target $(printf 'fuzz_%s ' ${targets[@]})
for target in ${targets[@]}; do
    corpus=$build/fuzz/campaign-$target
    mkdir -p "$corpus"
    cp -rn "$source_dir/fuzz/seeds/$target"/. "$corpus/"
    (cd "$build/fuzz" && ./fuzz_$target -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" 2>&1 | grep -E 'stat::number_of_executed_units|SUMMARY|Test unit written')
done
