#!/usr/bin/env bash
# The retry runs a program again, five times at most, only when LeakSanitizer's tracer died in it, and
# passes every other outcome through unchanged.
set -u
retry=$(dirname "$0")/leak-check-retry.sh
export LEAK_CHECK_RETRY_PAUSE=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in test program: its first run behaves as the case says, later runs pass.
cat >"$work/program" <<'PROGRAM'
#!/usr/bin/env bash
runs=$(cat "$1" 2>/dev/null || echo 0)
echo $((runs + 1)) >"$1"
echo "listed test"
tracer_died() { echo "Tracer caught signal 11: addr=0xa60"; echo "==1==LeakSanitizer has encountered a fatal error."; }
if ((runs == 0)); then
    case $2 in
    tracer-on-stderr) tracer_died >&2; exit 1 ;;
    tracer-in-output) tracer_died; exit 1 ;;
    failure) echo "[  FAILED  ] A.B" >&2; exit 1 ;;
    leak) echo "ERROR: LeakSanitizer: detected memory leaks" >&2; exit 23 ;;
    esac
fi
[[ $2 != tracer-every-time ]] || { tracer_died >&2; exit 1; }
exit 0
PROGRAM
chmod +x "$work/program"

failures=0
check() { # case, expected status, expected runs
    rm -f "$work/runs"
    "$retry" "$work/program" "$work/runs" "$1" >"$work/stdout" 2>/dev/null
    local status=$? runs
    runs=$(cat "$work/runs")
    if ((status != $2 || runs != $3)) || ! grep -q "listed test" "$work/stdout"; then
        echo "case $1: status $status after $runs runs, expected $2 after $3 (stdout kept: $(grep -c . "$work/stdout") lines)"
        failures=$((failures + 1))
    fi
}
check passes 0 1
check tracer-on-stderr 0 2
check tracer-in-output 0 2
check failure 1 1
check leak 23 1
check tracer-every-time 1 6
exit $((failures > 0))
