#!/usr/bin/env bash
# Runs a sanitized test program. LeakSanitizer checks for leaks at exit from a tracer task that
# stops the process; on rare occasions that tracer dies inside the sanitizer runtime ("Tracer caught
# signal 11") after every test has run, and the program exits 1 without having checked anything.
# Such a run is run once more, so that its leak check does happen: a real leak is reported by the
# second run as by the first, and every other failure (any run without that signature, or a second
# run that fails in any way) counts as it is.
set -u
# Both streams are kept apart as they come (test discovery reads the list from stdout) and copied
# for the check: a program that runs another one may show that one's stderr in its own stdout.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
{
    { "$@" 3>&- | tee "$output"; exit "${PIPESTATUS[0]}"; } 2>&1 1>&3 3>&- | tee "$errors" >&2
    status=${PIPESTATUS[0]}
} 3>&1
if ((status != 0)) && grep -q "Tracer caught signal" "$output" "$errors" &&
    grep -q "LeakSanitizer has encountered a fatal error" "$output" "$errors"; then
    echo "leak-check-retry: LeakSanitizer's tracer died at exit; running the program once more" >&2
    "$@"
    status=$?
fi
exit "$status"
