#!/usr/bin/env bash
# Builds demoplayer and plays the bundled example. Run as root on Debian 12 from anywhere; it
# installs the Debian packages the build needs first. Without a display there is nothing to
# play on, so it renders the demo offline into a video instead (30 frames a second) and says
# where it and a contact sheet of it are.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

packages=(
    cmake g++ pkg-config
    libsdl2-dev libgtk-3-dev libdevil-dev lib3ds-dev
    libepoxy-dev libglm-dev libgl1-mesa-dri libegl-mesa0 libgles2
    libopenmpt-dev libmpg123-dev libvorbis-dev libpng-dev libdeflate-dev zlib1g-dev libjpeg-dev libasound2-dev
    libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DDEMOPLAYER_TESTS=OFF -DDEMOPLAYER_BENCH=OFF
cmake --build build -j "$(nproc)" --target demoplayer

production="$top/examples/glasswake"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec ./build/demoplayer "$production"
fi

output="$top/capture/glasswake.mp4"
echo "No display here: rendering the demo offline into $output instead (this takes a few minutes)."
./build/demoplayer --capture "$output" --fps 30 "$production"
echo "Video: $output"
echo "Contact sheet: $top/capture/glasswake_mp4_contact_sheet.png"
