#!/usr/bin/env bash
# Runs `varn bench` and compares its node count with bench/signature, the
# one place the expected count lives. A change that alters the search
# updates that file in the same commit and says "Bench: <n>" in its message.
#   bench/check-signature.sh [path/to/varn]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
engine="${1:-$here/../varn}"
expected="$(tr -d ' \n' < "$here/signature")"
got="$("$engine" bench </dev/null | sed -n 's/^Nodes searched: //p' | tail -n 1)"
if [ "$got" != "$expected" ]; then
  echo "bench signature: got '$got', expected $expected (bench/signature)" >&2
  exit 1
fi
echo "bench signature: $got"
