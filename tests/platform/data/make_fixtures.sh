#!/bin/sh
# Makes the small stream tunes the music tests decode. Run once from anywhere;
# the results are committed, so the tests never need these tools.
# Needs Debian's sox, vorbis-tools (oggenc) and lame.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1.5 s, 44100 Hz stereo: 440 Hz left, 660 Hz right (66150 frames).
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 1.5 sine 440 sine 660 vol 0.5
oggenc --quiet -q 0 -o tone.ogg "$work/tone.wav"
lame --quiet -b 64 "$work/tone.wav" tone.mp3

# 1 s, 22050 Hz mono: must come out at 44100 Hz stereo (44100 frames).
sox -n -r 22050 -c 1 -b 16 "$work/mono.wav" synth 1 sine 440 vol 0.5
oggenc --quiet -q 0 -o tone_22050_mono.ogg "$work/mono.wav"
