#!/usr/bin/env bash
# Checks that a build installs like a Unix program: cmake --install into a
# temporary prefix, the manual page clean under groff, the Debian package made
# by cpack and clean under lintian (no errors), one version in the package, the
# program's --version and the manual page, and, as root, the package installed
# with apt-get, the installed program started in a pseudo-terminal from an
# empty directory and quit with ESC and j, and the package removed.
#
# Usage: tests/install/check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check_install.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

work=$(mktemp -d)
installed=""
cleanup() {
    if [ -n "$installed" ]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lorvan > /dev/null ||
            echo "check_install: apt-get remove lorvan failed" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "check_install: $*" >&2
    exit 1
}

# cmake --install into a temporary prefix.
cmake --install "$build" --prefix "$work/prefix" > /dev/null
[ -x "$work/prefix/bin/lorvan" ] || fail "bin/lorvan missing or not executable after cmake --install"
[ -f "$work/prefix/share/man/man1/lorvan.1" ] || fail "share/man/man1/lorvan.1 missing after cmake --install"

# The manual page as installed (made from docs/lorvan.1.in): pure ASCII, every
# placeholder of the template filled in, and not one warning from groff.
page="$work/prefix/share/man/man1/lorvan.1"
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" >&2; then
    fail "the manual page holds bytes outside ASCII (use groff escapes in docs/lorvan.1.in)"
fi
if grep -n '@[A-Za-z_]*@' "$page" >&2; then
    fail "the installed manual page still holds a placeholder of docs/lorvan.1.in"
fi
warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about the manual page (docs/lorvan.1.in):"$'\n'"$warnings"

# The version on the manual page's .TH line ("lorvan x.y.z"), from a file or
# from standard input.
page_version() {
    sed -n 's/^\.TH .*"lorvan \([^"]*\)".*/\1/p' "$@"
}
# expect_version WHAT GOT: the version shown by WHAT is the package's.
expect_version() {
    [ "$2" = "$version" ] || fail "$1 shows version '$2', the package $(basename "$deb") '$version'"
}

# The Debian package, made outside the build directory.
cpack --config "$build/CPackConfig.cmake" -B "$work/deb" > "$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/deb/lorvan_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single lorvan_*.deb"
deb=${debs[0]}
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
for path in ./usr/bin/lorvan ./usr/share/man/man1/lorvan.1.gz \
    ./usr/share/doc/lorvan/copyright ./usr/share/doc/lorvan/changelog.Debian.gz; do
    grep -qxF "$path" <<< "$contents" || fail "$(basename "$deb") lacks $path"
done
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libc6 ncurses-base; do
    grep -qw "$dependency" <<< "$depends" || fail "Depends ($depends) lacks $dependency"
done

# lintian: errors fail the check, warnings are shown.
lintian_rc=0
lintian --fail-on error "$deb" > "$work/lintian.log" 2>&1 || lintian_rc=$?
grep -v 'running with root privileges is not recommended' "$work/lintian.log" || true
[ "$lintian_rc" -eq 0 ] || fail "lintian reports errors for $(basename "$deb")"

# One version: the package's without its Debian revision (0.1.0 of 0.1.0-1),
# the program's --version and the manual page's, installed by cmake and in
# the package.
version=$(dpkg-deb -f "$deb" Version)
[[ "$version" == *-* ]] || fail "the package's version '$version' has no Debian revision"
version=${version%-*}
[ -n "$version" ] || fail "the package $(basename "$deb") has no version"
expect_version "cmake --install's lorvan --version" "$("$work/prefix/bin/lorvan" --version | sed -n 's/^lorvan //p')"
expect_version "cmake --install's manual page" "$(page_version "$page")"
dpkg-deb -x "$deb" "$work/unpacked"
expect_version "the package's lorvan --version" "$("$work/unpacked/usr/bin/lorvan" --version | sed -n 's/^lorvan //p')"
expect_version "the package's manual page" "$(gzip -dc "$work/unpacked/usr/share/man/man1/lorvan.1.gz" | page_version)"
echo "check_install: cmake --install, groff, $(basename "$deb"), lintian, version $version throughout: ok"

# Installing the package touches the machine: only as root, and never over a
# lorvan that was there before.
if [ "$(id -u)" -ne 0 ]; then
    echo "== install check: installing the .deb skipped (not root)"
    exit 0
fi
if dpkg-query -W -f='${Status}' lorvan 2>/dev/null | grep -q "install ok installed"; then
    echo "== install check: installing the .deb skipped (a lorvan package is installed already)"
    exit 0
fi
# apt reads the package as its own unprivileged user.
chmod 0755 "$work" "$work/deb"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get install $(basename "$deb") failed"; }
[ -x /usr/bin/lorvan ] || fail "/usr/bin/lorvan missing after apt-get install"
[ -f /usr/share/man/man1/lorvan.1.gz ] || fail "/usr/share/man/man1/lorvan.1.gz missing after apt-get install"
expect_version "the installed lorvan --version" "$(/usr/bin/lorvan --version | sed -n 's/^lorvan //p')"
expect_version "the installed manual page" "$(gzip -dc /usr/share/man/man1/lorvan.1.gz | page_version)"
mkdir "$work/empty"
python3 "$here/pty_session.py" /usr/bin/lorvan "$work/empty"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq lorvan > /dev/null
installed=""
if dpkg-query -W -f='${Status}' lorvan 2>/dev/null | grep -q "install ok installed"; then
    fail "lorvan still installed after apt-get remove"
fi
echo "check_install: installed with apt-get, started, quit with exit code 0, removed: ok"
