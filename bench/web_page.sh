#!/usr/bin/env bash
# The web page's figures: download sizes (gzip -9) of the player and of the production, the
# page's timings on 127.0.0.1 (page load to the first loading-screen frame and to the first demo
# frame), and the frame rate of a live stretch in headless Chromium beside the native player's.
# Usage: bench/web_page.sh WEB_BUILD_DIR NATIVE_BENCH_DIR [SECONDS]
#   WEB_BUILD_DIR: where web/test/prepare.sh put the player and the page (BUILD/web in a build
#   folder configured with -DDEMOPLAYER_WEB=ON, after `ctest -L web`); NATIVE_BENCH_DIR: the
#   folder holding bench_live_rate.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
web=$(realpath "$1")
native_bench=$(realpath "$2")
seconds=${3:-20}
page=$web/page

gzipped() { gzip -9 -c "$1" | wc -c; }
total_gzipped() {
  local total=0 file
  while IFS= read -r -d '' file; do
    total=$((total + $(gzipped "$file")))
  done < <(find "$@" -type f -print0)
  echo "$total"
}

echo "== download sizes (bytes, plain / gzip -9)"
for file in demoplayer.wasm demoplayer.js index.html page.js; do
  printf '%-18s %9d / %9d\n' "$file" "$(wc -c < "$page/$file")" "$(gzipped "$page/$file")"
done
printf '%-18s %9d / %9d\n' "production/" "$(du -sb "$page/production" | cut -f1)" \
  "$(total_gzipped "$page/production" "$page/production.json")"

echo "== the page, live (headless Chromium, SwiftShader)"
(cd "$repo/web/test" && node live.mjs "$page" "$seconds")

echo "== the native player, live (llvmpipe, offscreen window)"
"$native_bench/bench_live_rate" "$repo/examples/glasswake" "$seconds"
