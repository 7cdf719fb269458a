#!/usr/bin/env bash
# Runs a build's lorvan in a real xterm under Xvfb (TERM=xterm-256color, 80x25
# and 80x24): screenshots of the first page and of a hit page, the colours of
# the title, a text cell, the bright line and a hit cell read from the pixels
# against the PC palette's 256-colour entries, every text row in view at 24
# rows, and no palette change in what lorvan writes (xterm_screens.py).
# Installs Xvfb, xterm, the fixed font, xwd and xdotool when they are missing
# and it may; where they cannot be had or Xvfb cannot start, it says that it
# skips (exit 0). The PNGs stay in BUILD_DIR/xterm-screens.
#
# Usage: tests/xterm/check_xterm.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check_xterm.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$build/lorvan" ] || { echo "check_xterm: $build/lorvan is missing" >&2; exit 1; }

skip() {
    echo "   skipped: $1"
    exit 0
}

# Package of each command; xfonts-base brings the fixed bitmap font, whose
# cells hold only the two colours of their attribute.
missing=()
command -v Xvfb > /dev/null || missing+=(xvfb)
command -v xterm > /dev/null || missing+=(xterm)
command -v xwd > /dev/null || missing+=(x11-apps)
command -v xdotool > /dev/null || missing+=(xdotool)
[ -f /usr/share/fonts/X11/misc/6x13.pcf.gz ] || missing+=(xfonts-base)
if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || skip "${missing[*]} not installed, and not root to install them"
    command -v apt-get > /dev/null || skip "${missing[*]} not installed, and no apt-get"
    echo "   installing ${missing[*]}"
    { apt-get update && DEBIAN_FRONTEND=noninteractive timeout 600 apt-get install -y --no-install-recommends \
        "${missing[@]}"; } > /dev/null 2>&1 || skip "${missing[*]} could not be installed"
fi

work=$(mktemp -d)
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2> /dev/null || true
        wait "$xvfb" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb on the first free display, whose number it writes to fd 3; -noreset:
# no reset when the last client leaves, during which a new one is refused.
# Ready once a client gets an answer.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
ready=""
for _ in $(seq 50); do
    if [ -s "$work/display" ]; then
        DISPLAY=:$(head -n 1 "$work/display")
        export DISPLAY
        timeout 2 xdotool getdisplaygeometry > /dev/null 2>&1 && ready=yes && break
    fi
    kill -0 "$xvfb" 2> /dev/null || break
    sleep 0.1
done
[ -n "$ready" ] || skip "Xvfb could not start or answered no client within 5 s ($(tail -n 1 "$work/xvfb.log"))"

# xterm_screens.py bounds each wait itself; this bounds the whole.
timeout 60 python3 "$here/xterm_screens.py" "$build/lorvan" "$build/xterm-screens"
