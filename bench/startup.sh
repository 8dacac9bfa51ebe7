#!/usr/bin/env bash
# Start-up time of one or more engine binaries: from the exec to the
# `readyok` answer of `uci` and `isready` on a pipe. The binaries take turns
# run after run, so a slow spell of the machine hits them alike; prints the
# median, the lowest and the highest time of each in milliseconds.
#
#   bench/startup.sh [-n RUNS] BINARY [BINARY...]     (default 15 runs)
set -euo pipefail

runs=15
if [ "${1:-}" = "-n" ]; then
  runs=$2
  shift 2
fi
[ $# -ge 1 ] || { echo "usage: $0 [-n RUNS] BINARY [BINARY...]" >&2; exit 2; }

# Nanoseconds from the start of the pipeline to the line readyok.
time_to_readyok() {
  local start end
  start=$(date +%s%N)
  end=$(printf 'uci\nisready\nquit\n' | "$1" | while IFS= read -r line; do
    if [ "$line" = readyok ]; then date +%s%N; break; fi
  done)
  [ -n "$end" ] || { echo "$1 never answered readyok" >&2; exit 1; }
  echo $(( end - start ))
}

declare -A times
for ((i = 0; i < runs; i++)); do
  for bin in "$@"; do
    times[$bin]+="$(time_to_readyok "$bin") "
  done
done

for bin in "$@"; do
  # shellcheck disable=SC2086
  printf '%s\n' ${times[$bin]} | sort -n | awk -v name="$bin" '
    { t[NR] = $1 / 1e6 }
    END { printf "%-40s median %7.2f ms  min %7.2f  max %7.2f  (%d runs)\n", name, t[int((NR + 1) / 2)], t[1], t[NR], NR }'
done
