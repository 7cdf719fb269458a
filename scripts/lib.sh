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
# passes and all of its output when it fails. The tests of a vector kind the
# processor lacks skip saying "this processor lacks KIND": for a ctest run
# (--test-dir) they are told in one line with those kinds, not one by one.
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
    local dir="" arg previous=""
    for arg in "$@"; do
        [ "$previous" = --test-dir ] && dir=$arg
        previous=$arg
    done
    local outputs=/dev/null
    [ -n "$dir" ] && [ -f "$dir/Testing/Temporary/LastTest.log" ] && outputs=$dir/Testing/Temporary/LastTest.log
    # The tests whose output says so (by number, from ctest's log of every
    # test's output) are left out of the lines of skipped tests.
    awk '
        FILENAME == ARGV[1] {
            if ($0 ~ /^[0-9]+\/[0-9]+ Testing: /) {
                test = $0
                sub(/\/.*/, "", test)
            } else if (match($0, /this processor lacks [a-z0-9]+/)) {
                kind = substr($0, RSTART + 21, RLENGTH - 21)
                lacking[test] = 1
                if (!(kind in seen)) kinds = kinds (kinds == "" ? "" : " and ") kind
                seen[kind] = 1
            }
            next
        }
        /\*\*\*Skipped/ && match($0, /Test +#[0-9]+:/) {
            number = substr($0, RSTART, RLENGTH)
            gsub(/[^0-9]/, "", number)
            if (number in lacking) {
                skipped++
                next
            }
        }
        /^The following tests did not run:/ {
            header = $0
            next
        }
        /^\t[0-9]+ - / {
            if (($1 in lacking) && / \(Skipped\)$/) next
            if (header != "") print header
            header = ""
        }
        { print }
        END {
            if (kinds != "")
                print "   this processor lacks " kinds ": " \
                    (skipped == 0 ? "the tests" : skipped == 1 ? "1 test" : skipped " tests") " of those kernels skipped"
        }' "$outputs" "$log" |
        grep -E "tests passed|tests failed|Total Test time|not run|Skipped|\*\*\*|processor lacks" ||
        tail -n 3 "$log"
    rm -f "$log"
}
