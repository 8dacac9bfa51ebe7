#!/bin/sh
# Installation into scratch roots: `make install` and `cmake --install` put
# exactly the engine and its manual page in place, the page renders without
# warnings, and it and the README name every option the engine declares.
# Arguments: the source folder, the engine binary, the CMake build folder.
set -eu
src=$1
engine=$2
build=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

expected='usr/bin/varn 755
usr/share/man/man6/varn.6 644'

installed() { (cd "$1" && find . ! -type d -printf '%P %m\n' | sort); }

if command -v make >/dev/null; then
    # -o: the binary CMake built stands in for the one make would build.
    make -s -C "$src" install EXE="$engine" -o "$engine" DESTDIR="$tmp/make" PREFIX=/usr
    got=$(installed "$tmp/make")
    [ "$got" = "$expected" ] || fail "make install put: $got"
    cmp -s "$engine" "$tmp/make/usr/bin/varn" || fail "make install put another binary"
    out=$("$tmp/make/usr/bin/varn" --version </dev/null | head -n 1)
    [ "$out" = "Varn II beta2 x64" ] || fail "installed binary says: $out"
else
    echo "make not installed: make install not checked"
fi

DESTDIR="$tmp/cmake" cmake --install "$build" --prefix /usr >/dev/null
got=$(installed "$tmp/cmake")
[ "$got" = "$expected" ] || fail "cmake --install put: $got"
cmp -s "$engine" "$tmp/cmake/usr/bin/varn" || fail "cmake --install put another binary"

page=$src/doc/varn.6
if command -v mandoc >/dev/null; then
    mandoc -Tlint -W warning "$page" || fail "mandoc finds faults in the manual page"
fi
if command -v groff >/dev/null; then
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns: $warnings"
fi
if command -v man >/dev/null; then
    errors=$(man -l "$page" 2>&1 >/dev/null)
    [ -z "$errors" ] || fail "man -l reports: $errors"
fi
if ! command -v mandoc >/dev/null && ! command -v groff >/dev/null; then
    echo "neither mandoc nor groff installed: the manual page is not rendered"
fi

options=$(printf 'uci\nquit\n' | "$engine" | sed -n 's/^option name \(.*\) type .*/\1/p')
[ -n "$options" ] || fail "the engine declared no options"
echo "$options" | while IFS= read -r name; do
    grep -q "^\.B $name " "$page" || { echo "FAIL: the manual page lacks option $name"; exit 1; }
    grep -qF "| \`$name\` |" "$src/README.md" || { echo "FAIL: README lacks option $name"; exit 1; }
done || status=1
exit $status
