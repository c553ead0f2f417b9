#!/usr/bin/env bash
# Builds the player for the web: the libraries first (once, see build-deps.sh), then the player.
# Usage: web/build.sh [BUILD_DIR]   (default: build-web beside this folder)
# Leaves BUILD_DIR/player/demoplayer.{js,wasm}.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$repo/build-web}")
jobs=${DEMOPLAYER_JOBS:-2}
export NODE_PATH=/usr/share/nodejs NODE_OPTIONS=--no-experimental-fetch
# emcc runs under the system's Python, not a python3 found first on PATH: a version manager's shim
# there costs more than half a second a call, and configure scripts call emcc hundreds of times.
if [ -x /usr/bin/python3 ]; then export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}; fi

"$repo/web/build-deps.sh" "$build_dir"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
nice -n 10 emcmake cmake -S "$repo/web" -B "$build_dir/player" -DCMAKE_BUILD_TYPE=Release \
  -DDEMOPLAYER_WEB_DEPS="$build_dir/deps/prefix" -DDEMOPLAYER_WERROR=ON "${launcher[@]}" >/dev/null
nice -n 10 cmake --build "$build_dir/player" --target demoplayer -j"$jobs"
