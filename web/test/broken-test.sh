#!/usr/bin/env bash
# Packages two broken copies of glasswake (a picture missing, a script error) and checks that the
# page shows each message naming the file and stays usable.
# Usage: web/test/broken-test.sh [BUILD_DIR]   (after web/build.sh)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(realpath -m "${1:-$repo/build-web}")
work=$build_dir/broken
rm -rf "$work" && mkdir -p "$work"

# Loose files, without data.dat, so that one can be left out.
copy() {
  mkdir -p "$work/$1-production"
  (cd "$repo/examples/glasswake" && cp -r script.txt data models "$work/$1-production/")
}
copy missing-picture
rm "$work/missing-picture-production/data/graphics/star.png"
copy script-error
sed -i '0,/^settings {/s//settings {\n\tnot a setting/' "$work/script-error-production/script.txt"

for name in missing-picture script-error; do
  "$repo/web/package" "$work/$name-production" "$work/$name" "$build_dir" >/dev/null
done
cd "$repo/web/test"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
node broken.mjs "$work" missing-picture "data/graphics/star.png" script-error "script.txt"
