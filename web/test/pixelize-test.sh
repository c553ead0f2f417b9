#!/usr/bin/env bash
# Writes productions whose distortion_pixelize meshes are 100 x 100 and 256 x 256 blocks (the
# largest a script may ask for) into a temporary folder, packages each for the page, and checks
# that they play there: frames keep coming, the blocks show, no message.
# Usage: web/test/pixelize-test.sh [BUILD_DIR]   (after web/build.sh)
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(realpath -m "${1:-$repo/build-web}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A white picture over the whole view, clear to black: only the blocks can light the window,
# since the picture itself lands in the small capture region.
write_production() {  # FOLDER MESH_SIZE
  local folder=$1 mesh=$2
  mkdir -p "$folder/data/graphics"
  cp "$repo/examples/glasswake/data/graphics/loading.jpg" "$repo/examples/glasswake/data/graphics/white.png" \
    "$folder/data/graphics/"
  cat > "$folder/script.txt" <<SCRIPT
settings { title = "Pixelize $mesh x $mesh" length = 600000 start = 0 }
graphic { name = "white" file = "data/graphics/white.png" }

effect ( "framebuffer_clear" ) {
	name = "clear" begin = 0 end = 600000 layer = 0
	clearColor = true clearStencil = false clearDepth = true
	colorValue = ( 0, 0, 0 ) stencilValue = 0 depthValue = 1
}
effect ( "bitmap_standard" ) {
	name = "picture" begin = 0 end = 600000 layer = 1
	texture = "white"
	x = 0 y = 0 z = -5 width = 8 height = 6 angleX = 0 angleY = 0 angleZ = 0
	alpha = 1
}
effect ( "distortion_pixelize" ) {
	name = "blocks" begin = 0 end = 600000 layer = 2
	textureSizeX = 256 textureSizeY = 256
	meshSizeX = $mesh meshSizeY = $mesh
}
SCRIPT
}

names=()
for mesh in 100 256; do
  write_production "$work/pixelize-$mesh-production" "$mesh"
  "$repo/web/package" "$work/pixelize-$mesh-production" "$work/pixelize-$mesh" "$build_dir" >/dev/null
  names+=("pixelize-$mesh")
done
cd "$repo/web/test"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund
node plays.mjs "$work" "${names[@]}"
