#!/usr/bin/env bash
# Whether two players draw the same pictures: each production captured at 10 frames a second
# by both, then compared frame by frame with bench_player_pictures (by default every frame
# within a mean difference of 1.0 and at most 1% of its pixels off by more than 16 levels).
# Usage: bench/player_pictures.sh OLD_PLAYER NEW_PLAYER [PRODUCTION...]
#   PRODUCTION: production folders; by default examples/glasswake and two short productions
#   written into the work folder for what it draws little of: distortion_pixelize with 100 x 100
#   and 256 x 256 blocks, and the example's model in wireframe.
# Environment:
#   COMPARE        the comparison program (default build/bench/bench_player_pictures)
#   PICTURES_WORK  the work folder for productions, captures and logs (default: a new one from
#                  mktemp -d); it is kept, to look at the frames afterwards (glasswake takes
#                  about 420 MB a player)
#   MEAN_LIMIT, SHARE_LIMIT, THRESHOLD   the comparison's limits (default 1.0, 1 percent, 16)
# Exit 0 when every production passes, 1 when one fails, 2 on a usage error.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
example=$repo/examples/glasswake

usage() {
  echo "usage: $0 OLD_PLAYER NEW_PLAYER [PRODUCTION...]" >&2
  exit 2
}

# The players may be paths or names found on PATH.
executable() {
  command -v -- "$1" > /dev/null 2>&1 || { echo "$0: cannot run $2 '$1'" >&2; exit 2; }
}

[ $# -ge 2 ] || usage
old_player=$1
new_player=$2
shift 2
executable "$old_player" "the old player"
executable "$new_player" "the new player"
compare=${COMPARE:-$repo/build/bench/bench_player_pictures}
[ -x "$compare" ] || { echo "$0: no comparison program at $compare (build bench_player_pictures, or set COMPARE)" >&2; exit 2; }
for production in "$@"; do
  [ -f "$production/script.txt" ] || { echo "$0: no script.txt in '$production'" >&2; exit 2; }
done

if [ -n "${PICTURES_WORK:-}" ]; then
  work=$PICTURES_WORK
  mkdir -p -- "$work"
else
  work=$(mktemp -d)
fi
work=$(cd "$work" && pwd)

# Copies the named files of the example into a production folder, keeping their paths.
copy_from_example() {
  local production=$1 file
  shift
  for file in "$@"; do
    mkdir -p "$production/$(dirname "$file")"
    cp "$example/$file" "$production/$file"
  done
}

clear_effect() {
  cat <<'EOF'
effect ( "framebuffer_clear" ) {
	name = "clear" begin = 0 end = 3000 layer = 0
	clearColor = true clearStencil = false clearDepth = true
	colorValue = ( 0, 0, 0 ) stencilValue = 0 depthValue = 1
}
EOF
}

# A turning sky and the logo in blocks: 100 x 100 blocks (a width they do not divide), then
# 256 x 256, the most a mesh takes.
write_pixelize_production() {
  local production=$1
  copy_from_example "$production" data/graphics/loading.jpg data/graphics/sky.jpg data/graphics/logo.png
  {
    cat <<'EOF'
settings { title = "Pixelize" length = 3000 start = 0 }

graphic { name = "sky" file = "data/graphics/sky.jpg" }
graphic { name = "logo" file = "data/graphics/logo.png" }

EOF
    clear_effect
    cat <<'EOF'
effect ( "bitmap_standard" ) {
	name = "backdrop" begin = 0 end = 3000 layer = 1
	texture = "sky"
	x = 0 y = 0 z = -20 width = 11.1 height = 8.3 angleX = 0 angleY = 0
	angleZ = curve ( "linear" ) { time = 0 value = 0 time = 3000 value = 30 }
	alpha = 1
}

effect ( "bitmap_standard" ) {
	name = "title" begin = 0 end = 3000 layer = 2
	texture = "logo"
	x = 0 y = 0.35 z = -5 width = 2.4 height = 0.6 angleX = 0 angleZ = 0
	angleY = curve ( "linear" ) { time = 0 value = -20 time = 3000 value = 20 }
	alpha = 1
}

effect ( "distortion_pixelize" ) {
	name = "blocks100" begin = 0 end = 1499 layer = 3
	textureSizeX = 512 textureSizeY = 512
	meshSizeX = 100 meshSizeY = 100
}

effect ( "distortion_pixelize" ) {
	name = "blocks256" begin = 1500 end = 3000 layer = 3
	textureSizeX = 512 textureSizeY = 512
	meshSizeX = 256 meshSizeY = 256
}
EOF
  } > "$production/script.txt"
}

# The example's model as outlines, unlit in a colour, then lit.
write_wireframe_production() {
  local production=$1
  copy_from_example "$production" data/graphics/loading.jpg data/scene/floor.png data/scene/panel.png \
    models/beacon.3ds
  {
    cat <<'EOF'
settings { title = "Wireframe" length = 3000 start = 0 }

graphic { name = "floor" file = "data/scene\floor.png" }
graphic { name = "panel" file = "data/scene\panel.png" }
model { name = "beacon" file = "models/beacon.3ds" texturesPath = "data/scene" }

EOF
    clear_effect
    cat <<'EOF'
effect ( "scene_standard" ) {
	name = "outlines" begin = 0 end = 1499 layer = 1
	model = "beacon"
	lighting = false wireframe = true wireColor = ( 1.0, 0.35, 0.85 )
}

effect ( "scene_standard" ) {
	name = "litOutlines" begin = 1500 end = 3000 layer = 1
	model = "beacon"
	lighting = true wireframe = true wireColor = ( 1, 1, 1 )
}
EOF
  } > "$production/script.txt"
}

if [ $# -eq 0 ]; then
  rm -rf -- "$work/productions"
  mkdir -p "$work/productions"
  write_pixelize_production "$work/productions/pixelize"
  write_wireframe_production "$work/productions/wireframe"
  set -- "$example" "$work/productions/pixelize" "$work/productions/wireframe"
fi

# Captures a production into a fresh folder; its messages go to FOLDER.log.
capture() {
  local player=$1 production=$2 folder=$3 started=$SECONDS status=0
  rm -rf -- "$folder"
  "$player" --capture "$folder" --fps 10 --no-dialog -- "$production" > "$folder.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "capture by $player failed (exit $status); the end of $folder.log:"
    tail -n 5 "$folder.log" | sed 's/^/  /'
    return 1
  fi
  echo "captured by $player in $((SECONDS - started)) s"
}

# Captures and compares one production; prints its result and returns it as its status.
compare_production() {
  local production=$1 folder=$2 status=0
  mkdir -p "$folder"
  capture "$old_player" "$production" "$folder/old" || return 1
  capture "$new_player" "$production" "$folder/new" || return 1
  "$compare" "$folder/old" "$folder/new" "${MEAN_LIMIT:-1.0}" "${SHARE_LIMIT:-1}" "${THRESHOLD:-16}" 2>&1 |
    tee "$folder/compare.txt" || status=$?
  return "$status"
}

echo "work folder: $work"
results=()
failed=0
number=0
for production in "$@"; do
  number=$((number + 1))
  name=$(basename -- "$(cd "$production" && pwd)")
  echo "== $name ($production)"
  if compare_production "$production" "$work/captures/$number-$name"; then
    results+=("PASS  $name")
  else
    results+=("FAIL  $name")
    failed=1
  fi
done

echo "== results (frames and logs in $work/captures)"
printf '%s\n' "${results[@]}"
exit "$failed"
