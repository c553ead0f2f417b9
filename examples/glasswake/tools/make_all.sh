#!/bin/sh
# Regenerates every asset of Glasswake from its generator and packs data.dat.
#
#   tools/make_all.sh [DEMOPACK]
#
# Needs python3, ImageMagick's convert, g++ with lib3ds-dev, and a built demopack (for
# example build/demopack); without one the data tree is made and packing is skipped.
set -eu

production=$(cd "$(dirname "$0")/.." && pwd)
cd "$production"

python3 tools/make_textures.py "$production"
python3 tools/make_tune.py "$production"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
g++ -std=c++17 -O2 -Wall -Wextra -o "$scratch/make_scene" tools/make_scene.cpp -l3ds
"$scratch/make_scene" models/beacon.3ds

demopack=${1:-demopack}
if command -v "$demopack" >/dev/null 2>&1; then
    tools/pack.sh "$demopack"
else
    echo "make_all.sh: no demopack given; data.dat was not repacked" >&2
fi
