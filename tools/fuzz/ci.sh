#!/usr/bin/env bash
# The fuzzing part of CI: builds the libFuzzer targets with clang and runs
# each for a fixed time on a scratch copy of its seed corpus, then runs the
# stream fuzzer with a fixed seed against the engine built with
# AddressSanitizer and UBSan. Installs what the build needs, clang, its
# libFuzzer runtime and node/npm when missing (tools/ensure-packages.sh).
# Any crash, leak, sanitizer report or stream finding fails the script.
#
#   tools/fuzz/ci.sh [SECONDS_PER_TARGET] [STREAMS]     (defaults 60 and 24)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
streams=${2:-24}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

tools/ensure-packages.sh clang libclang-rt-dev nodejs npm

echo "== libFuzzer targets"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVARN_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in fen_moves_fuzz uci_commands_fuzz; do
  corpus=${target%_fuzz}
  mkdir -p "$scratch/$corpus" "$scratch/artifacts-$corpus"
  echo "-- $target for ${seconds} s"
  # The scratch directory takes the new inputs; the seed corpus stays as it is.
  status=0
  build-fuzz/tests/fuzz/$target -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$scratch/artifacts-$corpus/" -print_final_stats=1 \
    "$scratch/$corpus" "tests/fuzz/corpus/$corpus" >"$scratch/$target.log" 2>&1 || status=$?
  tail -n 25 "$scratch/$target.log"
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$scratch/artifacts-$corpus")" ]; then
    echo "$target failed (exit $status); inputs:" >&2
    ls -l "$scratch/artifacts-$corpus" >&2
    for f in "$scratch/artifacts-$corpus"/*; do [ -f "$f" ] && { echo "$f:"; od -c "$f" | head -20; } >&2; done
    exit 1
  fi
done

echo "== stream fuzzer against the sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARN_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs" --target varn
(cd tools/fuzz && npm ci --no-audit --no-fund >/dev/null && npm test)
node tools/fuzz/stream_fuzz.mjs --seed 20260101 --streams "$streams" --jobs "$jobs" \
  --out "$scratch/stream-findings" -- build-asan/varn || {
  mkdir -p fuzz-findings && cp -r "$scratch/stream-findings/." fuzz-findings/ 2>/dev/null || true
  echo "stream fuzzer findings kept in fuzz-findings/" >&2
  exit 1
}
