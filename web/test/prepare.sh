#!/usr/bin/env bash
# The page against the native player: builds the page for a production, captures the production
# natively, renders fixed-clock frames in headless Chromium and compares them.
# Usage: web/test/frames-test.sh NATIVE_DEMOPLAYER [BUILD_DIR]
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "$1")
build_dir=$(realpath -m "${2:-$repo/build-web}")
production=$repo/examples/glasswake
# Ten frame times (60 fps) across glasswake's scenes, so that each of the 22 effect types is drawn
# in at least one of them (web/STATUS.md lists which where).
times=${DEMOPLAYER_WEB_TIMES:-2500,12500,15000,21000,26000,34000,44500,50000,65000,72000}
# Mean absolute difference of a frame from the native one, over RGB from 0 to 255.
threshold=${DEMOPLAYER_WEB_THRESHOLD:-6}

if [ ! -x /usr/bin/chromium ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q chromium
fi
"$repo/web/build.sh" "$build_dir"
"$repo/web/package" "$production" "$build_dir/page" "$build_dir"
capture=$build_dir/native-capture
if [ ! -f "$capture/.complete" ]; then
  rm -rf "$capture"
  (cd "$production" && MESA_SHADER_CACHE_DISABLE=true "$native" --capture "$capture" .)
  touch "$capture/.complete"
fi
cd "$repo/web/test"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
node front-smoke.mjs "$build_dir/player"
node compare-frames.mjs "$build_dir/page" "$capture" "$times" "$threshold" "$build_dir/page-frames"
