#!/usr/bin/env bash
# Runs a sanitized test program. LeakSanitizer checks for leaks at exit from a tracer task that
# stops the process; on rare occasions that tracer dies inside the sanitizer runtime ("Tracer caught
# signal 11") after every test has run, and the program exits 1 without having checked anything.
# Such a run is run again, up to five more times after a pause that doubles each time (2 to 32 s),
# so that its leak check does happen:
# a real leak is reported by a later run as by the first, and every other failure (any run without
# that signature, or a last run that fails in any way) counts as it is. On a loaded machine (two
# sanitized test programs beside a browser) the tracer has died twice in a row in one program, and
# once three times in a row on an otherwise quiet one; beside another build and its tests, five times
# in a row within ten seconds. LEAK_CHECK_RETRY_PAUSE sets the first pause in seconds (default 2).
set -u
# Both streams are kept apart as they come (test discovery reads the list from stdout) and copied
# for the check: a program that runs another one may show that one's stderr in its own stdout.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
run_kept() {
    {
        { "$@" 3>&- | tee "$output"; exit "${PIPESTATUS[0]}"; } 2>&1 1>&3 3>&- | tee "$errors" >&2
        return "${PIPESTATUS[0]}"
    } 3>&1
}
tracer_died() {
    grep -q "Tracer caught signal" "$output" "$errors" &&
        grep -q "LeakSanitizer has encountered a fatal error" "$output" "$errors"
}
run_kept "$@"
status=$?
pause=${LEAK_CHECK_RETRY_PAUSE:-2}
for _ in 1 2 3 4 5; do
    if ((status == 0)) || ! tracer_died; then
        break
    fi
    echo "leak-check-retry: LeakSanitizer's tracer died at exit; running the program once more in ${pause} s" >&2
    sleep "$pause"
    pause=$((pause * 2))
    run_kept "$@"
    status=$?
done
exit "$status"
