#!/usr/bin/env bash
# Gets everything the page's tests use ready: Chromium and puppeteer-core, the web libraries and
# the player (web/build.sh), glasswake packaged for the page, and glasswake captured natively at
# the frame rate the comparison uses.
# Usage: web/test/prepare.sh NATIVE_DEMOPLAYER BUILD_DIR FPS
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
native=$(realpath "$1")
build_dir=$(realpath -m "$2")
fps=$3
production=$repo/examples/glasswake

if [ ! -x /usr/bin/chromium ]; then
  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q chromium
fi
"$repo/web/build.sh" "$build_dir"
"$repo/web/package" "$production" "$build_dir/page" "$build_dir"
capture=$build_dir/native-capture-$fps
if [ ! -f "$capture/.complete" ]; then
  rm -rf "$capture"
  (cd "$production" && MESA_SHADER_CACHE_DISABLE=true "$native" --capture "$capture" --fps "$fps" .)
  touch "$capture/.complete"
fi
cd "$repo/web/test"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
