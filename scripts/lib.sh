# Shared by scripts/run and scripts/test: quiet builds that still show what failed.

# step WHAT COMMAND...: runs the command with its output kept in a log; prints
# the log when it fails, and the warnings cmake gives (a missing library).
step() {
    local what=$1
    shift
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        echo "== $what failed:" >&2
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    grep -A3 "CMake Warning" "$log" >&2 || true
    rm -f "$log"
}

# suite WHAT COMMAND...: runs a test suite; prints its closing lines when it
# passes and all of its output when it fails.
suite() {
    local what=$1
    shift
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log"
        echo "== $what failed" >&2
        rm -f "$log"
        exit 1
    fi
    grep -E "tests passed|tests failed|Total Test time|not run|Skipped|\*\*\*" "$log" || tail -n 3 "$log"
    rm -f "$log"
}
