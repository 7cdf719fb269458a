#!/bin/sh
# Builds the release build, generates catalogs of 100 MB and 1 GB in a
# temporary directory (outside the repository, removed afterwards), warms the
# page cache and runs the benchmark driver on each. The tables go to standard
# output and to the results file. With PIN the driver runs twice on each
# catalog: with every core free, then with lorvan and every other program
# pinned to that one CPU, each with its own marks.
#
#   bench/run.sh [results-file]
#
# Environment: BUILD (build directory, default build-bench), SIZES (catalog
# sizes in MB, default "100 1024"), RUNS (runs per catalog, default 3),
# SEED (catalog seed, default 1), FORMS (catalog forms of gen_catalog,
# default "crlf"; also "lf" and "long", and the short lines "x", "xcrlf" and
# "bare"), SEARCH (the text searched for, default Zoektekst-Einde-4711;
# empty: no search is timed), PIN (a CPU number; empty, the default: no
# pinned run). Each catalog's last line is that text and a full stop: not
# needed, as the viewer also finds a text that ends on one of the file's last
# two bytes, but kept so that the figures stay comparable with earlier runs.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
SIZES=${SIZES:-100 1024}
RUNS=${RUNS:-3}
SEED=${SEED:-1}
FORMS=${FORMS:-crlf}
SEARCH=${SEARCH-Zoektekst-Einde-4711}
PIN=${PIN:-}
OUT=${1:-$BUILD/bench-results.md}

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORVAN_TESTS=OFF -DLORVAN_BENCH=ON >/dev/null
ninja -C "$BUILD" lorvan gen_catalog bench_driver >&2

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lorvan-bench-XXXXXX")
trap 'status=$?; rm -rf "$WORK"; exit $status' EXIT
trap 'exit 130' INT TERM

{
    echo "# lorvan benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    echo "Machine: $(uname -srm), $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
    echo "Versions: $(less --version | head -n 1), $(wc --version | head -n 1), $(grep --version | head -n 1)"
    if [ -n "$PIN" ]; then
        echo
        echo "Each catalog twice: with every core free, then with every program pinned to CPU $PIN."
    fi
    echo
} >"$OUT"

for form in $FORMS; do
    for mb in $SIZES; do
        if [ "$form" = crlf ]; then
            catalog="$WORK/catalog-${mb}mb.vdn"
        else
            catalog="$WORK/catalog-${mb}mb-$form.vdn"
        fi
        if [ -n "$SEARCH" ]; then
            "$BUILD/bench/gen_catalog" "$mb" "$catalog" "$SEED" "$form" "$SEARCH." >&2
        else
            "$BUILD/bench/gen_catalog" "$mb" "$catalog" "$SEED" "$form" >&2
        fi
        # Every tool reads the file from the page cache.
        cat "$catalog" >/dev/null
        "$BUILD/bench/bench_driver" --catalog "$catalog" --lorvan "$BUILD/lorvan" --runs "$RUNS" \
            ${SEARCH:+--search "$SEARCH"} >>"$OUT"
        echo >>"$OUT"
        if [ -n "$PIN" ]; then
            "$BUILD/bench/bench_driver" --catalog "$catalog" --lorvan "$BUILD/lorvan" --runs "$RUNS" \
                ${SEARCH:+--search "$SEARCH"} --pin "$PIN" >>"$OUT"
            echo >>"$OUT"
        fi
        rm -f "$catalog"
    done
done

cat "$OUT"
echo "Results written to $OUT" >&2
