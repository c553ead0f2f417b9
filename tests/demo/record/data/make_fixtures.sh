#!/bin/sh
# Makes silence_then_tone.ogg: 5 s of silence, then 1.5 s of a loud 1 kHz tone.
# Mono at 22050 Hz and the lowest quality keep it small; the player mixes streams at 44100 Hz.
# Needs Debian's sox and vorbis-tools (oggenc).
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 22050 -c 1 -b 16 "$work/silence.wav" trim 0 5
sox -n -r 22050 -c 1 -b 16 "$work/tone.wav" synth 1.5 sine 1000 vol 0.8
sox "$work/silence.wav" "$work/tone.wav" "$work/joined.wav"
oggenc -Q -q 0 -o silence_then_tone.ogg "$work/joined.wav"
