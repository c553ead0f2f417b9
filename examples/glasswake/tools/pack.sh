#!/bin/sh
# Packs Glasswake's data tree and its sync track files (sync_*.track, beside script.txt)
# into a solid data.dat beside script.txt and checks that every entry comes back out byte
# for byte. Models stay outside: the player reads them
# from the folder.
#
#   tools/pack.sh [DEMOPACK]     DEMOPACK: the demopack program (default: demopack on PATH)
set -eu

production=$(cd "$(dirname "$0")/.." && pwd)
demopack=${1:-demopack}
if ! command -v "$demopack" >/dev/null 2>&1; then
    echo "pack.sh: cannot run '$demopack'; give the path of a built demopack" >&2
    exit 2
fi

cd "$production"
files=$( (find data -type f; find . -maxdepth 1 -type f -name 'sync_*.track' | sed 's|^\./||') | LC_ALL=C sort)
rm -f data.dat.new
# shellcheck disable=SC2086 # the data paths hold no blanks
"$demopack" create data.dat.new --solid -C "$production" $files

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for file in $files; do
    "$demopack" extract data.dat.new "$file" -o "$scratch/entry"
    if ! cmp -s "$file" "$scratch/entry"; then
        echo "pack.sh: $file does not come back out of the archive unchanged" >&2
        exit 1
    fi
done
mv data.dat.new data.dat
echo "data.dat: $(echo "$files" | wc -l) entries, $(wc -c < data.dat) bytes, all verified"
