#!/usr/bin/env bash
# Builds demoplayer and plays the bundled example. Run as root on Debian 12 from anywhere; it
# installs the Debian packages the build needs first. Without a display there is nothing to
# play on, so it renders the demo offline instead (10 frames a second) and says where the
# frames and a contact sheet of them are.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

packages=(
    cmake g++ pkg-config
    libsdl2-dev libgtk-3-dev libdevil-dev lib3ds-dev
    libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0
    libopenmpt-dev libmpg123-dev libvorbis-dev libpng-dev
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

output="$top/capture/glasswake"
echo "No display here: rendering the demo offline into $output instead (this takes a few minutes)."
./build/demoplayer --capture "$output" --fps 10 "$production"
echo "Frames: $output/frame_*.png (10 a second), sound: $output/audio.wav"
echo "Contact sheet: $output/contact_sheet.png"
